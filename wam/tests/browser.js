// What the module's tests share: a static server on the loopback address for
// the built module, the test pages and their data, and Debian's Chromium,
// headless, driven through puppeteer-core.
//
// The build installs the pinned packages beside the built module
// (GRAVELHOUND_WAM_NODE_MODULES); the tests are run from the source tree.

import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve as serveFolders } from '../../page/serve.mjs';

const require = createRequire(path.join(process.env.GRAVELHOUND_WAM_NODE_MODULES, '/'));
const puppeteer = require('puppeteer-core');

// The tests' pages, cross-origin isolated as a host page must be for the
// SDK to pass events through shared memory.
export const serve = (folders) => serveFolders(folders, { isolated: true });

// Headless, with the fake microphone a real-time test plays through and no
// gesture needed before audio starts. The sandbox needs user namespaces that
// a root session in a container does not have.
export async function launch() {
    return puppeteer.launch({
        executablePath: process.env.GRAVELHOUND_CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        args: [
            '--no-sandbox',
            '--use-fake-device-for-media-stream',
            '--use-fake-ui-for-media-stream',
            '--autoplay-policy=no-user-gesture-required',
        ],
    });
}

// A page of the browser at url, whose errors and console lines fail or
// show in the test's output.
export async function open(browser, url) {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (line) => {
        if (line.type() === 'error') errors.push(line.text());
    });
    await page.goto(url);
    return { page, errors };
}

// The tests' host page (host.html) in a new browser, served beside the module
// and the riff, which the page fetches at riffUrl.
export async function openHost() {
    const env = process.env;
    const { server, origin } = await serve({
        '/wam/': env.GRAVELHOUND_WAM,
        '/test/': path.dirname(fileURLToPath(import.meta.url)),
        '/riff/': path.dirname(env.GRAVELHOUND_RIFF),
    });
    const browser = await launch();
    const { page, errors } = await open(browser, `${origin}/test/host.html`);
    return { server, browser, page, errors, riffUrl: `/riff/${path.basename(env.GRAVELHOUND_RIFF)}` };
}
