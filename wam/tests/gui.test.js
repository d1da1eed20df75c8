// The module's editor in Chromium, opened through the SDK's createGui and
// attached to a page: read from screenshots of the element, it is the native
// window's 960 x 540, shows frame 0 first, steps a frame on each beat the
// worklet counts and on its own with both tempo switches off, and its Fuzz
// pointer follows the parameter, moved by the host or dragged.
// The screenshot goes to build/wam/gui.png.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

import { launch, open, serve } from './browser.js';

const env = process.env;
const { server, origin } = await serve({
    '/wam/': env.GRAVELHOUND_WAM,
    '/test/': path.dirname(fileURLToPath(import.meta.url)),
});
const browser = await launch();
const { page, errors } = await open(browser, `${origin}/test/gui.html`);
await page.setViewport({ width: 1280, height: 720 });

// One of the page's functions (gui.js), with its argument.
const call = (name, argument) => page.evaluate((n, a) => window[n](a), name, argument);

after(async () => {
    await browser.close();
    server.close();
});

// Left of the knob and of the controls: picture alone.
const region = { x: 0, y: 0, width: 360, height: 540 };
// The knob sits at (380, 170), 200 x 200; its pointer runs 64 px from the
// centre (480, 270). Points most of the way along it, at the bottom of the
// travel (7 o'clock), its middle (12 o'clock) and its top (5 o'clock).
const along = (x, y) => [Math.round(480 + 0.85 * (x - 100)), Math.round(270 + 0.85 * (y - 100))];
const pointerAt = { lowest: along(62.38, 151.78), middle: along(100, 36), highest: along(137.62, 151.78) };
const pointerColour = [0x89, 0x23, 0x23];

async function screenshot(save) {
    const element = await page.$('gravelhound-editor');
    const png = await element.screenshot({ encoding: 'base64' });
    if (save) fs.writeFileSync(save, Buffer.from(png, 'base64'));
    const points = Object.values(pointerAt);
    const shot = await call('readScreenshot', { png, region, points });
    const frame = shot.distances.indexOf(Math.min(...shot.distances));
    const pointer = Object.fromEntries(Object.keys(pointerAt).map((name, i) => [name,
        shot.colours[i].every((c, j) => Math.abs(c - pointerColour[j]) <= 8)]));
    return { ...shot, frame, pointer };
}

// A tick or two of the editor's 16 ms timer, for it to ask the node again.
const ticks = () => sleep(100);

// The beats counted when the editor opened, where its count starts.
let beatsAtOpen;

test('the editor opens at 960 x 540 on frame 0, its pointer where Fuzz is', async () => {
    // Beat-locked with no beats counted: the picture stands still.
    beatsAtOpen = await call('openEditor', { BPMMode: 1, BPM: 0 });
    await page.waitForFunction(() => document.querySelector('gravelhound-editor'));
    await ticks();
    const shot = await screenshot();
    assert.deepEqual([shot.width, shot.height], [960, 540]);
    assert.equal(shot.frame, 0);
    // The nearest frame is the one shown, far closer than any other.
    assert.ok(shot.distances[0] < 2, `frame 0 is ${shot.distances[0]} away`);
    assert.ok(shot.distances.every((d, i) => i === 0 || d > 4 * shot.distances[0] + 1), String(shot.distances));
    assert.deepEqual(shot.pointer, { lowest: true, middle: false, highest: false });
    assert.deepEqual(errors, []);
});

test('the pointer follows Fuzz when the host moves it', async () => {
    await call('setValues', { Fuzz: 11 });
    await ticks();
    assert.deepEqual((await screenshot()).pointer, { lowest: false, middle: false, highest: true });
    await call('setValues', { Fuzz: 5.5 });
    await ticks();
    assert.deepEqual((await screenshot()).pointer, { lowest: false, middle: true, highest: false });
});

test('dragging the knob sets Fuzz: up raises it, by the full range over 250 px, and it stops at the ends', async () => {
    const fuzz = async () => (await call('values')).Fuzz.value;
    const drag = async (from, by) => {
        await page.mouse.move(480, from);
        await page.mouse.down();
        await page.mouse.move(480, from + by, { steps: 5 });
        await page.mouse.up();
        await ticks();
    };
    await call('setValues', { Fuzz: 0 });
    await ticks();
    await drag(300, -125);
    assert.ok(Math.abs((await fuzz()) - 5.5) < 1e-6, String(await fuzz()));
    assert.deepEqual((await screenshot()).pointer, { lowest: false, middle: true, highest: false });
    await drag(360, -1000);
    assert.equal(await fuzz(), 11);
    await drag(180, 1000);
    assert.equal(await fuzz(), 0);
    // A double-click returns it to its default.
    await call('setValues', { Fuzz: 7 });
    await page.mouse.click(480, 270, { clickCount: 2 });
    await ticks();
    assert.equal(await fuzz(), 0);
    assert.deepEqual(errors, []);
});

test('beat-locked, the picture steps once on each beat; with both switches off, on its own', async () => {
    // 120 BPM for a little over two seconds: a beat every 500 ms, some 30
    // ticks apart, so that each makes its own step. Then the clock stops.
    await call('setValues', { BPMMode: 1, BPM: 120, Fuzz: 11 });
    await sleep(2200);
    await call('setValues', { BPM: 0 });
    await ticks();
    const beats = (await call('beatCount')) - beatsAtOpen;
    assert.ok(beats >= 3, `${beats} beats`);
    const shot = await screenshot(path.join(path.dirname(env.GRAVELHOUND_WAM_WORK), 'gui.png'));
    assert.equal(shot.frame, beats % 12);
    await sleep(300);
    assert.equal((await screenshot()).frame, beats % 12);

    // A step every sixth tick, some 96 ms.
    await call('setValues', { BPMMode: 0 });
    await sleep(400);
    assert.notEqual((await screenshot()).frame, beats % 12);
    assert.deepEqual(errors, []);
});
