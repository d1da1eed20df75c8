// Recordings played through the chain built for browsers as the offline
// renderer plays them through the VST3 module: at the values the renderer
// sets, as the module reads them, in the browser's 128-frame blocks.

// The knobs' plain values as the plug-in starts, and each knob's highest.
const defaults = { Fuzz: 0, Tone: 4.46, Bass: 0, Gate: 0, Bias: 2.6, GlassyCleans: 0 };
export const highest = { Fuzz: 11, Tone: 11, Bass: 11, Gate: 11, Bias: 10, GlassyCleans: 1 };
export const tempo = 120;

// What the chain reads of a value the renderer sets: the VST3 module takes it
// as a fraction of the knob's range, in floats, and the processor turns that
// back into the knob's units.
function asTheModuleReadsIt (id, plain) {
    const f = Math.fround;
    return f (highest[id] * f (f (plain) / highest[id]));
}

export function knobsOf (settings) {
    const plain = { ...defaults };
    for (const [id, value] of Object.entries (settings))
        plain[id] = asTheModuleReadsIt (id, value);
    return { fuzz: plain.Fuzz, bias: plain.Bias, tone: plain.Tone, bass: plain.Bass, gate: plain.Gate,
             glassyCleans: plain.GlassyCleans };
}

// The renderer's options for the same settings.
export function renderArguments (settings) {
    return Object.entries (settings).flatMap (([id, value]) => ['--set', `${id}=${value}`]);
}

// Plays a recording through a new chain of a module, leaving the recording
// as it was; first is the chain's set-up before the first block, prepared
// with `prepared`. Gives the output's channels and the beats counted.
export function playThroughChain (chains, { sampleRate, channels: input }, prepared, playing, first = () => {}) {
    const channels = input.map ((channel) => channel.slice());
    const chain = chains.createChain();
    chain.prepare (sampleRate, channels.length, prepared, tempo);
    first (chain);
    for (let start = 0; start < channels[0].length; start += 128) {
        const frames = Math.min (128, channels[0].length - start);
        channels.forEach ((channel, c) => chain.channel (c).set (channel.subarray (start, start + frames)));
        chain.process (channels.length, frames, playing, tempo);
        channels.forEach ((channel, c) => channel.set (chain.channel (c).subarray (0, frames), start));
    }
    const beats = chain.beatCounter;
    chain.free();
    return { channels, beats };
}
