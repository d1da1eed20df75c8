// The page reads a WAV or AIFF recording as the offline renderer reads it and
// writes what it renders as the renderer writes it: for small recordings of
// every layout the readers take, written here, the samples read, played
// through the chain built for browsers and written as a 32-bit float WAV are
// the renderer's render of the same file, byte for byte. Rendered bypassed,
// the renderer writes the samples as it read them, which holds the reading
// itself to the bit, where the fuzz could hide a sample a step off. What the
// renderer refuses is refused, in a line that says what the file is; what it
// reads as nothing is refused too, saying why; and what is neither WAV nor
// AIFF is left to the browser's own decoder.
//
//   node recordings_as_the_renderer.mjs --wasm gravelhound-chain.wasm --renderer gravelhound-render --work DIR

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';
import { parseArgs } from 'node:util';

import { floatWav } from '../../page/FloatWav.js';
import { readRecording, UnknownFormat } from '../../page/RecordingFile.js';
import { knobsOf, playThroughChain, renderArguments } from './chain_player.mjs';
import { aiffBytes, aiffCommon, aiffSound, chunk, concat, form, quantise, rf64, riff, sampleBytes, text, uint16,
         uint32, wavBytes, wavFormat } from './wav.mjs';

const { values: options } = parseArgs ({ options: {
    wasm: { type: 'string' }, renderer: { type: 'string' }, work: { type: 'string' } } });

const { instantiateChainModule } = await import (path.join (path.dirname (path.resolve (options.wasm)),
                                                            'gravelhound-chain.mjs'));

const work = options.work;
const fuzzy = { Fuzz: 8, Bias: 7 };

// A fifth of a second, and a frame, of a struck chord, decaying, a little
// apart in each channel, that opens with full-scale samples of both signs: a
// reader's scale a step off shows in those.
function chord (sampleRate, channelCount) {
    const frames = Math.round (sampleRate / 5) + 1;
    return Array.from ({ length: channelCount }, (_, c) => Float64Array.from ({ length: frames }, (_, i) => {
        if (i < 6)
            return [1, -1, 1, -1, 0, 0][i] * (c % 2 === 0 ? 1 : -1);
        const t = i / sampleRate;
        const x = Math.exp (-6 * t) * (Math.sin (2 * Math.PI * 110 * (1 + c / 50) * t)
                                       + 0.6 * Math.sin (2 * Math.PI * 164.8 * t + c) + 0.3 * Math.sin (2 * Math.PI * 330 * t));
        return Math.max (-1, Math.min (1, x / 1.2));
    }));
}

const floats = (channels) => channels.map ((channel) => Float32Array.from (channel));
const cut = (bytes, n) => bytes.subarray (0, bytes.length - n);
const be = { bigEndian: true };

const mono44 = chord (44100, 1), stereo44 = chord (44100, 2), mono48 = chord (48000, 1), stereo48 = chord (48000, 2);

// An AIFF's metadata before its layout, which comes last: markers, a
// comment, an odd-sized name, an Apple loop's category, and samples six bytes
// into their chunk.
const markers = concat (uint16 (2, true), uint16 (1, true), uint32 (0, true), Uint8Array.of (5), text ('Verse'),
                        uint16 (2, true), uint32 (4410, true), Uint8Array.of (6), text ('Chorus'), Uint8Array.of (0));
const comment = concat (uint16 (1, true), uint32 (0, true), uint16 (1, true), uint16 (5, true), text ('Fuzz!'), Uint8Array.of (0));
const category = concat (new Uint8Array (4), text ('Guitars'), new Uint8Array (43));
const withMetadata = form ('AIFF', [
    aiffSound (sampleBytes (quantise (mono44, 16), { bits: 16, bigEndian: true }), 6), chunk ('MARK', markers, be),
    chunk ('COMT', comment, be), chunk ('NAME', text ('Take1'), be), chunk ('cate', category, be),
    aiffCommon ({ sampleRate: 44100, channelCount: 1, frames: mono44[0].length, bits: 16 })]);

// A WAV's chunks of odd sizes, before, between and after its format and
// samples (24-bit mono of an odd length).
const withOddChunks = riff ([
    chunk ('JUNK', new Uint8Array (5)), wavFormat ({ sampleRate: 44100, channelCount: 1, bits: 24 }),
    chunk ('LIST', concat (text ('INFO'), chunk ('INAM', text ('Take\0')))), chunk ('fact', uint32 (mono44[0].length)),
    chunk ('data', sampleBytes (quantise (mono44, 24), { bits: 24 })), chunk ('abcd', new Uint8Array (3))]);

// A WAV whose data chunk says it holds more than the file does, with a chunk
// after it that the reader then reads as samples too.
const runsIntoAChunk = (() => {
    const samples = sampleBytes (quantise (mono48, 16), { bits: 16 });
    return riff ([wavFormat ({ sampleRate: 48000, channelCount: 1, bits: 16 }),
                  chunk ('data', samples, { size: samples.length + 1000 }),
                  chunk ('LIST', concat (text ('INFO'), chunk ('ICMT', text ('read as samples'))))]);
}) ();

const read = [
    ['wav-16-mono-44k.wav', wavBytes ({ sampleRate: 44100, bits: 16, channels: mono44 })],
    ['wav-24-stereo-48k.wav', wavBytes ({ sampleRate: 48000, bits: 24, channels: stereo48 })],
    ['wav-8-mono-48k.wav', wavBytes ({ sampleRate: 48000, bits: 8, channels: mono48 })],
    ['wav-32-stereo-44k.wav', wavBytes ({ sampleRate: 44100, bits: 32, channels: stereo44 })],
    ['wav-float-mono-48k.wav', wavBytes ({ sampleRate: 48000, bits: 32, float: true, channels: floats (mono48) })],
    ['wav-extensible-24-stereo-44k.wav', wavBytes ({ sampleRate: 44100, bits: 24, extensible: true, channels: stereo44 })],
    ['wav-extensible-float-stereo-48k.wav',
     wavBytes ({ sampleRate: 48000, bits: 32, float: true, extensible: true, channels: floats (stereo48) })],
    ['wav-odd-chunks-anywhere.wav', withOddChunks],
    ['wav-cut-inside-a-frame.wav', cut (wavBytes ({ sampleRate: 44100, bits: 16, channels: stereo44 }), 3)],
    ['wav-data-runs-into-a-chunk.wav', runsIntoAChunk],
    ['wav-cut-inside-a-chunk-after-its-audio.wav', cut (riff ([
        wavFormat ({ sampleRate: 48000, channelCount: 2, bits: 16 }), chunk ('data', sampleBytes (quantise (stereo48, 16), { bits: 16 })),
        chunk ('LIST', concat (text ('INFO'), chunk ('ICMT', text ('a comment cut short'))))]), 5)],
    ['rf64-16-stereo-48k.wav', rf64 (wavFormat ({ sampleRate: 48000, channelCount: 2, bits: 16 }),
                                     sampleBytes (quantise (stereo48, 16), { bits: 16 }))],
    ['wav-empty.wav', wavBytes ({ sampleRate: 44100, bits: 16, channels: [new Float64Array (0)] })],
    ['aiff-16-stereo-44k.aiff', aiffBytes ({ sampleRate: 44100, bits: 16, channels: stereo44 })],
    ['aiff-8-mono-48k.aiff', aiffBytes ({ sampleRate: 48000, bits: 8, channels: mono48 })],
    ['aiff-24-mono-44k.aiff', aiffBytes ({ sampleRate: 44100, bits: 24, channels: mono44 })],
    ['aiff-32-stereo-48k.aiff', aiffBytes ({ sampleRate: 48000, bits: 32, channels: stereo48 })],
    ['aifc-none-16-mono-48k.aifc', aiffBytes ({ sampleRate: 48000, bits: 16, compression: 'NONE', channels: mono48 })],
    ['aifc-sowt-24-stereo-44k.aifc', aiffBytes ({ sampleRate: 44100, bits: 24, compression: 'sowt', channels: stereo44 })],
    ['aifc-fl32-stereo-48k.aifc',
     aiffBytes ({ sampleRate: 48000, bits: 32, compression: 'fl32', channels: floats (stereo48) })],
    ['aiff-metadata-first.aiff', withMetadata],
    ['aiff-cut-inside-a-frame.aiff', cut (aiffBytes ({ sampleRate: 48000, bits: 24, channels: stereo48 }), 4)],
    ['aiff-says-fewer-frames.aiff', form ('AIFF', [
        aiffCommon ({ sampleRate: 44100, channelCount: 1, frames: mono44[0].length - 100, bits: 16 }),
        aiffSound (sampleBytes (quantise (mono44, 16), { bits: 16, bigEndian: true }))])],
];

// Refused by the renderer, and here in words that say what the file is.
const refused = [
    ['wav-3-channels.wav', wavBytes ({ sampleRate: 48000, bits: 16, channels: chord (48000, 3) }), /has 3 channels/],
    ['aiff-4-channels.aiff', aiffBytes ({ sampleRate: 44100, bits: 16, channels: chord (44100, 4) }), /has 4 channels/],
    ['wav-64-bit-float.wav', riff ([wavFormat ({ sampleRate: 48000, channelCount: 1, bits: 64, float: true }),
                                    chunk ('data', sampleBytes (mono48, { bits: 64, float: true }))]),
     /is a 64-bit float WAV, which Gravelhound does not read/],
    ['aifc-fl64.aifc', aiffBytes ({ sampleRate: 48000, bits: 64, compression: 'fl64', channels: mono48 }),
     /is a 64-bit float AIFF-C/],
    ['wav-12-bit.wav', riff ([wavFormat ({ sampleRate: 44100, channelCount: 1, bits: 12 }),
                              chunk ('data', sampleBytes (quantise (mono44, 16), { bits: 16 }))]), /is a 12-bit WAV/],
    ['wav-a-law.wav', riff ([wavFormat ({ sampleRate: 8000, channelCount: 1, bits: 8, format: 6 }),
                             chunk ('data', new Uint8Array (800).fill (0xd5))]), /A-law/],
    ['aifc-ima4.aifc', aiffBytes ({ sampleRate: 44100, bits: 16, compression: 'ima4', channels: mono44 }), /IMA ADPCM/],
    ['wav-4-khz.wav', wavBytes ({ sampleRate: 4000, bits: 16, channels: chord (4000, 1) }), /at 4000 Hz/],
    ['wav-cut-inside-its-header.wav', wavBytes ({ sampleRate: 44100, bits: 16, channels: mono44 }).subarray (0, 30),
     /is a damaged WAV/],
    // The renderer's reader would walk past the end a comment at a time.
    ['aiff-endless-comments.aiff', form ('AIFF', [
        aiffCommon ({ sampleRate: 44100, channelCount: 1, frames: 4, bits: 16 }), aiffSound (new Uint8Array (8)),
        chunk ('COMT', uint16 (0xffff, true), be)]), /is a damaged AIFF/],
    // A category chunk too short to walk hides the rest of the file.
    ['aiff-short-category.aiff', form ('AIFF', [chunk ('cate', Uint8Array.of (1, 2), be),
                                                aiffCommon ({ sampleRate: 44100, channelCount: 1, frames: 4, bits: 16 }),
                                                aiffSound (new Uint8Array (8))]), /is a damaged AIFF/],
];

// Rendered by the renderer as nothing at all (both mono at 44.1 kHz), and
// refused here, saying why.
const readAsNothing = [
    ['wav-audio-before-format.wav', riff ([chunk ('data', sampleBytes (quantise (mono44, 16), { bits: 16 })),
                                           wavFormat ({ sampleRate: 44100, channelCount: 1, bits: 16 })]),
     /audio comes before its format/],
    // An empty chunk of no kind it knows ends the reader's walk.
    ['wav-empty-chunk-before-audio.wav', riff ([wavFormat ({ sampleRate: 44100, channelCount: 1, bits: 16 }),
                                                chunk ('abcd', new Uint8Array (0)),
                                                chunk ('data', sampleBytes (quantise (mono44, 16), { bits: 16 }))]),
     /holds no audio/],
];

const neitherWavNorAiff = [
    ['notes.txt', text ('Fuzz 8, Bias 7, then the chorus.\n')],
    ['clip.avi', concat (text ('RIFF'), uint32 (12), text ('AVI LIST'), uint32 (0))],
];

let chains;

before (async () => {
    chains = await instantiateChainModule (fs.readFileSync (options.wasm));
    fs.mkdirSync (work, { recursive: true });
    for (const [file, bytes] of [...read, ...refused, ...readAsNothing, ...neitherWavNorAiff])
        fs.writeFileSync (path.join (work, file), bytes);
});

// The renderer's render of a fixture, or the error it exits with.
function render (file, args, rendered) {
    const output = path.join (work, `${file} ${rendered}.wav`);
    execFileSync (options.renderer, [...args, path.join (work, file), output], { stdio: 'pipe' });
    return new Uint8Array (fs.readFileSync (output));
}

function assertSameBytes (web, native, what) {
    const at = web.findIndex ((byte, i) => byte !== native[i]);
    assert.ok (web.length === native.length && at === -1,
               `${what}: ${web.length} bytes here, ${native.length} from the renderer, first apart at byte ${at}`
               + ` (sample ${Math.floor ((at - 104) / 4)})`);
}

const refusal = (file, says) => (error) =>
    ! (error instanceof UnknownFormat) && error.message.startsWith (`${file} `) && says.test (error.message)
    && ! error.message.includes ('\n');

test ('recordings of every layout read, play and write as the renderer reads, plays and writes them', () => {
    const knobs = knobsOf (fuzzy);
    for (const [file, bytes] of read) {
        // As the page has them: a file's ArrayBuffer.
        const recording = readRecording (bytes.slice ().buffer, file);
        assertSameBytes (floatWav (recording.sampleRate, recording.channels),
                         render (file, ['--set', 'Bypass=on'], 'bypassed'), `${file}, as read`);
        const { channels } = playThroughChain (chains, recording, knobs, knobs);
        assertSameBytes (floatWav (recording.sampleRate, channels), render (file, renderArguments (fuzzy), 'fuzzy'),
                         `${file}, played`);
    }
});

test ('what the renderer refuses is refused, saying what it is', () => {
    for (const [file, bytes, says] of refused) {
        assert.throws (() => render (file, [], 'refused'), `the renderer renders ${file}`);
        assert.throws (() => readRecording (bytes, file), refusal (file, says), file);
    }
});

test ('what the renderer reads as nothing is refused, saying why', () => {
    for (const [file, bytes, says] of readAsNothing) {
        assertSameBytes (floatWav (44100, [new Float32Array (0)]), render (file, [], 'nothing'), file);
        assert.throws (() => readRecording (bytes, file), refusal (file, says), file);
    }
});

test ('what is neither WAV nor AIFF is left to the browser', () => {
    for (const [file, bytes] of neitherWavNorAiff) {
        assert.throws (() => render (file, [], 'unknown'), `the renderer renders ${file}`);
        assert.throws (() => readRecording (bytes, file), UnknownFormat, file);
    }
});
