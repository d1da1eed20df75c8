// The module's audio node, on the page: the SDK's WamNode for the processor
// in GravelhoundProcessor.js, which it hands the chain's WebAssembly module
// compiled, since a worklet can fetch nothing itself.

import { WamNode } from './sdk/index.js';
import { instantiateChainModule } from './gravelhound-chain.mjs';

const processorUrl = new URL('./GravelhoundProcessor.js', import.meta.url).href;
const chainUrl = new URL('./gravelhound-chain.wasm', import.meta.url).href;

// Compiled once for the page, whatever the number of instances.
let chainModule;
const compiledChain = () => {
    chainModule ??= fetch(chainUrl)
        .then((response) => {
            if (!response.ok) throw new Error(`cannot load ${chainUrl}: ${response.status}`);
            return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes));
    return chainModule;
};

// The page's own chain, which settles every instance's restores: a worklet
// has only its audio thread, where a warm-up would hold up the quanta.
let settlingChain;
const pageChain = () => {
    settlingChain ??= compiledChain().then((module) => instantiateChainModule(module))
        .then((chains) => chains.createChain());
    return settlingChain;
};

export default class GravelhoundNode extends WamNode {
    // The SDK's parts of the processor, then the processor itself, in the
    // context's worklet. A worklet loads a module once, however often asked.
    static async addModules(audioContext, moduleId) {
        await super.addModules(audioContext, moduleId);
        await audioContext.audioWorklet.addModule(processorUrl);
    }

    // A node for the module, its processor initialised: an input and an
    // output of one or two channels (more are mixed down to two), as the
    // chain plays mono and stereo.
    static async create(module) {
        const [, chain] = await Promise.all([this.addModules(module.audioContext, module.moduleId), compiledChain()]);
        const node = new this(module, {
            numberOfInputs: 1,
            numberOfOutputs: 1,
            channelCount: 2,
            channelCountMode: 'clamped-max',
            processorOptions: { chainModule: chain },
        });
        await node._initialize();
        return node;
    }

    // A state as getState gives it (or the SDK's own shape of one). The
    // processor restores it and names the values it now holds; the page's
    // chain is prepared with them, as the processor's chain would settle
    // after a restore, and the processor's chain takes that state over at
    // its next quantum, unless another restore came since. Done once the
    // processor has it, so that audio rendered after this starts settled.
    async setState(state) {
        const adopted = await this._request('set/state', { state });
        if (!adopted) return;
        const chain = await pageChain();
        chain.prepare(this.context.sampleRate, 2, adopted.knobs, 0);
        await this._request('set/settledState', { settled: chain.preparedState(), restore: adopted.restore });
    }

    // The beats the processor has counted, for a view that steps on them.
    async getBeatCount() {
        return this._request('get/beatCount');
    }

    // The client's bypass, as the other formats have it: while on, the
    // input passes as it is and the beat clock stands still. A state
    // restored may turn it on; saved states keep it.
    async getBypass() {
        return this._request('get/bypass');
    }

    async setBypass(on) {
        return this._request('set/bypass', { on: Boolean(on) });
    }

    _request(request, content) {
        const id = this._generateMessageId();
        return new Promise((resolve) => {
            this._pendingResponses[id] = resolve;
            this.port.postMessage({ id, request, content });
        });
    }
}
