// The chain built for browsers plays as the plug-in does, bit for bit: under
// node, the WebAssembly module renders what the offline renderer renders
// through the VST3 module, at chosen settings and at every factory preset, over
// the demo riff, over long silence at Bias 5 (where the chain's memories decay
// into the subnormal range that native builds flush) and over input holding
// subnormal samples; and it settles, before the first block, as the native
// clients settle.
//
//   node chain_as_native.mjs --wasm gravelhound-chain.wasm --renderer gravelhound-render
//        --riff dry-riff.wav --presets FactoryPresets.h --work DIR

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';
import { parseArgs } from 'node:util';

import { highest, knobsOf, playThroughChain, renderArguments } from './chain_player.mjs';
import { readWav, writeFloatWav } from './wav.mjs';

const { values: options } = parseArgs ({ options: {
    wasm: { type: 'string' }, renderer: { type: 'string' }, riff: { type: 'string' },
    presets: { type: 'string' }, work: { type: 'string' } } });

const { instantiateChainModule } = await import (path.join (path.dirname (path.resolve (options.wasm)),
                                                            'gravelhound-chain.mjs'));

// The factory presets, from the table every format's presets are made from.
function factoryPresets () {
    const table = fs.readFileSync (options.presets, 'utf8');
    const presets = [];
    for (const [, name, body] of table.matchAll (/\{ "([^"]+)", "[^"]*",\s*\{ \{([^;]*?)\} \} \}/g)) {
        const settings = {};
        for (const [, id, value] of body.matchAll (/\{ "(\w+)", ([0-9.]+)f/g))
            if (id in highest)
                settings[id] = Number (value);
        presets.push ({ name, settings });
    }
    return presets;
}

let chains;
const work = options.work;
const inputs = {};

// The riff as floats, exactly as its 24-bit samples read, so that the renderer
// and the chain here start from the same bits; at 8 kHz, 58 s of it then two
// minutes of silence in stereo, long enough for the chain's double-precision DC
// trackers to decay through the subnormal range at Bias 5; and samples of every
// kind near zero, subnormal among them, between pieces of the riff.
before (async () => {
    chains = await instantiateChainModule (fs.readFileSync (options.wasm));
    fs.mkdirSync (work, { recursive: true });
    const riff = readWav (options.riff);

    inputs.riff = path.join (work, 'riff.wav');
    writeFloatWav (inputs.riff, riff.sampleRate, riff.channels);

    const silentRate = 8000, silence = 120 * silentRate, left = riff.channels[0];
    const stereo = [new Float32Array (left.length + silence), new Float32Array (left.length + silence)];
    stereo[0].set (left);
    stereo[1].set (left.map ((x) => -0.5 * x));
    inputs.silence = path.join (work, 'riff-then-silence.wav');
    writeFloatWav (inputs.silence, silentRate, stereo);

    const bits = new Uint32Array (1);
    const asFloat = (pattern) => { bits[0] = pattern; return new Float32Array (bits.buffer)[0]; };
    const nearZero = [new Float32Array (left.length), new Float32Array (left.length)];
    let noise = 1;
    const next = () => (noise = (Math.imul (noise, 1664525) + 1013904223) >>> 0);
    for (let i = 0; i < left.length; ++i) {
        const piece = Math.floor (i / 4800) % 4;   // subnormal, small normal, zero, riff
        for (const [c, channel] of nearZero.entries()) {
            const sign = (next() & 1) << 31;
            channel[i] = piece === 0 ? asFloat ((sign | (next() & 0x7fffff)) >>> 0)
                       : piece === 1 ? asFloat ((sign | ((1 + next() % 40) << 23) | (next() & 0x7fffff)) >>> 0)
                       : piece === 2 ? 0 : left[i] * (c === 0 ? 1 : -0.7);
        }
    }
    inputs.nearZero = path.join (work, 'near-zero.wav');
    writeFloatWav (inputs.nearZero, riff.sampleRate, nearZero);
});

function renderNatively (input, name, args) {
    const output = path.join (work, `${name}.wav`);
    execFileSync (options.renderer, [...args, input, output], { stdio: ['ignore', 'ignore', 'inherit'] });
    return readWav (output).channels;
}

// The input file played through a new chain, in the browser's blocks.
function renderOnTheWeb (input, prepared, playing, first) {
    return playThroughChain (chains, readWav (input), prepared, playing, first);
}

function assertSameBits (web, native, what) {
    assert.equal (web.length, native.length, `${what}: channels`);
    for (let c = 0; c < native.length; ++c) {
        const a = new Uint32Array (web[c].buffer), b = new Uint32Array (native[c].buffer);
        assert.equal (a.length, b.length, `${what}: length`);
        const at = a.findIndex ((bits, i) => bits !== b[i]);
        assert.equal (at, -1, `${what}: channel ${c} differs first at sample ${at}: `
                              + `${web[c][at]} on the web, ${native[c][at]} natively`);
    }
}

const settingsCases = [
    ['the defaults', {}],
    ['Fuzz 8', { Fuzz: 8 }],
    ['Fuzz 11 with Glassy Cleans', { Fuzz: 11, GlassyCleans: 1 }],
    ['Tone 2, Bass 9, Gate 3, Bias 7', { Tone: 2, Bass: 9, Gate: 3, Bias: 7 }],
];

test ('the riff at chosen settings', () => {
    for (const [name, settings] of settingsCases) {
        const knobs = knobsOf (settings);
        const web = renderOnTheWeb (inputs.riff, knobs, knobs);
        assertSameBits (web.channels, renderNatively (inputs.riff, `riff ${name}`, renderArguments (settings)), name);
        // 2.56 s of warm-up and 9.8 s of riff, at two beats a second
        assert.equal (web.beats, 24, `${name}: beats counted`);
    }
});

test ('the riff at every factory preset', () => {
    const presets = factoryPresets();
    assert.equal (presets.length, 8, 'the presets read from their table');
    for (const { name, settings } of presets) {
        const knobs = knobsOf (settings);
        assertSameBits (renderOnTheWeb (inputs.riff, knobs, knobs).channels,
                        renderNatively (inputs.riff, `preset ${name}`, ['--preset', name]), name);
    }
});

test ('long silence at Bias 5, where the memories decay through the subnormal range', () => {
    for (const [name, settings] of [['Bias 5', { Bias: 5 }],
                                    ['Bias 5, Fuzz 11, Bass 9, Glassy Cleans', { Bias: 5, Fuzz: 11, Bass: 9, GlassyCleans: 1 }]]) {
        const knobs = knobsOf (settings);
        assertSameBits (renderOnTheWeb (inputs.silence, knobs, knobs).channels,
                        renderNatively (inputs.silence, `silence ${name}`, renderArguments (settings)), name);
    }
});

test ('input holding subnormal samples', () => {
    for (const [name, settings] of [['the defaults', {}], ['Bias 5', { Bias: 5 }],
                                    ['Bias 5, Tone 0, Bass 11, Glassy Cleans', { Bias: 5, Tone: 0, Bass: 11, GlassyCleans: 1 }]]) {
        const knobs = knobsOf (settings);
        assertSameBits (renderOnTheWeb (inputs.nearZero, knobs, knobs).channels,
                        renderNatively (inputs.nearZero, `near zero ${name}`, renderArguments (settings)), name);
    }
});

// Values that reach the chain only after it was prepared with others must
// sound from the first block as if they had been there when it was prepared:
// settled in place (an LV2 host's first run), or settled after a restore and
// taken over by the first block.
test ('values set before the first block settle the chain as the native clients settle it', () => {
    const settings = { Fuzz: 8, Bias: 7, GlassyCleans: 1 };
    const knobs = knobsOf (settings), prepared = knobsOf ({});
    const native = renderNatively (inputs.riff, 'settled', renderArguments (settings));

    assertSameBits (renderOnTheWeb (inputs.riff, prepared, knobs, (chain) => chain.settleInPlace (knobs)).channels,
                    native, 'settled in place');
    assertSameBits (renderOnTheWeb (inputs.riff, prepared, knobs, (chain) => chain.settleAfterRestore (knobs)).channels,
                    native, 'settled after a restore');

    // Unsettled, the first block would still ring with the filters settled
    // for the values it was prepared with.
    assert.throws (() => assertSameBits (renderOnTheWeb (inputs.riff, prepared, knobs).channels, native, 'unsettled'));
});
