// The module in real time: Chromium's fake microphone through an instance at
// the preset Full Gravel (Glassy Cleans on: the most the chain does) to its
// fake audio output, for 20 s. It fails on a fault alone: a processor that
// stopped while the context played on, a sample that is no number, or nothing
// heard at all. How long each
// quantum's process() took is measured in the worklet and written to the
// report (GRAVELHOUND_WAM_REPORT), never held to a limit: the machine may be
// busy.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launch, open, serve } from './browser.js';

const env = process.env;
const seconds = 20;

let server, origin, browser, page, errors;

before(async () => {
    ({ server, origin } = await serve({
        '/wam/': env.GRAVELHOUND_WAM,
        '/test/': path.dirname(fileURLToPath(import.meta.url)),
    }));
    browser = await launch();
    ({ page, errors } = await open(browser, `${origin}/test/host.html`));
});

after(async () => {
    await browser?.close();
    server?.close();
});

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
const microseconds = (ms, digits = 0) => `${(ms * 1000).toFixed(digits)} µs`;

test(`plays the microphone through the preset Full Gravel in real time for ${seconds} s`, async () => {
    const { presets } = await page.evaluate(() => window.tables());
    const { values } = presets.find((p) => p.name === 'Full Gravel');
    const live = await page.evaluate((options) => window.playLive(options), { seconds, values });
    assert.deepEqual(errors, []);

    const sorted = live.times.filter((t) => t !== null && !Number.isNaN(t)).sort((a, b) => a - b);
    const budget = live.quantumMilliseconds;
    const over = sorted.filter((t) => t > budget).length;
    const mean = sorted.reduce((sum, t) => sum + t, 0) / sorted.length;
    const report = [
        `Gravelhound as a Web Audio Module, in real time in ${await browser.version()}`,
        `on ${os.availableParallelism()} cores (${os.cpus()[0]?.model ?? 'unknown'}): ${live.quanta} render quanta`,
        `of 128 frames at 48 kHz in ${live.played.toFixed(2)} s, the preset Full Gravel, Chromium's fake`,
        'microphone in and fake audio device out.',
        '',
        `How long a quantum's process() took (the SDK's processor and the chain, over the`,
        `microphone's one channel), against the quantum's ${microseconds(budget)}, measured in the worklet`,
        `by a worker's clock that steps by ${microseconds(live.clockStep)} (read at random moments within its`,
        'steps, it still measures the mean truly):',
        `  mean ${microseconds(mean, 1)}, median ${microseconds(percentile(sorted, 0.5))}, 90th percentile ${microseconds(percentile(sorted, 0.9))},`,
        `  99th percentile ${microseconds(percentile(sorted, 0.99))}, 99.9th percentile ${microseconds(percentile(sorted, 0.999))},`,
        `  longest ${microseconds(sorted[sorted.length - 1])}; ${over} of ${sorted.length} longer than the quantum.`,
        `${live.quanta - sorted.length} quanta ran while the clock's worker was off its core, and are left out.`,
        `The device let ${live.skipped} quanta pass without asking for them.`,
        '',
    ].join('\n');
    fs.writeFileSync(env.GRAVELHOUND_WAM_REPORT, report);
    console.log(report);

    // Quanta ran as long as the context played. On a busy machine Chromium's
    // fake device lets some pass without asking for them (23 of 7,500 in one
    // run on two busy cores, while every quantum timed took microseconds):
    // that is the machine's doing, and the report tells it. A processor that
    // stopped would have left the context playing without it for seconds.
    assert.ok(live.played > 0, 'the context never played');
    const behind = (live.contextFrame - (live.lastFrame + 128)) / 48000;
    assert.ok(behind < 0.5, `the last quantum ran ${behind.toFixed(2)} s before the context stopped`);
    assert.equal(live.notNumbers, 0, 'samples that are no number');
    // The microphone was heard, and so was the fuzz.
    assert.ok(live.loudestIn > 0 && live.loudestOut > 0, `input ${live.loudestIn}, output ${live.loudestOut}`);
});
