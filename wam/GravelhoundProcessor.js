// The module's processor, in the audio worklet: the SDK's WamProcessor around
// the chain built as WebAssembly (gravelhound-chain.mjs loads it). Each render
// quantum reads the parameters once and runs the chain over the whole
// quantum, as the other formats read them once per block, with no smoothing
// in between.
//
// Its parameters live in the module's saved state (gravelhound-state.mjs),
// which every change from the host passes through, so that the module's state
// is the desktop formats': getState() gives, in standard base64, the bytes
// the renderer's --state-out writes for the current values, and setState()
// takes them, or any state the VST3 module takes, back.

import descriptor from './descriptor.json' with { type: 'json' };
import { instantiateChainModuleSync } from './gravelhound-chain.mjs';
import { parameters } from './parameters.js';

const moduleScope = globalThis.webAudioModules.getModuleScope(descriptor.identifier);
const { WamProcessor, WamParameter, WamParameterInfo } = moduleScope;

// One instance of the chain's module for all the processors of a worklet:
// every node hands over the same module, each its own copy of it.
let chainModule;
const chainModuleFor = (module) => {
    chainModule ??= instantiateChainModuleSync(module);
    return chainModule;
};

// Each parameter's place in the saved state: the parameter table's order,
// which parameters.js keeps.
const parameterIndex = new Map(parameters.map((p, index) => [p.id, index]));

const knobIds = { fuzz: 'Fuzz', bias: 'Bias', tone: 'Tone', bass: 'Bass', gate: 'Gate',
    glassyCleans: 'GlassyCleans', followHost: 'BPM_Host', bpm: 'BPM' };

class GravelhoundProcessor extends WamProcessor {
    constructor(options) {
        super(options);
        this._chainModule = chainModuleFor(options.processorOptions.chainModule);
        this._chain = this._chainModule.createChain();
        this._state = this._chainModule.createState();
        // The parameters' values a block runs with, read at its start.
        this._knobs = Object.fromEntries(Object.keys(knobIds).map((name) => [name, 0]));
        this._preparedKnobs = { ...this._knobs };
        // The host's tempo, from its transport: 0 until it gives one.
        this._hostTempo = 0;
        this._firstQuantum = true;
        // Restores so far: a state the page settled for an earlier one
        // than the last is of no use.
        this._restores = 0;
    }

    _generateWamParameterInfo() {
        return Object.fromEntries(parameters.map((p) => [p.id, new WamParameterInfo(p.id, p)]));
    }

    // The parameters start at their defaults, as the saved state holds them,
    // and the chain is prepared with them for two channels, so that a mono
    // input turning stereo finds its second channel settled too. The
    // SDK's interpolators are not made: a value holds from the quantum it
    // arrives in.
    _initialize() {
        this._parameterInfo = this._generateWamParameterInfo();
        this._parameterState = {};
        this._parameterInterpolators = {};
        for (const [id, info] of Object.entries(this._parameterInfo))
            this._parameterState[id] = new WamParameter(info);
        this._showSavedValues();
        Object.assign(this._preparedKnobs, this._knobs);
        this._chain.prepare(globalThis.sampleRate, 2, this._knobs, this._tempo());
    }

    // A host's value, plain or normalised, handed to the saved state's
    // parameter as the VST3 client hands it on, so that the parameter holds
    // it as the framework's would (Tone set to 6.5 is held as 6.49999952);
    // the WAM parameter then shows what the state holds.
    _setParameterValue({ id, value, normalized }) {
        const index = parameterIndex.get(id);
        if (index === undefined) return;
        if (normalized) this._state.setNormalised(index, Number(value));
        else this._state.set(index, Number(value));
        this._parameterState[id].value = this._state.value(index);
    }

    // The parameters, and the knobs, at the values the saved state holds.
    _showSavedValues() {
        for (const [id, index] of parameterIndex) this._parameterState[id].value = this._state.value(index);
        this._readKnobs();
    }

    _getState() {
        return this._state.save().toBase64();
    }

    // A state in base64, as _getState() gives it, or the SDK's own (its
    // parameters' values), which sets them as a host would. A state that is
    // no base64, or that the VST3 module would refuse, changes nothing (but
    // for the bypass a sound trailer of it gives, as the VST3 client takes
    // that first). One adopted is answered with the values a chain must be
    // settled for: the page settles one, as the plug-in's processor settles
    // a restore off the audio thread, and hands its state over
    // (_offerSettledState), which the next quantum takes.
    _restore(state) {
        if (typeof state !== 'string') {
            if (state) super._setState(state);
            return null;
        }
        let bytes;
        try {
            bytes = Uint8Array.fromBase64(state);
        } catch {
            return null;
        }
        const adopted = this._state.restore(bytes);
        if (!adopted) return null;
        this._showSavedValues();
        // Settled for these: the first quantum need not settle them again.
        Object.assign(this._preparedKnobs, this._knobs);
        return { knobs: { ...this._knobs }, restore: ++this._restores };
    }

    _offerSettledState({ settled, restore }) {
        if (restore === this._restores) this._chain.offerSettledState(settled);
    }

    _interpolateParameterValues() {}

    destroy() {
        super.destroy();
        this._chain.free();
        this._state.free();
    }

    _onTransport({ tempo }) {
        this._hostTempo = Number.isFinite(tempo) && tempo > 0 ? tempo : 0;
    }

    // Beyond the SDK's requests: a restore, answered with the values to
    // settle for, and the state the page settled; the client's bypass; and
    // the beats counted so far, for a view that steps its pictures on them.
    _onMessage(message) {
        const { id, request, content } = message.data;
        const answers = {
            'set/state': () => this._restore(content.state),
            'set/settledState': () => this._offerSettledState(content),
            'get/bypass': () => this._state.bypassed,
            'set/bypass': () => { this._state.bypassed = content.on; },
            'get/beatCount': () => this._chain.beatCounter,
        };
        if (!(request in answers)) return super._onMessage(message);
        this.port.postMessage({ id, response: request, content: answers[request]() });
        return undefined;
    }

    _readKnobs() {
        for (const name in knobIds) this._knobs[name] = this._parameterState[knobIds[name]].value;
    }

    _tempo() {
        return this._chainModule.beatTempo(this._knobs.followHost, this._hostTempo, this._knobs.bpm);
    }

    process(inputs, outputs) {
        if (!this._initialized) return true;
        if (this._destroyed) return false;

        // Every event due within this quantum takes effect from its start.
        if (this._eventSabReady) this.scheduleEvents(...this._eventReader.read());
        if (this._eventQueue.length) {
            for (const { events } of this._getProcessingSlices())
                for (const event of events) this._processEvent(event);
        }
        this._readKnobs();

        // Values a host set before the first quantum settle the chain as if
        // they had been there when it was prepared.
        if (this._firstQuantum) {
            this._firstQuantum = false;
            if (Object.keys(knobIds).some((name) => this._knobs[name] !== this._preparedKnobs[name]))
                this._chain.settleInPlace(this._knobs);
        }

        if (this._state.bypassed) this._passThrough(inputs[0], outputs[0]);
        else this._run(inputs[0], outputs[0]);
        return true;
    }

    // The quantum from the input's channels into the output's, in the
    // output's channel count (one or two).
    _run(input, output) {
        const channels = Math.min(output.length, 2);
        const frames = Math.min(output[0]?.length ?? 0, this._chain.capacity);
        if (channels === 0 || frames === 0) return;

        for (let c = 0; c < channels; ++c) routeChannel(input, c, this._chain.channel(c), frames);
        this._chain.process(channels, frames, this._knobs, this._tempo());
        for (let c = 0; c < channels; ++c) {
            const block = this._chain.channel(c);
            const to = output[c];
            for (let i = 0; i < frames; ++i) to[i] = block[i];
        }
    }

    // Bypassed, the input as it is, laid out as _run lays it out; neither
    // the chain nor its beat clock runs.
    _passThrough(input, output) {
        for (let c = 0; c < output.length; ++c) routeChannel(input, c, output[c], output[c].length);
    }
}

// What output channel c takes of the input, into the first frames of `to`:
// its own channel, or a mono input's one for both; silence when there is
// none.
function routeChannel(input, c, to, frames) {
    const from = input[c] ?? input[0];
    if (from) to.set(from);
    else to.fill(0, 0, frames);
}

registerProcessor(descriptor.identifier, GravelhoundProcessor);
