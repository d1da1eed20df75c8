// The module's audio node, on the page: the SDK's WamNode for the processor
// in GravelhoundProcessor.js, which it hands the chain's WebAssembly module
// compiled, since a worklet can fetch nothing itself.

import { WamNode } from './sdk/index.js';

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

    // The beats the processor has counted, for a view that steps on them.
    async getBeatCount() {
        const request = 'get/beatCount';
        const id = this._generateMessageId();
        return new Promise((resolve) => {
            this._pendingResponses[id] = resolve;
            this.port.postMessage({ id, request });
        });
    }
}
