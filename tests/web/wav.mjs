// WAV and AIFF files as the web tests read and write them: read as the
// offline renderer reads them and written as it writes its 32-bit float WAV,
// by the page's own modules; and recordings of the layouts those read, built
// chunk by chunk, for the tests' fixtures.

import fs from 'node:fs';

import { floatWav } from '../../page/FloatWav.js';
import { readRecording } from '../../page/RecordingFile.js';

export function readWav (path) {
    return readRecording (fs.readFileSync (path), path);
}

export function writeFloatWav (path, sampleRate, channels) {
    fs.writeFileSync (path, floatWav (sampleRate, channels));
}

export const text = (s) => Uint8Array.from (s, (c) => c.charCodeAt (0));

export function concat (...parts) {
    const bytes = new Uint8Array (parts.reduce ((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
        bytes.set (part, at);
        at += part.length;
    }
    return bytes;
}

function numbers (size, write) {
    const bytes = new Uint8Array (size);
    write (new DataView (bytes.buffer));
    return bytes;
}

export const uint16 = (n, bigEndian = false) => numbers (2, (v) => v.setUint16 (0, n, ! bigEndian));
export const uint32 = (n, bigEndian = false) => numbers (4, (v) => v.setUint32 (0, n, ! bigEndian));

// A chunk with its body padded to an even length; `size` is what its header
// says, the body's length unless told.
export function chunk (id, body, { bigEndian = false, size = body.length } = {}) {
    return concat (text (id), uint32 (size, bigEndian), body, new Uint8Array (body.length & 1));
}

// A WAV, an RF64 WAV (its sizes in a ds64 chunk, the data chunk's size left
// at 0xffffffff) and an AIFF or AIFF-C, around their chunks.
export function riff (chunks) {
    const body = concat (text ('WAVE'), ...chunks);
    return concat (text ('RIFF'), uint32 (body.length), body);
}

export function rf64 (format, samples) {
    const sizes = numbers (28, (v) => {
        v.setBigUint64 (0, BigInt (4 + 36 + format.length + 8 + samples.length + (samples.length & 1)), true);
        v.setBigUint64 (8, BigInt (samples.length), true);
    });
    return concat (text ('RF64'), uint32 (0xffffffff), text ('WAVE'), chunk ('ds64', sizes), format,
                   chunk ('data', samples, { size: 0xffffffff }));
}

export function form (type, chunks) {
    const body = concat (text (type), ...chunks);
    return concat (text ('FORM'), uint32 (body.length, true), body);
}

// Integer samples of `bits` from floats: full scale of either sign reaches
// the largest sample of that sign.
export function quantise (channels, bits) {
    const scale = 2 ** (bits - 1);
    return channels.map ((channel) => Float64Array.from (channel, (x) => Math.max (-scale, Math.min (scale - 1, Math.round (x * scale)))));
}

// The samples' bytes, frame by frame: integers of 8 to 32 bits (8-bit ones
// unsigned, as WAV holds them, where told) or floats of 32 or 64.
export function sampleBytes (channels, { bits, float = false, bigEndian = false, unsignedBytes = false }) {
    const width = bits / 8, frames = channels[0].length, count = channels.length;
    return numbers (frames * count * width, (view) => {
        for (let i = 0; i < frames; ++i) {
            for (let c = 0; c < count; ++c) {
                const at = (i * count + c) * width, x = channels[c][i];
                if (float && bits === 64)
                    view.setFloat64 (at, x, ! bigEndian);
                else if (float)
                    view.setFloat32 (at, x, ! bigEndian);
                else if (bits === 8)
                    view.setUint8 (at, unsignedBytes ? x + 128 : x & 0xff);
                else if (bits === 16)
                    view.setInt16 (at, x, ! bigEndian);
                else if (bits === 32)
                    view.setInt32 (at, x, ! bigEndian);
                else
                    for (let b = 0; b < 3; ++b)
                        view.setUint8 (at + (bigEndian ? 2 - b : b), (x >> (8 * b)) & 0xff);
            }
        }
    });
}

// A WAV's format chunk: PCM, IEEE float or another format tag, or
// WAVE_FORMAT_EXTENSIBLE of PCM or float.
export function wavFormat ({ sampleRate, channelCount, bits, float = false, format = float ? 3 : 1, extensible = false }) {
    const blockAlign = channelCount * Math.ceil (bits / 8);
    const common = concat (uint16 (extensible ? 0xfffe : format), uint16 (channelCount), uint32 (sampleRate),
                           uint32 (sampleRate * blockAlign), uint16 (blockAlign), uint16 (bits));
    if (! extensible)
        return chunk ('fmt ', common);
    const subFormat = concat (uint32 (float ? 3 : 1), uint16 (0), uint16 (0x10),
                              Uint8Array.of (0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71));
    return chunk ('fmt ', concat (common, uint16 (22), uint16 (bits), uint32 (channelCount === 1 ? 4 : 3), subFormat));
}

// A whole rate as the 80-bit float an AIFF gives it in.
function extended (rate) {
    const exponent = Math.floor (Math.log2 (rate));
    return concat (uint16 (16383 + exponent, true), uint32 (rate * 2 ** (31 - exponent), true), uint32 (0));
}

// An AIFF's common chunk, or with a compression type an AIFF-C's.
export function aiffCommon ({ sampleRate, channelCount, frames, bits, compression }) {
    const body = concat (uint16 (channelCount, true), uint32 (frames, true), uint16 (bits, true), extended (sampleRate));
    return chunk ('COMM', compression === undefined ? body : concat (body, text (compression), Uint8Array.of (0)),
                  { bigEndian: true });
}

// An AIFF's sound chunk, its samples `offset` bytes in.
export function aiffSound (samples, offset = 0) {
    return chunk ('SSND', concat (uint32 (offset, true), uint32 (0), new Uint8Array (offset), samples), { bigEndian: true });
}

const aifcVersion = chunk ('FVER', uint32 (0xa2805140, true), { bigEndian: true });

// A WAV of floats in [-1, 1], as integers of `bits` or as 32-bit floats.
export function wavBytes ({ sampleRate, bits = 16, float = false, extensible = false, channels }) {
    const samples = float ? channels : quantise (channels, bits);
    return riff ([wavFormat ({ sampleRate, channelCount: channels.length, bits, float, extensible }),
                  chunk ('data', sampleBytes (samples, { bits, float, unsignedBytes: true }))]);
}

export function writeWav (path, options) {
    fs.writeFileSync (path, wavBytes (options));
}

// An AIFF of floats in [-1, 1] as big-endian integers of `bits`, or an
// AIFF-C of them: 'NONE' and 'twos' as those, 'sowt' little-endian, 'fl32'
// and 'fl64' as floats.
export function aiffBytes ({ sampleRate, bits = 16, compression, channels }) {
    const float = compression === 'fl32' || compression === 'fl64';
    const samples = float ? channels : quantise (channels, bits);
    const common = aiffCommon ({ sampleRate, channelCount: channels.length, frames: channels[0].length, bits, compression });
    const sound = aiffSound (sampleBytes (samples, { bits, float, bigEndian: compression !== 'sowt' }));
    return compression === undefined ? form ('AIFF', [common, sound]) : form ('AIFC', [aifcVersion, common, sound]);
}
