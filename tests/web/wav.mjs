// WAV files as the web chain's tests read and write them: 24-bit or 32-bit
// float PCM in, 32-bit float out, every channel a Float32Array.

import fs from 'node:fs';

const floatFormat = 3;
const extensibleFormat = 0xfffe;

export function readWav (path) {
    const bytes = fs.readFileSync (path);
    const data = new DataView (bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let format = null, samples = null;

    for (let at = 12; at + 8 <= bytes.length;) {
        const id = bytes.toString ('ascii', at, at + 4), size = data.getUint32 (at + 4, true);
        if (id === 'fmt ') {
            const tag = data.getUint16 (at + 8, true);
            format = { float: tag === floatFormat || (tag === extensibleFormat && data.getUint16 (at + 32, true) === floatFormat),
                       channels: data.getUint16 (at + 10, true), sampleRate: data.getUint32 (at + 12, true),
                       bits: data.getUint16 (at + 22, true) };
        } else if (id === 'data') {
            samples = { start: at + 8, size: Math.min (size, bytes.length - at - 8) };
        }
        at += 8 + size + (size & 1);
    }
    if (format === null || samples === null)
        throw new Error (`${path} is not a WAV file`);

    const width = format.bits / 8, frames = Math.floor (samples.size / (width * format.channels));
    const channels = Array.from ({ length: format.channels }, () => new Float32Array (frames));
    for (let i = 0; i < frames; ++i) {
        for (let c = 0; c < format.channels; ++c) {
            const at = samples.start + (i * format.channels + c) * width;
            if (format.float && format.bits === 32)
                channels[c][i] = data.getFloat32 (at, true);
            else if (! format.float && format.bits === 24)
                channels[c][i] = ((bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16)) << 8 >> 8) / 8388608;
            else
                throw new Error (`${path}: ${format.bits}-bit ${format.float ? 'float' : 'PCM'} is not read here`);
        }
    }
    return { sampleRate: format.sampleRate, channels };
}

export function writeFloatWav (path, sampleRate, channels) {
    const frames = channels[0].length, size = frames * channels.length * 4;
    const bytes = Buffer.alloc (44 + size);
    const data = new DataView (bytes.buffer);
    bytes.write ('RIFF', 0);
    data.setUint32 (4, 36 + size, true);
    bytes.write ('WAVEfmt ', 8);
    data.setUint32 (16, 16, true);
    data.setUint16 (20, floatFormat, true);
    data.setUint16 (22, channels.length, true);
    data.setUint32 (24, sampleRate, true);
    data.setUint32 (28, sampleRate * channels.length * 4, true);
    data.setUint16 (32, channels.length * 4, true);
    data.setUint16 (34, 32, true);
    bytes.write ('data', 36);
    data.setUint32 (40, size, true);
    for (let i = 0; i < frames; ++i)
        for (let c = 0; c < channels.length; ++c)
            data.setFloat32 (44 + (i * channels.length + c) * 4, channels[c][i], true);
    fs.writeFileSync (path, bytes);
}
