// A by-hand campaign for the page's reading of recordings: damaged copies of
// the seeds (the WAV and AIFF files web_recordings_read_as_the_renderer
// writes) are read by the page's reader and rendered bypassed by the offline
// renderer, which writes the samples as it read them, and the two must agree.
// Wherever the renderer writes a file, the page must give those bytes, or
// refuse it only where the renderer read nothing at all; wherever it refuses,
// the page must refuse too; and the reader must end every file with a
// recording or an Error.
//
//   node recordings_against_renderer.mjs --renderer gravelhound-render --seeds DIR --work DIR
//        [--rounds N] [--batch N] [--jobs N] [--seed S]
//
// Each round damages --batch copies (flipped bytes, a chunk's stated size
// changed, cuts, chunks repeated or dropped, a field set to an edge), renders
// them in one batch of the renderer's and prints what it found; a
// disagreement is kept in --work/found/ with a line saying which.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { floatWav } from '../page/FloatWav.js';
import { readRecording, UnknownFormat } from '../page/RecordingFile.js';

const { values: options } = parseArgs({ options: {
    renderer: { type: 'string' }, seeds: { type: 'string' }, work: { type: 'string' },
    rounds: { type: 'string', default: '10' }, batch: { type: 'string', default: '200' },
    jobs: { type: 'string', default: '2' }, seed: { type: 'string', default: '1' } } });

// A small, seeded generator, so that a round can be run again.
let state = BigInt(options.seed) | 1n;
const random = () => {
    state ^= state << 13n; state &= (1n << 64n) - 1n;
    state ^= state >> 7n;
    state ^= state << 17n; state &= (1n << 64n) - 1n;
    return Number(state >> 11n) / 2 ** 53;
};
const below = (n) => Math.floor(random() * n);

const seeds = fs.readdirSync(options.seeds)
    .filter((name) => /\.(wav|aiff?|aifc)$/.test(name) && !name.includes(' '))
    .map((name) => fs.readFileSync(path.join(options.seeds, name)));

// Where the chunks of a RIFF or FORM file start, by their headers.
function chunkStarts(bytes) {
    const big = String.fromCharCode(...bytes.subarray(0, 4)) === 'FORM';
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const starts = [];
    for (let at = 12; at + 8 <= bytes.length && starts.length < 64;) {
        starts.push(at);
        const size = view.getUint32(at + 4, !big);
        at += 8 + size + (size & 1);
    }
    return { starts, big, view };
}

const edges = [0, 1, 2, 3, 0x7f, 0x80, 0xff, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffff8];

function damage(original) {
    let bytes = Uint8Array.from(original);
    for (let steps = 1 + below(3); steps > 0; --steps) {
        const { starts, big, view } = chunkStarts(bytes);
        const chunk = starts.length ? starts[below(starts.length)] : 12;
        switch (below(7)) {
        case 0: // flipped bytes anywhere
            for (let n = 1 + below(4); n > 0; --n) bytes[below(bytes.length)] ^= 1 << below(8);
            break;
        case 1: // a chunk's stated size
            if (chunk + 8 <= bytes.length) view.setUint32(chunk + 4, random() < 0.5 ? edges[below(edges.length)]
                : Math.max(0, view.getUint32(chunk + 4, !big) + below(17) - 8), !big);
            break;
        case 2: // a field of a chunk's header set to an edge
            if (chunk + 28 <= bytes.length) {
                const at = chunk + 8 + 2 * below(10);
                if (random() < 0.5) view.setUint16(at, edges[below(edges.length)] & 0xffff, !big);
                else view.setUint32(at, edges[below(edges.length)], !big);
            }
            break;
        case 3: // cut
            bytes = bytes.subarray(0, below(bytes.length + 1));
            break;
        case 4: { // a chunk repeated
            const end = Math.min(bytes.length, starts[starts.indexOf(chunk) + 1] ?? bytes.length);
            bytes = Uint8Array.from([...bytes.subarray(0, end), ...bytes.subarray(chunk, end), ...bytes.subarray(end)]);
            break;
        }
        case 5: { // a chunk dropped
            const next = starts[starts.indexOf(chunk) + 1];
            if (next) bytes = Uint8Array.from([...bytes.subarray(0, chunk), ...bytes.subarray(next)]);
            break;
        }
        default: // the form's stated size
            if (bytes.length >= 8) view.setUint32(4, edges[below(edges.length)], !big);
        }
        if (bytes.length < 12) break;
    }
    return Uint8Array.from(bytes);
}

const work = options.work;
const found = path.join(work, 'found');
fs.mkdirSync(found, { recursive: true });
const tally = { agreed: 0, bothRefused: 0, pageRefusedEmpty: 0, unknown: 0, disagreed: 0 };

for (let round = 0; round < Number(options.rounds); ++round) {
    const folder = path.join(work, 'round');
    const out = path.join(work, 'out');
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(out, { recursive: true, force: true });
    fs.mkdirSync(folder);
    fs.mkdirSync(out);
    const names = [];
    for (let i = 0; i < Number(options.batch); ++i) {
        const seed = seeds[below(seeds.length)];
        const name = `m${i}.${String.fromCharCode(...seed.subarray(0, 4)) === 'FORM' ? 'aiff' : 'wav'}`;
        fs.writeFileSync(path.join(folder, name), damage(seed));
        names.push(name);
    }
    const manifest = path.join(work, 'jobs.csv');
    fs.writeFileSync(manifest, ['input,output,Bypass',
        ...names.map((n) => `${path.join(folder, n)},${n.replace(/\.aiff$/, '.wav')},on`)].join('\n') + '\n');
    try {
        execFileSync(options.renderer, ['--manifest', manifest, '--keep-going', '--jobs', options.jobs, '-o', out],
            { stdio: 'pipe' });
    } catch {
        // Refused files are the point; what was written is looked at below.
    }
    for (const name of names) {
        const bytes = fs.readFileSync(path.join(folder, name));
        const renderedFile = path.join(out, name.replace(/\.aiff$/, '.wav'));
        const rendered = fs.existsSync(renderedFile) ? fs.readFileSync(renderedFile) : null;
        let read = null, why = '';
        try {
            read = readRecording(bytes, name);
        } catch (error) {
            if (!(error instanceof Error)) why = `threw ${String(error)}`;
            else if (error instanceof UnknownFormat) { ++tally.unknown; continue; }
        }
        let verdict;
        if (why) verdict = why;
        else if (rendered && read) verdict = Buffer.from(floatWav(read.sampleRate, read.channels)).equals(rendered)
            ? null : 'read other samples than the renderer';
        else if (rendered && !read) {
            const frames = (rendered.length - 104);
            if (frames === 0) { ++tally.pageRefusedEmpty; continue; }
            verdict = 'refused what the renderer read';
        } else if (!rendered && read) verdict = 'read what the renderer refused';
        else { ++tally.bothRefused; continue; }
        if (verdict === null) { ++tally.agreed; continue; }
        ++tally.disagreed;
        const kept = path.join(found, `r${round}-${name}`);
        fs.copyFileSync(path.join(folder, name), kept);
        console.log(`${kept}: ${verdict}`);
    }
    console.log(`round ${round + 1}:`, JSON.stringify(tally));
}
