// The samples of a 32-bit float WAV, as the renderer writes them, channel by
// channel, with their bits untouched.

import fs from 'node:fs';

export function readFloatWav(file) {
    const bytes = fs.readFileSync(file);
    if (bytes.toString('ascii', 0, 4) !== 'RIFF' || bytes.toString('ascii', 8, 12) !== 'WAVE')
        throw new Error(`${file} is not a WAV file`);

    let format;
    for (let at = 12; at + 8 <= bytes.length; ) {
        const id = bytes.toString('ascii', at, at + 4);
        const size = bytes.readUInt32LE(at + 4);
        const body = at + 8;
        if (id === 'fmt ') {
            format = {
                tag: bytes.readUInt16LE(body),
                channels: bytes.readUInt16LE(body + 2),
                sampleRate: bytes.readUInt32LE(body + 4),
                bits: bytes.readUInt16LE(body + 14),
            };
            // WAVE_FORMAT_EXTENSIBLE names the sample format in its subformat.
            if (format.tag === 0xfffe) format.tag = bytes.readUInt16LE(body + 24);
        } else if (id === 'data') {
            if (!format || format.tag !== 3 || format.bits !== 32)
                throw new Error(`${file} does not hold 32-bit float samples`);
            const frames = Math.floor(Math.min(size, bytes.length - body) / (4 * format.channels));
            // Copied as bit patterns, so that not even a NaN's payload changes.
            const channels = Array.from({ length: format.channels }, () => new Uint32Array(frames));
            for (let i = 0; i < frames; ++i)
                for (let c = 0; c < format.channels; ++c)
                    channels[c][i] = bytes.readUInt32LE(body + 4 * (i * format.channels + c));
            return { sampleRate: format.sampleRate, channels: channels.map((c) => new Float32Array(c.buffer)) };
        }
        at = body + size + (size & 1);
    }
    throw new Error(`${file} has no audio`);
}
