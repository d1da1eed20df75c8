// A recording as the offline renderer writes it to a 32-bit float WAV, byte
// for byte, so that a download from the page is the very file the renderer
// would have written. The framework's writer leaves room at the front for
// the header of a WAV longer than 4 GiB (a JUNK chunk it would overwrite),
// and then writes a plain 16-byte format chunk, since mono and stereo need no
// channel mask, and the samples interleaved.

const junkBytes = 52;
const headerBytes = 12 + 8 + junkBytes + 8 + 16 + 8;

function writeTag(bytes, at, tag) {
    for (let i = 0; i < tag.length; ++i) bytes[at + i] = tag.charCodeAt(i);
}

// The file's bytes for channels of equal length, each a Float32Array; the
// samples' bits are copied as they are, whatever they hold.
export function floatWav(sampleRate, channels) {
    const frames = channels[0].length, frameBytes = channels.length * 4, dataBytes = frames * frameBytes;
    if (dataBytes >= 2 ** 32) throw new RangeError('a recording this long needs a 64-bit WAV, which is not written here');

    const bytes = new Uint8Array(headerBytes + dataBytes);
    const view = new DataView(bytes.buffer);
    writeTag(bytes, 0, 'RIFF');
    // What the framework counts: the chunks after the size, with a 40-byte
    // format chunk and a 28-byte ds64 chunk in place of the JUNK chunk.
    view.setUint32(4, (4 + (8 + 40) + 8 + dataBytes + (8 + 28)) >>> 0, true);
    writeTag(bytes, 8, 'WAVEJUNK');
    view.setUint32(16, junkBytes, true);

    const format = 20 + junkBytes;
    writeTag(bytes, format, 'fmt ');
    view.setUint32(format + 4, 16, true);
    view.setUint16(format + 8, 3, true);   // IEEE float
    view.setUint16(format + 10, channels.length, true);
    view.setInt32(format + 12, Math.trunc(sampleRate), true);
    view.setInt32(format + 16, Math.trunc(frameBytes * sampleRate), true);
    view.setUint16(format + 20, frameBytes, true);
    view.setUint16(format + 22, 32, true);

    writeTag(bytes, format + 24, 'data');
    view.setUint32(format + 28, dataBytes, true);
    channels.forEach((channel, c) => {
        const bits = new Uint32Array(channel.buffer, channel.byteOffset, frames);
        for (let i = 0, at = headerBytes + 4 * c; i < frames; ++i, at += frameBytes) view.setUint32(at, bits[i], true);
    });
    return bytes;
}
