// The module's state in Chromium is the desktop formats' state: a state the
// renderer saved through the VST3 module loads through setState, or as the
// initial state createInstance takes, and plays the riff bit for bit as the
// renderer plays it with the same settings; a state's bypass is acted on and
// kept, as the VST3 client keeps it; getState
// gives the very bytes the renderer saves for the values a host set, through
// the module's parameters or the SDK's own shape of a state; and a state the
// VST3 module refuses, or text that is no base64, changes nothing.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { openHost } from './browser.js';
import { readWav } from '../../tests/web/wav.mjs';

const env = process.env;
const work = path.join(env.GRAVELHOUND_WAM_WORK, 'state');
const seeds = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../fuzz/corpus/state');

const { server, browser, page, errors, riffUrl } = await openHost();

const render = (...args) => execFileSync(env.GRAVELHOUND_RENDER, args, { stdio: 'pipe' });
const sets = (values) => Object.entries(values).flatMap(([id, value]) => ['--set', `${id}=${value}`]);

// The renderer's state for these values, as --state-out writes it.
function desktopState(name, values) {
    const file = path.join(work, name);
    render('--list', ...sets(values), '--state-out', file);
    return fs.readFileSync(file);
}

const played = (result) => {
    const bytes = Buffer.from(result.samples, 'base64');
    return new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
};
const bitsOf = (floats) => new Uint32Array(floats.buffer, floats.byteOffset, floats.length);

// The desktop's settings, and the riff as the renderer plays it at them.
const desktop = { Fuzz: 8, GlassyCleans: 'on' };
let desktopBytes, desktopRender;

before(() => {
    fs.rmSync(work, { recursive: true, force: true });
    fs.mkdirSync(work, { recursive: true });
    desktopBytes = desktopState('desktop.state', desktop);
    const output = path.join(work, 'desktop.wav');
    render(...sets(desktop), env.GRAVELHOUND_RIFF, output);
    desktopRender = bitsOf(readWav(output).channels[0]);
});

after(async () => {
    await browser.close();
    server.close();
});

for (const way of ['setState', 'the initial state']) {
    test(`plays the riff as the renderer does from the state the renderer saved at its settings, through ${way}`,
        async () => {
            const state = desktopBytes.toString('base64');
            const result = await page.evaluate((options) => window.renderRiff(options),
                way === 'setState' ? { riffUrl, states: [state] } : { riffUrl, initialState: state });
            assert.deepEqual(errors, []);
            assert.equal(result.values.Fuzz.value, 8);
            assert.equal(result.values.GlassyCleans.value, 1);
            assert.deepEqual(played(result), desktopRender);
            assert.equal(result.state, state);
            assert.equal(result.bypassed, false);
        });
}

// The desktop's state as the VST3 client saves it with its bypass on: the
// trailer's "Bypass" property, a bool, true.
function bypassedState() {
    const off = Buffer.from('Bypass\0\x01\x01\x03', 'latin1');
    const at = desktopBytes.lastIndexOf(off);
    assert.ok(at > 0);
    const bytes = Buffer.from(desktopBytes);
    bytes[at + off.length - 1] = 2;
    return bytes.toString('base64');
}

test('passes the riff as it is, its beat clock still, from a state saved bypassed, and keeps the bypass', async () => {
    const state = bypassedState();
    const result = await page.evaluate((options) => window.renderRiff(options), { riffUrl, states: [state] });
    assert.deepEqual(errors, []);
    assert.equal(result.bypassed, true);
    assert.equal(result.values.Fuzz.value, 8);
    assert.equal(result.samples, result.riff);
    assert.equal(result.state, state);
    // Only the warm-up's beats, counted when the chain was prepared.
    const rate = readWav(env.GRAVELHOUND_RIFF).sampleRate;
    const native = execFileSync(env.GRAVELHOUND_WAM_BEAT_COUNT, [String(rate), '0', '0', '0', '120']);
    assert.equal(result.beats, Number(native));
});

test('saves the bypass a host set as the VST3 client saves it, and plays again once it is off', async () => {
    const on = await page.evaluate((options) => window.renderRiff(options),
        { riffUrl, states: [desktopBytes.toString('base64')], bypass: true });
    assert.deepEqual(errors, []);
    assert.equal(on.state, bypassedState());
    const off = await page.evaluate((options) => window.renderRiff(options),
        { riffUrl, states: [bypassedState()], bypass: false });
    assert.deepEqual(errors, []);
    assert.equal(off.state, desktopBytes.toString('base64'));
    assert.deepEqual(played(off), desktopRender);
});

for (const [way, sdkState] of [['its parameters', false], ["the SDK's shape of a state", true]]) {
    test(`saves what the renderer saves for the values a host set through ${way}`, async () => {
        // Values the parameters hold a hair off what was set, and the tempo's.
        const values = { Fuzz: 6.5, Bias: 3.3, Gate: 3, GlassyCleans: 1, BPM_Host: 1, BPM: 97 };
        const state = await page.evaluate((options) => window.stateAfter(options), { values, sdkState });
        assert.deepEqual(errors, []);
        assert.deepEqual(Buffer.from(state, 'base64'), desktopState(`set-${sdkState}.state`, values));
    });
}

// Each would move the parameters off the desktop's settings if it were taken.
const other = () => desktopState('other.state', { Fuzz: 2, Tone: 9 });
const seed = (name) => fs.readFileSync(path.join(seeds, `${name}.state`)).toString('base64');
const damaged = [
    { name: 'a state cut off after 200 bytes', state: () => other().subarray(0, 200).toString('base64') },
    { name: 'the truncated seed', state: () => seed('truncated') },
    { name: 'the seed naming an attribute twice', state: () => seed('attribute-named-twice') },
    { name: 'text that is no base64', state: () => 'not a state!' },
];

for (const { name, state } of damaged) {
    test(`leaves its values and its sound alone when given ${name}`, async () => {
        const result = await page.evaluate((options) => window.renderRiff(options),
            { riffUrl, values: { Fuzz: 8, GlassyCleans: 1 }, states: [state()] });
        assert.deepEqual(errors, []);
        assert.equal(result.state, desktopBytes.toString('base64'));
        assert.deepEqual(played(result), desktopRender);
    });
}
