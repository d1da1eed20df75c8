// The module in Chromium, loaded through the SDK's own host set-up, plays the
// demo riff offline bit for bit as the renderer plays it through the VST3
// module: at chosen settings, at every factory preset, and with a host's
// transport. It runs 128-frame render quanta where the renderer runs
// 512-frame blocks: with the knobs still, the block size must not matter.
// Its values are set before the first quantum, so they must settle the
// chain as the native clients settle it. And its beat clock follows the
// transport's tempo as the native chain follows a host's.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { openHost } from './browser.js';
import { readWav } from '../../tests/web/wav.mjs';

const env = process.env;
const work = path.join(env.GRAVELHOUND_WAM_WORK, 'renders');

const { server, browser, page, errors, riffUrl } = await openHost();

// The module's parameters and presets, as a page imports them.
const { parameters, presets } = await page.evaluate(() => window.tables());
const ids = parameters.map((p) => p.id);

// Each setting as a host gives it to the module (plain values by ID, and the
// transport's tempo or none) and as the renderer's manifest gives it to the
// VST3 module (the same values, the preset itself, the tempo).
const settings = [
    { name: 'the defaults', values: {} },
    { name: 'Fuzz 8', values: { Fuzz: 8 } },
    { name: 'Fuzz 11 with Glassy Cleans', values: { Fuzz: 11, GlassyCleans: 1 } },
    { name: 'Tone 2, Bass 9, Gate 3 and Bias 7', values: { Tone: 2, Bass: 9, Gate: 3, Bias: 7 } },
    // Values the framework's parameters hold a hair off what was set.
    { name: 'Fuzz 6.5 and Bias 3.3', values: { Fuzz: 6.5, Bias: 3.3 } },
    ...presets.map((p) => ({ name: `the preset ${p.name}`, values: p.values, preset: p.name })),
    // A hair below the tempo at which one more beat falls within the riff:
    // a tempo taken to whole beats per minute counts that beat.
    { name: 'BPM Auto Mode on, the host at 91.52 BPM', values: { BPM_Host: 1 }, tempo: 91.52 },
    { name: 'BPM Auto Mode off, the host at 91.52 BPM', values: {}, tempo: 91.52 },
    { name: 'BPM Auto Mode on, no transport', values: { BPM_Host: 1 } },
].map((setting, i) => ({ tempo: null, ...setting, output: `setting-${i}.wav` }));

before(async () => {
    fs.rmSync(work, { recursive: true, force: true });
    fs.mkdirSync(work, { recursive: true });

    // Every setting in one batch of the renderer's.
    const rows = settings.map((s) => [env.GRAVELHOUND_RIFF, s.output, s.preset ?? '', s.tempo ?? '',
        ...ids.map((id) => (s.preset || !(id in s.values) ? '' : String(s.values[id])))]);
    const manifest = path.join(work, 'jobs.csv');
    fs.writeFileSync(manifest, [['input', 'output', 'preset', 'tempo', ...ids], ...rows].map((r) => r.join(',')).join('\n') + '\n');
    execFileSync(env.GRAVELHOUND_RENDER, ['--manifest', manifest, '-o', work, '--jobs', '2'], { stdio: 'pipe' });
});

after(async () => {
    await browser.close();
    server.close();
});

// The index of the first sample whose bits differ, and how many do.
function differences(got, expected) {
    const a = new Uint32Array(got.buffer, got.byteOffset, got.length);
    const b = new Uint32Array(expected.buffer, expected.byteOffset, expected.length);
    let first = -1, count = Math.abs(a.length - b.length);
    for (let i = 0; i < Math.min(a.length, b.length); ++i) {
        if (a[i] !== b[i]) {
            if (first < 0) first = i;
            ++count;
        }
    }
    return { first, count };
}

for (const setting of settings) {
    test(`plays the riff as the renderer does at ${setting.name}`, async () => {
        const played = await page.evaluate((options) => window.renderRiff(options),
            { riffUrl, values: setting.values, tempo: setting.tempo });
        assert.deepEqual(errors, []);

        const bytes = Buffer.from(played.samples, 'base64');
        const samples = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
        const expected = readWav(path.join(work, setting.output));
        assert.equal(expected.channels.length, 1);
        assert.deepEqual(differences(samples, expected.channels[0]), { first: -1, count: 0 });

        // The clock counts over whole quanta, past the riff's end to the last one's.
        const frames = Math.ceil(samples.length / 128) * 128;
        const values = { BPM_Host: 0, BPM: 120, ...setting.values };
        const native = execFileSync(env.GRAVELHOUND_WAM_BEAT_COUNT,
            [expected.sampleRate, frames, values.BPM_Host, setting.tempo ?? 0, values.BPM].map(String));
        assert.equal(played.beats, Number(native));
    });
}

test('describes itself and its nine parameters as the project and the parameter table do', async () => {
    const { descriptor, info } = await page.evaluate(() => window.describe());
    assert.deepEqual(errors, []);
    assert.equal(descriptor.name, 'Gravelhound');
    assert.equal(descriptor.vendor, 'Pellworth');
    assert.equal(descriptor.version, env.GRAVELHOUND_VERSION);
    assert.deepEqual(Object.keys(info), ids);
    for (const p of parameters) {
        const { id, label, type, minValue, maxValue, defaultValue, discreteStep, units } = info[p.id];
        assert.deepEqual({ id, label, type, minValue, maxValue, defaultValue, discreteStep, units }, p);
    }
});
