// A recording the page plays and renders: its name, rate and channels, one
// Float32Array each. WAV and AIFF are read here, sample for sample as the
// offline renderer reads them (RecordingFile.js), so that a download is the
// renderer's to the bit. Anything else the browser decodes: a FLAC at its own
// rate, which its header gives, and other formats at the rate the page plays
// at, since the browser does not tell theirs.

import { readRecording, UnknownFormat } from './RecordingFile.js';

// A FLAC's rate, from its STREAMINFO block, or undefined for no FLAC.
function flacRate(bytes) {
    const text = (at, n) => String.fromCharCode(...bytes.subarray(at, at + n));
    if (bytes.length < 21 || text(0, 4) !== 'fLaC' || (bytes[4] & 0x7f) !== 0) return undefined;
    const rate = (bytes[18] << 12) | (bytes[19] << 4) | (bytes[20] >> 4);
    return rate > 0 ? rate : undefined;
}

async function browserDecode(bytes, fallbackRate) {
    const rate = flacRate(bytes) ?? fallbackRate;
    const decoded = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes.slice().buffer);
    return {
        sampleRate: decoded.sampleRate,
        channels: Array.from({ length: decoded.numberOfChannels }, (_, c) => decoded.getChannelData(c)),
        exact: false,
    };
}

// The recording in a file's bytes. Throws an Error whose message a musician
// can read when it cannot be played: damaged, empty, or of more than two
// channels, which the plug-in does not play.
export async function decodeRecording(name, bytes, fallbackRate) {
    let recording;
    try {
        recording = { ...readRecording(bytes, name), exact: true };
    } catch (error) {
        if (!(error instanceof UnknownFormat)) throw error;
        try {
            recording = await browserDecode(bytes, fallbackRate);
        } catch {
            throw new Error(`${name}: no recording this browser can read`);
        }
    }
    const { channels } = recording;
    if (channels.length > 2) throw new Error(`${name}: ${channels.length} channels, where Gravelhound plays mono and stereo`);
    if (channels.length === 0 || channels[0].length === 0) throw new Error(`${name}: it holds no sound`);
    return { name, ...recording };
}

// The recording as an AudioBuffer, to play in a context of any rate.
export function audioBufferOf({ sampleRate, channels }) {
    const buffer = new AudioBuffer({ numberOfChannels: channels.length, length: channels[0].length, sampleRate });
    channels.forEach((samples, c) => buffer.copyToChannel(samples, c));
    return buffer;
}
