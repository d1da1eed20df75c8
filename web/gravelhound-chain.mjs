// Loads the chain's WebAssembly module (gravelhound-chain.wasm) and drives it
// as a format's processor drives the chain. It needs nothing but WebAssembly's
// own API, so that it runs where an audio worklet runs: an
// AudioWorkletGlobalScope has no fetch and no DOM, so the page hands the
// worklet the module's bytes, or the module compiled (a WebAssembly.Module
// can be posted to it), and the worklet instantiates it here.
//
//   const chains = await instantiateChainModule (bytes);
//   const chain = chains.createChain();
//   chain.prepare (sampleRate, 2, knobs, 120);
//   chain.channel (0).set (left); chain.channel (1).set (right);
//   chain.process (2, 128, knobs, 120);   // the channels now hold the output
//
// The same module keeps an instance's saved state (gravelhound-state.mjs):
//
//   const state = chains.createState();
//   state.restore (bytes);   // whether it adopted them
//   const saved = state.save();
//
// Knobs are the parameters' plain values, as the processor reads them:
// { fuzz, bias, tone, bass, gate, glassyCleans }, the switch on above 0.5.
// Nothing here allocates once a chain is made, so process() may run on the
// audio thread.

import { SavedState } from './gravelhound-state.mjs';

// What the module asks of its host: to be told when its memory grows (the
// chains' views are checked at every use instead), and a way out when it
// aborts, which it only does when it runs out of memory.
const imports = {
    env: { emscripten_notify_memory_growth () {} },
    wasi_snapshot_preview1: {
        proc_exit (code) { throw new WebAssembly.RuntimeError (`the chain's module stopped (${code})`); },
    },
};

export class ChainModule {
    constructor (instance) {
        this.exports = instance.exports;
        this.exports._initialize();
        // The most frames one process() call takes.
        this.blockCapacity = this.exports.gravelhound_chain_block_capacity();
    }

    // The tempo the beat clock counts at: the host's while the clock follows
    // it (BPM Auto Mode's raw value) and the host gives one, the BPM knob's
    // otherwise.
    beatTempo (followHost, hostTempo, knobTempo) {
        return this.exports.gravelhound_chain_beat_tempo (switchOn (followHost), hostTempo, knobTempo);
    }

    createChain () {
        const pointer = this.exports.gravelhound_chain_create();
        if (pointer === 0)
            throw new RangeError ("the chain's module has no memory left for another chain");
        return new Chain (this, pointer);
    }

    // An instance's parameters and saved state, every parameter at its default.
    createState () {
        const pointer = this.exports.gravelhound_state_create();
        if (pointer === 0)
            throw new RangeError ("the chain's module has no memory left for another state");
        return new SavedState (this.exports, pointer);
    }
}

// From the module's bytes (an ArrayBuffer or a typed array) or a compiled
// WebAssembly.Module.
export async function instantiateChainModule (source) {
    const result = await WebAssembly.instantiate (source, imports);
    return new ChainModule (result instanceof WebAssembly.Instance ? result : result.instance);
}

// From a compiled WebAssembly.Module, at once: for a worklet's constructor.
export function instantiateChainModuleSync (module) {
    return new ChainModule (new WebAssembly.Instance (module, imports));
}

const switchOn = (value) => (value > 0.5 ? 1 : 0);

export class Chain {
    constructor (module, pointer) {
        this.exports = module.exports;
        this.capacity = module.blockCapacity;
        this.pointer = pointer;
        this.views = [null, null];
    }

    // Off the audio thread, with no block running: the rate, the channel
    // count, and the values and tempo the warm-up runs with.
    prepare (sampleRate, numChannels, knobs, tempo) {
        this.exports.gravelhound_chain_prepare (this.pointer, sampleRate, numChannels, knobs.fuzz, knobs.bias,
                                                knobs.tone, knobs.bass, knobs.gate, switchOn (knobs.glassyCleans),
                                                tempo);
    }

    // For values that first arrive with the first block: the chain warmed up
    // again with them, in place, before that block.
    settleInPlace (knobs) {
        this.exports.gravelhound_chain_settle_in_place (this.pointer, knobs.fuzz, knobs.bias, knobs.tone, knobs.bass,
                                                        knobs.gate, switchOn (knobs.glassyCleans));
    }

    // After a restore: a second state warmed up with the restored values,
    // which the next process() takes over.
    settleAfterRestore (knobs) {
        this.exports.gravelhound_chain_settle_after_restore (this.pointer, knobs.fuzz, knobs.bias, knobs.tone,
                                                             knobs.bass, knobs.gate, switchOn (knobs.glassyCleans));
    }

    // After prepare(), the bytes of the state the warm-up left: what a
    // restore to the values it ran with settles, for another chain of the
    // same rate and layout to take over (offerSettledState).
    preparedState () {
        const size = this.exports.gravelhound_chain_state_size();
        return new Uint8Array (this.exports.memory.buffer, this.exports.gravelhound_chain_state (this.pointer), size)
            .slice();
    }

    // After a restore: a state another chain settled for the restored
    // values (its preparedState()), which the next process() takes over.
    offerSettledState (bytes) {
        const size = this.exports.gravelhound_chain_state_size();
        if (bytes.length !== size)
            throw new RangeError (`a settled state is ${size} bytes, not ${bytes.length}`);
        new Uint8Array (this.exports.memory.buffer, this.exports.gravelhound_chain_offer_room (this.pointer), size)
            .set (bytes);
        this.exports.gravelhound_chain_offer_settled_state (this.pointer);
    }

    takeSettledState () {
        this.exports.gravelhound_chain_take_settled_state (this.pointer);
    }

    // Channel 0 or 1 of the block, in the module's memory: the input before
    // process(), the output after. Made again only when the memory has grown.
    channel (c) {
        const memory = this.exports.memory.buffer;
        let view = this.views[c];
        if (view === null || view.buffer !== memory) {
            view = new Float32Array (memory, this.exports.gravelhound_chain_channel (this.pointer, c), this.capacity);
            this.views[c] = view;
        }
        return view;
    }

    // The first numFrames of the channels, in place, as the processor plays a
    // block: a state settled after a restore is taken over first.
    process (numChannels, numFrames, knobs, tempo) {
        this.exports.gravelhound_chain_take_settled_state (this.pointer);
        this.exports.gravelhound_chain_process (this.pointer, numChannels, numFrames, knobs.fuzz, knobs.bias,
                                                knobs.tone, knobs.bass, knobs.gate, switchOn (knobs.glassyCleans),
                                                tempo);
    }

    // Beats counted since the chain was made, for the editor's pictures.
    get beatCounter () {
        return this.exports.gravelhound_chain_beat_counter (this.pointer);
    }

    free () {
        this.exports.gravelhound_chain_free (this.pointer);
        this.pointer = 0;
        this.views = [null, null];
    }
}
