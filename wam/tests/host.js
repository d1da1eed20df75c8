// A page that hosts the module as Web Audio Module hosts do, through the SDK's
// own set-up (initializeWamHost), for the tests to drive: it plays the riff
// through a new instance offline, or a microphone through one in real time.

import { addFunctionModule, initializeWamHost } from '/wam/sdk/index.js';
import Gravelhound from '/wam/index.js';

const riffs = new Map();
async function riff(url) {
    if (!riffs.has(url)) {
        const bytes = await (await fetch(url)).arrayBuffer();
        riffs.set(url, await new OfflineAudioContext(1, 1, 48000).decodeAudioData(bytes));
    }
    return riffs.get(url);
}

// The instance's node, made from initialState (as createInstance takes it,
// none when undefined), with its parameters set, in plain units, then each of
// the states given (as the node's setState takes them), the bypass set when
// bypass is not null, and the host's transport at tempo (none when tempo is
// null), all before any audio runs.
async function instance(context, values, tempo, states = [], initialState = undefined, bypass = null) {
    const [groupId] = await initializeWamHost(context);
    const wam = await Gravelhound.createInstance(groupId, context, initialState);
    const node = wam.audioNode;
    await node.setParameterValues(Object.fromEntries(
        Object.entries(values).map(([id, value]) => [id, { id, value, normalized: false }])));
    for (const state of states) await node.setState(state);
    if (bypass !== null) await node.setBypass(bypass);
    if (tempo !== null) {
        node.scheduleEvents({
            type: 'wam-transport',
            time: context.currentTime,
            data: { tempo, playing: true, currentBar: 0, currentBarStarted: 0, timeSigNumerator: 4, timeSigDenominator: 4 },
        });
    }
    // Answered after the requests before it, the event among them.
    await node.getParameterValues(false);
    return node;
}

function base64(floats) {
    const bytes = new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
}

// The riff through an instance at the riff's own rate, offline: its first
// channel's samples (base64 of their bytes) and the riff's own, the
// parameters' values as the instance reports them, its state as the node's
// getState gives it, its bypass, and the beats it counted.
window.renderRiff = async ({ riffUrl, values = {}, tempo = null, states = [], initialState, bypass = null }) => {
    const input = await riff(riffUrl);
    const context = new OfflineAudioContext(input.numberOfChannels, input.length, input.sampleRate);
    const node = await instance(context, values, tempo, states, initialState, bypass);
    const source = new AudioBufferSourceNode(context, { buffer: input });
    source.connect(node).connect(context.destination);
    source.start();
    const output = await context.startRendering();
    return {
        samples: base64(output.getChannelData(0)),
        riff: base64(input.getChannelData(0)),
        values: await node.getParameterValues(false),
        state: await node.getState(),
        bypassed: await node.getBypass(),
        beats: await node.getBeatCount(),
    };
};

// The state of an instance whose parameters a host set to these values,
// through the node's setState when sdkState (in the SDK's own shape of a
// state), through its parameters otherwise, before any audio runs.
window.stateAfter = async ({ values, sdkState }) => {
    const context = new OfflineAudioContext(1, 128, 48000);
    const parameterValues = Object.fromEntries(
        Object.entries(values).map(([id, value]) => [id, { id, value, normalized: false }]));
    const node = await instance(context, sdkState ? {} : values, null, sdkState ? [{ parameterValues }] : []);
    return node.getState();
};

// The module's parameters and presets, as the build wrote them.
window.tables = async () => {
    const { parameters, presets } = await import('/wam/parameters.js');
    return { parameters, presets };
};

// The descriptor a new instance loaded, and the parameters it reports.
window.describe = async () => {
    const context = new OfflineAudioContext(1, 128, 48000);
    const node = await instance(context, {}, null);
    return { descriptor: node.module.descriptor, info: await node.getParameterInfo() };
};

// Installed in the worklet beside an instance's processor (the SDK's
// addFunctionModule sends its source), as a host reaches a processor
// through its group: times each render quantum's process() by
// the page's clock, and notes what a fault would show. A quantum that never
// ran leaves a gap in the frames; a broken chain gives samples that are no
// numbers.
function installQuantumProbe(groupId, groupKey, instanceId) {
    const processor = globalThis.webAudioModules.getGroup(groupId, groupKey).processors.get(instanceId);
    const process = processor.process;
    const receive = processor.port.onmessage;
    processor.port.onmessage = (message) => {
        if (!message.data.quantumProbe) {
            receive(message);
            return;
        }
        const { clock, times, counts } = message.data.quantumProbe;
        const now = new Float64Array(clock);
        const took = new Float32Array(times);
        const untold = NaN;
        // quanta, quanta skipped, samples that are no number, the loudest
        // input and output (in millionths), and the last quantum's frame
        const count = new Int32Array(counts);
        let lastFrame = -1;
        processor.process = function timed(inputs, outputs, parameters) {
            const start = now[0], startTurn = now[2];
            const result = process.call(this, inputs, outputs, parameters);
            const end = now[0], endTurn = now[2];
            const n = count[0]++;
            if (n < took.length) took[n] = endTurn > startTurn ? end - start : untold;
            if (lastFrame >= 0 && currentFrame !== lastFrame + 128) count[1] += (currentFrame - lastFrame) / 128 - 1;
            lastFrame = count[5] = currentFrame;
            look(inputs[0], 3);
            look(outputs[0], 4);
            return result;
        };
        const look = (channels, loudest) => {
            for (const samples of channels) {
                for (let i = 0; i < samples.length; ++i) {
                    const sample = samples[i];
                    if (!Number.isFinite(sample)) ++count[2];
                    else count[loudest] = Math.max(count[loudest], Math.round(Math.abs(sample) * 1e6));
                }
            }
        };
    };
}

// The microphone (Chromium's fake one, in the tests) through an instance with
// these values to the speakers, in real time for this long: each quantum's
// process() time in milliseconds (NaN where it cannot be told), and the
// probe's counts.
window.playLive = async ({ seconds, values }) => {
    const shared = (bytes) => new SharedArrayBuffer(bytes);
    const clock = shared(3 * 8);
    const ticking = new Worker('clock.js');
    ticking.postMessage(clock);
    await new Promise((resolve) => { ticking.onmessage = resolve; });

    const microphone = await navigator.mediaDevices.getUserMedia({ audio: true });
    const context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    const [groupId, groupKey] = await initializeWamHost(context);
    const wam = await Gravelhound.createInstance(groupId, context);
    const node = wam.audioNode;
    await node.setParameterValues(Object.fromEntries(
        Object.entries(values).map(([id, value]) => [id, { id, value, normalized: false }])));

    await addFunctionModule(context.audioWorklet, installQuantumProbe, groupId, groupKey, wam.instanceId);
    const capacity = Math.ceil(seconds * context.sampleRate / 128) * 2;
    const times = shared(4 * capacity);
    const counts = shared(4 * 6);
    node.port.postMessage({ quantumProbe: { clock, times, counts } });
    await node.getParameterValues(false);

    context.createMediaStreamSource(microphone).connect(node).connect(context.destination);
    await context.resume();
    const started = context.currentTime;
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const played = context.currentTime - started;
    const contextFrame = context.currentTime * context.sampleRate;
    await context.close();
    microphone.getTracks().forEach((track) => track.stop());
    ticking.terminate();

    const [quanta, skipped, notNumbers, loudestIn, loudestOut, lastFrame] = new Int32Array(counts);
    return {
        quantumMilliseconds: 128000 / context.sampleRate,
        clockStep: new Float64Array(clock)[1],
        played,
        times: Array.from(new Float32Array(times, 0, Math.min(quanta, capacity))),
        quanta, skipped, notNumbers, lastFrame, contextFrame,
        loudestIn: loudestIn / 1e6, loudestOut: loudestOut / 1e6,
    };
};
