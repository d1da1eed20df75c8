// The page, unpacked from the site's zip and served as any static server
// serves it (no cross-origin isolation), in Chromium: "Download" gives the
// very bytes the offline renderer writes, for the demo riff and for
// recordings picked or dropped (stereo and mono, at other rates and sample
// sizes), at the factory presets; a recording it cannot play is refused with
// a reason; the riff and the microphone play through it live; and once
// loaded it works with no network. Its screenshot goes to
// build/page/work/page.png.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launch, open } from '../../wam/tests/browser.js';
import { serve } from '../serve.mjs';
import { writeWav } from '../../tests/web/wav.mjs';

const env = process.env;
const work = env.GRAVELHOUND_PAGE_WORK;
const site = path.join(work, 'site');
const downloads = path.join(work, 'downloads');
const render = (...args) => execFileSync(env.GRAVELHOUND_RENDER, args, { stdio: 'pipe' });

let server, browser, page, errors, downloadEvents;

// A second of a chord, decaying, in each channel a little apart, at full
// scale at its loudest: enough to tell a reader's scale off by one step.
function chord(sampleRate, channelCount, seconds = 1) {
    const frames = Math.round(sampleRate * seconds);
    return Array.from({ length: channelCount }, (_, c) => Float64Array.from({ length: frames }, (_, i) => {
        const t = i / sampleRate;
        const x = Math.exp(-3 * t) * (Math.sin(2 * Math.PI * 110 * (1 + c / 100) * t)
            + 0.5 * Math.sin(2 * Math.PI * 164.8 * t) + 0.3 * Math.sin(2 * Math.PI * 220 * t));
        return Math.max(-1, Math.min(1, x / 1.5 * (i < 64 ? 2 : 1)));
    }));
}

function fixture(name, options) {
    const file = path.join(work, name);
    writeWav(file, options);
    return file;
}

before(async () => {
    fs.rmSync(work, { recursive: true, force: true });
    fs.mkdirSync(site, { recursive: true });
    fs.mkdirSync(downloads);
    execFileSync('cmake', ['-E', 'tar', 'xf', env.GRAVELHOUND_WEB_ZIP], { cwd: site });
    ({ server } = await serve({ '/': site }));
    const origin = `http://127.0.0.1:${server.address().port}`;
    browser = await launch();

    // Downloads land in a folder of the test's, which says when each is done.
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    downloadEvents = session;

    ({ page, errors } = await open(browser, `${origin}/`));
    await page.setViewport({ width: 1040, height: 900 });
    await page.waitForSelector('body[data-ready]');
    // The page as it opens, for the README (docs/web-page.png is one).
    await page.screenshot({ path: path.join(work, 'page.png'), fullPage: true });
});

after(async () => {
    await browser?.close();
    server?.close();
});

// The bytes of the file the page's Download saves.
async function download() {
    const done = new Promise((resolve, reject) => {
        let name;
        downloadEvents.on('Browser.downloadWillBegin', (event) => { name = event.suggestedFilename; });
        downloadEvents.on('Browser.downloadProgress', function progress(event) {
            if (event.state === 'inProgress') return;
            downloadEvents.off('Browser.downloadProgress', progress);
            if (event.state === 'completed') resolve(name);
            else reject(new Error(`the download was ${event.state}`));
        });
    });
    await page.click('#download');
    const name = await done;
    const file = path.join(downloads, name);
    const bytes = fs.readFileSync(file);
    fs.rmSync(file);
    return { name, bytes };
}

const status = () => page.$eval('#status', (p) => ({ text: p.textContent, trouble: p.classList.contains('trouble') }));

async function choosePreset(name) {
    await page.select('#preset', name);
    await page.waitForFunction((n) => document.getElementById('status').textContent.startsWith(n), {}, name);
}

async function pick(file) {
    const input = await page.$('#pick');
    await input.uploadFile(file);
    await page.waitForFunction((n) => document.getElementById('status').textContent.startsWith(n),
        {}, path.basename(file));
}

// A file dropped on the page as a desktop drops it.
async function drop(file) {
    const bytes = fs.readFileSync(file).toString('base64');
    await page.evaluate((name, base64) => {
        const data = new DataTransfer();
        data.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, path.basename(file), bytes);
    await page.waitForFunction((n) => document.getElementById('status').textContent.includes(n),
        {}, path.basename(file));
}

test('the zip holds the site, with the module at wam/index.js beside its descriptor', () => {
    for (const file of ['index.html', 'wam/index.js', 'wam/descriptor.json', 'dry-riff.wav', 'offline.js'])
        assert.ok(fs.existsSync(path.join(site, file)), file);
    const files = JSON.parse(fs.readFileSync(path.join(site, 'site-files.json'), 'utf8'));
    for (const file of files.filter((f) => f !== './'))
        assert.ok(fs.existsSync(path.join(site, file)), `site-files.json names ${file}`);
});

test('downloads the demo riff at the defaults as the renderer renders it', async () => {
    const expected = path.join(work, 'riff.wav');
    render(env.GRAVELHOUND_RIFF, expected);
    const { name, bytes } = await download();
    assert.deepEqual(errors, []);
    assert.equal(name, 'dry-riff (Gravelhound).wav');
    assert.ok(bytes.equals(fs.readFileSync(expected)));
});

const recordings = [
    { how: 'picked', file: 'stereo-44k-24bit.wav', sampleRate: 44100, bits: 24, channels: 2, preset: 'Glass Lead', put: pick },
    { how: 'dropped', file: 'mono-22k-16bit.wav', sampleRate: 22050, bits: 16, channels: 1, preset: 'Gated Sputter', put: drop },
];

for (const { how, file, sampleRate, bits, channels, preset, put } of recordings) {
    test(`downloads a recording ${how} (${file}) at the preset ${preset} as the renderer renders it`, async () => {
        const input = fixture(file, { sampleRate, bits, channels: chord(sampleRate, channels) });
        const expected = path.join(work, `expected-${file}`);
        render('--preset', preset, input, expected);

        await put(input);
        await choosePreset(preset);
        const { name, bytes } = await download();
        assert.deepEqual(errors, []);
        assert.equal(name, `${path.basename(file, '.wav')} (Gravelhound).wav`);
        assert.ok(bytes.equals(fs.readFileSync(expected)));
    });
}

test('refuses a recording of three channels, saying why, and keeps the one it had', async () => {
    const earlier = await status();
    const input = fixture('three-channels.wav', { sampleRate: 48000, bits: 16, channels: chord(48000, 3, 0.1) });
    assert.throws(() => render(input, path.join(work, 'refused.wav')));
    await drop(input);
    const { text, trouble } = await status();
    assert.ok(trouble);
    assert.match(text, /three-channels\.wav.*(3|three) channels/);
    assert.equal(await page.$eval('#recording-name', (s) => s.textContent), 'mono-22k-16bit.wav');
    assert.notEqual(text, earlier.text);
    assert.deepEqual(errors, []);
});

for (const source of ['riff', 'microphone']) {
    test(`plays the ${source} live through the module, the input's level shown`, async () => {
        await page.click(`input[name=source][value=${source}]`);
        await page.click('#play');
        await page.waitForFunction(() => document.getElementById('level').value > 0.01, { timeout: 10000 });
        assert.equal(await page.$eval('#play', (b) => b.textContent), 'Stop');
        assert.equal(await page.$eval('#microphone-hint', (p) => p.hidden), source !== 'microphone');
        await page.click('#play');
        assert.equal(await page.$eval('#play', (b) => b.textContent), 'Play');
        await page.click('input[name=source][value=riff]');
        assert.deepEqual(errors, []);
    });
}

test('loads and downloads with no network once it has been opened', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.setOfflineMode(true);
    try {
        await page.reload();
        await page.waitForSelector('body[data-ready]');
        await choosePreset('Clean Boost');
        const expected = path.join(work, 'riff-clean-boost.wav');
        render('--preset', 'Clean Boost', env.GRAVELHOUND_RIFF, expected);
        const { bytes } = await download();
        assert.ok(bytes.equals(fs.readFileSync(expected)));
        assert.deepEqual(errors, []);
    } finally {
        await page.setOfflineMode(false);
    }
});
