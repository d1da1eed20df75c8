// What the chain costs in a browser's engine against what it costs natively,
// over the same audio: the benchmarks' noise (BenchSignal.h), in stereo blocks
// of 512 at 48 kHz, at the defaults and at Fuzz 11 with Glassy Cleans, as
// BM_ProcessBlockDefaults and BM_ProcessBlockFuzz11Glassy play it through the
// processor. The WebAssembly chain runs under node, warmed up first so that
// V8 has compiled it fully, and its time includes writing each block into the
// module's memory and reading it back, as an audio worklet does.
//
//   node bench/web_chain.mjs --wasm build-web/gravelhound-chain.wasm --native build/bench/gravelhound_bench

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs ({ options: {
    wasm: { type: 'string' }, native: { type: 'string' }, seconds: { type: 'string', default: '60' } } });

const { instantiateChainModule } = await import (path.join (path.dirname (path.resolve (options.wasm)),
                                                            'gravelhound-chain.mjs'));
const chains = await instantiateChainModule (fs.readFileSync (options.wasm));

const sampleRate = 48000, blockSize = 512, channels = 2, tempo = 120, repetitions = 5;
const blocks = Math.ceil (Number (options.seconds) * sampleRate / blockSize);

// benchSignal::nextBlock, channel after channel of each block.
function noise (count) {
    const f = Math.fround, samples = [new Float32Array (count * blockSize), new Float32Array (count * blockSize)];
    let state = 1;
    for (let b = 0; b < count; ++b)
        for (const channel of samples)
            for (let i = b * blockSize; i < (b + 1) * blockSize; ++i) {
                state = (Math.imul (state, 1664525) + 1013904223) >>> 0;
                channel[i] = f (f ((state >>> 8) / 16777216) - 0.5);
            }
    return samples;
}

function play (chain, signal, knobs) {
    const [left, right] = signal, [inLeft, inRight] = [chain.channel (0), chain.channel (1)];
    for (let start = 0; start < left.length; start += blockSize) {
        inLeft.set (left.subarray (start, start + blockSize));
        inRight.set (right.subarray (start, start + blockSize));
        chain.process (channels, blockSize, knobs, tempo);
        left.set (inLeft.subarray (0, blockSize), start);
        right.set (inRight.subarray (0, blockSize), start);
    }
}

// The web chain's nanoseconds per channel-sample: the fastest of the runs.
function webCost (knobs) {
    const chain = chains.createChain();
    chain.prepare (sampleRate, channels, knobs, tempo);
    play (chain, noise (Math.ceil (10 * sampleRate / blockSize)), knobs);

    let fastest = Infinity;
    for (let run = 0; run < repetitions; ++run) {
        const signal = noise (blocks);
        const start = process.hrtime.bigint();
        play (chain, signal, knobs);
        fastest = Math.min (fastest, Number (process.hrtime.bigint() - start));
    }
    chain.free();
    return fastest / (blocks * blockSize * channels);
}

// The native processor's, from Google Benchmark's median of as many runs.
function nativeCosts () {
    const out = path.join (fs.mkdtempSync (path.join (os.tmpdir(), 'web-chain-bench-')), 'native.json');
    execFileSync (options.native, ['--benchmark_filter=BM_ProcessBlock', `--benchmark_repetitions=${repetitions}`,
                                   '--benchmark_report_aggregates_only=true', `--benchmark_out=${out}`,
                                   '--benchmark_out_format=json'], { stdio: 'ignore' });
    const report = JSON.parse (fs.readFileSync (out, 'utf8'));
    fs.rmSync (path.dirname (out), { recursive: true });
    const costs = {};
    for (const run of report.benchmarks)
        if (run.aggregate_name === 'median')
            costs[run.run_name] = 1e9 / run.items_per_second;
    return costs;
}

const cases = [
    ['BM_ProcessBlockDefaults', { fuzz: 0, bias: 2.6, tone: 4.46, bass: 0, gate: 0, glassyCleans: 0 }],
    ['BM_ProcessBlockFuzz11Glassy', { fuzz: 11, bias: 2.6, tone: 4.46, bass: 0, gate: 0, glassyCleans: 1 }],
];

const native = nativeCosts();
console.log ('case                          web ns   native ns   web / native');
for (const [name, knobs] of cases) {
    const web = webCost (knobs);
    console.log (`${name.padEnd (28)} ${web.toFixed (2).padStart (7)}   ${native[name].toFixed (2).padStart (9)}`
                 + `   ${(web / native[name]).toFixed (2).padStart (12)}`);
}
console.log (`(per channel-sample; the module is ${fs.statSync (options.wasm).size} bytes)`);
