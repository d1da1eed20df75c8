// A WAV or AIFF recording read from its bytes exactly as the offline renderer
// reads it, so that what the page plays and renders starts from the very
// samples the renderer's would. The browser's decoder cannot be used for
// that: it scales integer samples by other factors than the framework's
// readers and resamples to the context's rate.
//
// The renderer shows the framework's WAV and AIFF readers its file only up to
// the first chunk that could make them read past its end, lets them walk
// their chunks, believes no more frames than the bytes hold, and refuses what
// no recording can be: more than two channels, a rate outside 8 to 768 kHz,
// samples other than 8, 16, 24 or 32 bits. Each step is followed here. The
// readers shift every integer sample into the top bits of a 32-bit integer
// and scale it by 1 / 2^31 as a float; float samples are copied bit for bit.
//
// A recording read here is { sampleRate, channels: [Float32Array, ...] }.
// What the renderer refuses, or what it would read in a way no recording is
// meant to be read, is refused with an Error that says in one line what the
// file is; anything that is neither WAV nor AIFF throws an UnknownFormat, for
// the browser's own decoder to try.

export class UnknownFormat extends Error {
    constructor(name) {
        super(`${name} is neither a WAV nor an AIFF file`);
        this.name = 'UnknownFormat';
    }
}

// Why a file is refused, for readRecording to say after the file's name.
class Refusal {
    constructor(why) {
        this.why = why;
    }
}

const lowestRate = 8000, highestRate = 768000;

const tagAt = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);

// The format in the file's first twelve bytes, as each reader checks it.
function kindOf(bytes) {
    if (bytes.length < 12) return undefined;
    const [first, form] = [tagAt(bytes, 0), tagAt(bytes, 8)];
    if ((first === 'RIFF' || first === 'RF64') && form === 'WAVE') return 'WAV';
    if (first === 'FORM' && (form === 'AIFF' || form === 'AIFC')) return 'AIFF';
    return undefined;
}

// Whether the AIFF reader walks an Apple loop's category chunk without
// reading past it: it steps through the chunk's bytes after the first four
// 50, 118 or 168 at a time, looking at three bytes wherever it lands. A
// chunk of fewer than four bytes, or a tag that is not plain ASCII, the
// renderer does not let it walk.
const appleGenres = ['Rock/Blues', 'Electronic/Dance', 'Jazz', 'Urban', 'World/Ethnic', 'Cinematic/New Age',
    'Orchestral', 'Country/Folk', 'Experimental', 'Other Genre'];

function categoriesStayInside(bytes, chunkStart, size) {
    if (size < 4) return false;
    const data = bytes.subarray(chunkStart + 12, chunkStart + 8 + size), end = data.length;
    const isTag = (at) => data[at] >= 0x41 && data[at] <= 0x5a && data[at + 1] >= 0x61 && data[at + 1] <= 0x7a
        && data[at + 2] >= 0x61 && data[at + 2] <= 0x7a;

    for (let at = 0; at < end;) {
        if (end - at < 3) return false;
        let genre = false;
        if (isTag(at)) {
            let tagEnd = at;
            while (tagEnd < end && data[tagEnd] !== 0) if (data[tagEnd++] >= 0x80) return false;
            genre = tagEnd - at <= 17 && appleGenres.includes(String.fromCharCode(...data.subarray(at, tagEnd)));
        }
        at += genre ? 118 : 50;
        if (at < end && data[at] === 0) {
            if (at + 52 < end && isTag(at + 50)) at += 50;
            else if (at + 120 < end && isTag(at + 118)) at += 118;
            else if (at + 170 < end && isTag(at + 168)) at += 168;
        }
    }
    return true;
}

// How many of the bytes the renderer shows the reader: all of them, or up to
// the first chunk other than the audio's that claims more than the file has
// left, or an AIFF category chunk the reader would read past.
function bytesToShow(bytes, kind) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), total = bytes.length;
    const bigEndian = kind === 'AIFF';
    for (let position = 12; position + 8 <= total;) {
        const id = tagAt(bytes, position), size = view.getUint32(position + 4, !bigEndian);
        const end = position + 8 + size;
        if (end > total) return id === (bigEndian ? 'SSND' : 'data') ? total : position;
        if (bigEndian && id === 'cate' && !categoriesStayInside(bytes, position, size)) return position;
        position = end + (size & 1);
    }
    return total;
}

// The renderer gives up on a reader that has asked for bytes past the end
// more than 1000 times; reading a block of samples past the end asks up to
// 92 times (65,536 frames, 5760 bytes at a time, 8 bytes a frame), and the
// WAV chunks whose reading is not followed here a few more. A header that
// asks more often than this cannot be told apart from one it gives up on.
const readsOfNothingAllowed = 900;

// The framework's input stream over the bytes the reader is shown: a read
// gets what is left, a number read in part reads as 0, and the position may
// be set past the end.
class Stream {
    constructor(bytes, kind) {
        this.bytes = bytes;
        this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        this.kind = kind;
        this.position = 0;
        this.readsOfNothing = 0;
    }

    get exhausted() {
        return this.position >= this.bytes.length;
    }

    // Where a read of n bytes got them all, or -1; it moves on by what it got.
    read(n) {
        const got = Math.max(0, Math.min(n, this.bytes.length - this.position));
        if (got === 0 && n > 0 && ++this.readsOfNothing > readsOfNothingAllowed)
            throw new Refusal(`is a damaged ${this.kind}: its header reads on past its end`);
        const at = this.position;
        this.position += got;
        return got === n ? at : -1;
    }

    tag() {
        const at = this.read(4);
        return at < 0 ? '' : tagAt(this.bytes, at);
    }

    byte() {
        const at = this.read(1);
        return at < 0 ? 0 : this.bytes[at];
    }

    int16(littleEndian) {
        const at = this.read(2);
        return at < 0 ? 0 : this.view.getInt16(at, littleEndian);
    }

    int32(littleEndian) {
        const at = this.read(4);
        return at < 0 ? 0 : this.view.getInt32(at, littleEndian);
    }

    uint32(littleEndian) {
        return this.int32(littleEndian) >>> 0;
    }

    int64() {
        const at = this.read(8);
        return at < 0 ? 0n : this.view.getBigInt64(at, true);
    }

    // As the stream skips: reading only while there is something to read.
    skip(n) {
        this.position += Math.max(0, Math.min(n, this.bytes.length - this.position));
    }

    // As a memory block is read from the stream: all that is asked for, or
    // all that is left, or, at the end, one read that gets nothing.
    readBlock(n) {
        const left = this.bytes.length - this.position;
        if (left > 0) this.position += n < 0 ? left : Math.min(n, left);
        else if (n !== 0) this.read(1);
    }

    seek(position) {
        this.position = position;
    }
}

// What a reader finds in a header; the counts are the framework's unsigned
// ones, which a damaged header may make huge.
function emptyHeader() {
    return {
        sampleRate: 0, channels: 0, bits: 0, bytesPerFrame: 0, float: false, littleEndian: true, unsigned8: false,
        dataStart: 0, frames: 0, hasFormat: false, hasData: false, dataBeforeFormat: false,
        unreadable: undefined,   // why the reader would not open it, as far as the format tells
    };
}

// WAV format tags, and the 16-byte sub-formats of WAVE_FORMAT_EXTENSIBLE as
// they lie in the file.
const pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;
const pcmSubFormat = '0100000000001000800000aa00389b71';
const floatSubFormat = '0300000000001000800000aa00389b71';
const wavEncodings = {
    2: 'ADPCM', 6: 'A-law', 7: 'µ-law', 0x11: 'IMA ADPCM', 0x31: 'GSM', 0x50: 'MPEG', 0x55: 'MP3',
    0x674f: 'Ogg Vorbis', 0x6750: 'Ogg Vorbis', 0x6751: 'Ogg Vorbis',
    0x676f: 'Ogg Vorbis', 0x6770: 'Ogg Vorbis', 0x6771: 'Ogg Vorbis',
};
// Chunks the WAV reader reads for their metadata: an empty one does not end
// its walk, as an empty chunk of any other kind does.
const wavMetadataChunks = ['bext', 'smpl', 'inst', 'INST', 'cue ', 'axml', 'iXML', 'LIST', 'acid', 'Trkn'];

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

function readWavFormat(stream, header, length) {
    const format = stream.int16(true) & 0xffff;
    header.hasFormat = true;
    header.unreadable = undefined;
    header.channels = stream.int16(true) >>> 0;
    header.sampleRate = stream.int32(true);
    stream.int32(true);   // the bytes per second
    stream.skip(2);       // and per frame, which the reader works out itself
    header.bits = stream.int16(true) >>> 0;
    // For a sample size beyond 64 bits the reader works out another from the
    // bytes per second; no sound file asks for that, and it is refused here
    // as damaged.
    header.bytesPerFrame = (Math.imul(header.channels, header.bits) >>> 3) | 0;

    if (format === floatTag) {
        header.float = true;
    } else if (format === extensibleTag) {
        if (length < 40) {
            header.bytesPerFrame = 0;
            header.unreadable = 'is a damaged WAV: its format is cut short';
        } else {
            stream.skip(4);
            stream.int32(true);   // the channel mask
            const at = stream.read(16);
            const subFormat = at < 0 ? '' : hex(stream.bytes.subarray(at, at + 16));
            if (subFormat === floatSubFormat) {
                header.float = true;
            } else if (subFormat !== pcmSubFormat) {   // or ambisonic, which no mono or stereo file is
                header.bytesPerFrame = 0;
                header.unreadable = 'is a WAV of a kind of audio Gravelhound does not read';
            }
        }
    } else if (format !== pcmTag) {
        header.bytesPerFrame = 0;
        header.unreadable = `is a WAV of ${wavEncodings[format] ?? `format ${format}`} audio, which Gravelhound does not read`;
    }
}

// The WAV reader's walk through the chunks: the format and the audio, the
// last of each; an RF64 file's sizes from its ds64 chunk. The audio's length
// is counted in the frames of the format read before it.
function readWavHeader(stream) {
    const header = emptyHeader();
    header.unsigned8 = true;
    const first = stream.tag();
    const rf64 = first === 'RF64';
    let end = 0, dataLength = 0n;
    if (rf64) {
        stream.skip(4);
    } else if (first === 'RIFF') {
        const length = stream.uint32(true);
        end = length + stream.position;
    } else {
        return header;
    }

    const startOfRiff = stream.position;
    if (stream.tag() !== 'WAVE') return header;
    if (rf64 && stream.tag() === 'ds64') {
        const length = stream.uint32(true);
        if (length < 28) return header;
        const chunkEnd = stream.position + length + (length & 1);
        end = Number(BigInt.asUintN(64, stream.int64() + BigInt(startOfRiff)));
        dataLength = stream.int64();
        stream.seek(chunkEnd);
    }

    while (stream.position < end && !stream.exhausted) {
        const type = stream.tag(), length = stream.uint32(true);
        let chunkEnd = stream.position + length + (length & 1);
        if (type === 'fmt ') {
            readWavFormat(stream, header, length);
        } else if (type === 'data') {
            if (!rf64) dataLength = BigInt(length);
            else if (dataLength > 0n) chunkEnd = stream.position + Number(dataLength + (dataLength & 1n));
            header.hasData = true;
            header.dataBeforeFormat = !header.hasFormat;
            header.dataStart = stream.position;
            header.frames = header.bytesPerFrame > 0 ? Number(dataLength / BigInt(header.bytesPerFrame)) : 0;
        } else if (wavMetadataChunks.includes(type)) {
            // Only chunks after an RF64 file's audio can reach past what the
            // renderer checked, and the reader is not followed there.
            if (stream.position + length > stream.bytes.length)
                throw new Refusal('is a damaged WAV: a chunk after its audio runs past its end');
        } else if (chunkEnd <= stream.position) {
            break;
        }
        stream.seek(chunkEnd);
    }
    return header;
}

const aiffEncodings = { ulaw: 'µ-law', alaw: 'A-law', ima4: 'IMA ADPCM', MAC3: 'MACE', MAC6: 'MACE' };

// The AIFF reader's common chunk: the layout, then the rate as an 80-bit
// float, which it reads only from 2 Hz up to 2^31 Hz and in whole hertz, and
// then, if the chunk is long enough, the compression type. False where it
// stops walking.
function readAiffCommon(stream, header, length) {
    header.hasFormat = true;
    header.unreadable = undefined;
    header.channels = stream.int16(false) >>> 0;
    header.frames = stream.int32(false);
    header.bits = stream.int16(false) >>> 0;
    header.bytesPerFrame = (Math.imul(header.channels, header.bits) >>> 3) | 0;

    const at = stream.read(10);
    if (at < 0) throw new Refusal('is a damaged AIFF: its header ends inside its format');
    const { bytes, view } = stream;
    if (bytes[at] !== 0x40 || bytes[at + 1] > 0x1c) {
        header.unreadable = 'is a damaged AIFF: its sample rate cannot be read';
        return false;
    }
    header.sampleRate = (view.getUint32(at + 2) >>> (16414 - view.getUint16(at))) | 0;

    if (length <= 18) {
        header.littleEndian = false;
        return true;
    }
    const compression = stream.tag();
    if (compression === 'NONE' || compression === 'twos') {
        header.littleEndian = false;
    } else if (compression === 'sowt') {
        header.littleEndian = true;
    } else if (compression === 'fl32' || compression === 'FL32') {
        header.littleEndian = false;
        header.float = true;
    } else {
        header.sampleRate = 0;
        const encoding = aiffEncodings[compression] ?? (/^[ -~]{4}$/.test(compression) ? `'${compression}'` : 'unknown');
        header.unreadable = compression === 'fl64' ? 'is a 64-bit float AIFF-C, which Gravelhound does not read'
            : `is an AIFF-C of ${encoding} audio, which Gravelhound does not read`;
        return false;
    }
    return true;
}

// The AIFF reader's walk through the chunks. The audio's length is the
// common chunk's, and no more than the sound chunk's bytes (its offset and
// block size among them) hold in frames of the layout read before it. The
// metadata chunks are read as the reader reads them, since markers and
// comments that run past the end make it ask for bytes again and again.
function readAiffHeader(stream) {
    const header = emptyHeader();
    if (stream.tag() !== 'FORM') return header;
    const length = stream.int32(false);
    const end = stream.position + length;
    const type = stream.tag();
    if (type !== 'AIFF' && type !== 'AIFC') return header;

    let hasVersion = false;
    walk: while (stream.position < end) {
        const id = stream.tag(), size = stream.uint32(false);
        const chunkEnd = stream.position + size;
        switch (id) {
        case 'FVER': {
            hasVersion = true;
            const version = stream.int32(false);
            if (version !== 0 && version !== (0xa2805140 | 0)) break walk;
            break;
        }
        case 'COMM':
            if (!readAiffCommon(stream, header, size)) break walk;
            break;
        case 'SSND': {
            header.hasData = true;
            const offset = stream.int32(false);
            header.dataStart = stream.position + 4 + offset;
            header.frames = header.bytesPerFrame > 0 ? Math.min(header.frames, Math.floor(size / header.bytesPerFrame)) : 0;
            break;
        }
        case 'MARK':
            for (let i = 0, count = stream.int16(false) & 0xffff; i < count; ++i) {
                stream.int16(false);
                stream.int32(false);
                const textLength = stream.byte();
                stream.readBlock(textLength);
                if ((textLength & 1) === 0) stream.byte();
            }
            break;
        case 'COMT':
            for (let i = 0, count = stream.int16(false) & 0xffff; i < count; ++i) {
                stream.int32(false);
                stream.int16(false);
                const textLength = stream.int16(false) & 0xffff;
                stream.readBlock(textLength + (textLength & 1));
            }
            break;
        case 'INST':
            stream.read(size);
            break;
        case 'basc':
            for (const n of [4, 4, 2, 2, 2, 2, 2, 66]) stream.read(n);
            break;
        case 'cate':
            stream.skip(4);
            stream.readBlock(size - 4);
            break;
        default:
            if ((hasVersion && header.hasData && header.hasFormat) || stream.exhausted) break walk;
        }
        stream.seek(chunkEnd + (chunkEnd & 1));
    }
    return header;
}

// Why the framework's reader does not open the file, said of what it is.
function unopened(header, kind) {
    if (header.unreadable !== undefined) return header.unreadable;
    if (header.hasFormat && header.bits > 64) return `is a damaged ${kind}: its sample size cannot be read`;
    if (header.hasFormat && header.bits > 32)
        return `is a ${header.bits}-bit ${header.float ? 'float ' : ''}${kind}, which Gravelhound does not read`;
    if (!header.hasFormat) return `is a damaged ${kind}: it says nothing of its format`;
    if (header.sampleRate <= 0) return `is a damaged ${kind}: it gives no sample rate`;
    return `is a damaged ${kind}: it gives no channels or sample size`;
}

function opens(header, kind) {
    const { sampleRate, channels, bytesPerFrame, bits } = header;
    return sampleRate > 0 && channels > 0 && (kind === 'AIFF' || (bytesPerFrame > 0 && bits <= 32));
}

// Why the renderer refuses what the reader opened, or why it is refused here
// though the renderer would render it: as nothing (WAV audio before its
// format, or none at all), as whatever memory held (an AIFF without audio,
// or audio said to start before the file), or as float samples of other
// sizes, whose integer bits the reader hands on as floats.
function refusalOf(header, kind) {
    const channels = header.channels | 0, bits = header.bits | 0, rate = header.sampleRate;
    if (channels > 2) return `has ${channels} channels: Gravelhound plays mono and stereo`;
    if (channels < 1) return `is a damaged ${kind}: it gives no channels`;
    if (rate < lowestRate || rate > highestRate)
        return `is at ${rate} Hz: Gravelhound plays recordings at ${lowestRate} to ${highestRate} Hz`;
    if (bits < 8 || bits > 32 || bits % 8 !== 0) return `is a ${bits}-bit ${kind}, which Gravelhound does not read`;
    if (header.float && bits !== 32) return `is a ${bits}-bit float ${kind}, which Gravelhound does not read`;
    if (!header.hasData) return `is a damaged ${kind}: it holds no audio`;
    if (header.dataBeforeFormat)
        return 'is a WAV whose audio comes before its format, which Gravelhound does not read';
    if (header.dataStart < 0) return 'is a damaged AIFF: its audio would start before the file does';
    return undefined;
}

// Each sample as the reader gives it: an integer in the top bits of an int32,
// or a float's bits.
function sampleReader(bytes, header) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const { littleEndian } = header;
    if (header.float) return (at) => view.getUint32(at, littleEndian);
    switch (header.bits) {
    case 8: return header.unsigned8 ? (at) => (bytes[at] ^ 0x80) << 24 : (at) => bytes[at] << 24;
    case 16: return (at) => view.getInt16(at, littleEndian) << 16;
    case 24: return littleEndian ? (at) => (bytes[at + 2] << 24) | (bytes[at + 1] << 16) | (bytes[at] << 8)
        : (at) => (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8);
    default: return (at) => view.getInt32(at, littleEndian);
    }
}

function readSamples(bytes, header, frames) {
    const count = header.channels, width = header.bits / 8, frameBytes = count * width;
    const sample = sampleReader(bytes, header);
    // The product is exact as a double, and stored as a float it rounds as
    // the framework rounds the integer to a float before it scales it.
    const scale = 2 ** -31;
    return Array.from({ length: count }, (_, c) => {
        const channel = new Float32Array(frames);
        const bits = new Uint32Array(channel.buffer);
        for (let i = 0, at = header.dataStart + c * width; i < frames; ++i, at += frameBytes) {
            if (header.float) bits[i] = sample(at);
            else channel[i] = sample(at) * scale;
        }
        return channel;
    });
}

// The recording in a WAV or AIFF file's bytes (an ArrayBuffer or a
// Uint8Array); `name` is what messages call it.
export function readRecording(file, name = 'This recording') {
    const bytes = file instanceof Uint8Array ? file : new Uint8Array(file);
    const kind = kindOf(bytes);
    if (kind === undefined) throw new UnknownFormat(name);

    try {
        const shown = bytes.subarray(0, bytesToShow(bytes, kind));
        const stream = new Stream(shown, kind);
        const header = kind === 'WAV' ? readWavHeader(stream) : readAiffHeader(stream);
        const why = opens(header, kind) ? refusalOf(header, kind) : unopened(header, kind);
        if (why !== undefined) throw new Refusal(why);

        // No more frames than the header says and the bytes hold, counted
        // from the audio's start, and none at all from a start past the end.
        const frameBytes = header.channels * header.bits / 8;
        const atMost = Math.min(Math.max(0, header.frames), Math.floor(shown.length / frameBytes));
        if (atMost > 0x7fffffff) throw new Refusal('is longer than Gravelhound renders');
        const frames = Math.min(atMost, Math.max(0, Math.floor((shown.length - header.dataStart) / frameBytes)));
        return { sampleRate: header.sampleRate, channels: readSamples(shown, header, frames) };
    } catch (error) {
        if (error instanceof Refusal) throw new Error(`${name} ${error.why}`);
        throw error;
    }
}
