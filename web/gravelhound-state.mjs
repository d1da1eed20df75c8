// An instance's parameters and saved state, kept in the chain's WebAssembly
// module (web/StateExports.cpp) as the plug-in's processor keeps them: a state
// is the bytes the renderer writes with --state-out, and what it restores is
// what the VST3 module restores. ChainModule.createState() makes one.
//
// Parameters are indexed in the parameter table's order, the order of the
// Web Audio Module's parameters.js. set() and value() allocate nothing, so
// they may run on the audio thread; restore() and save() allocate.

export class SavedState {
    constructor (exports, pointer) {
        this.exports = exports;
        this.pointer = pointer;
    }

    // The bytes (any typed array's, or an ArrayBuffer), as the VST3 module's
    // setState reads them: whether a state was adopted. A state refused
    // changes nothing.
    restore (bytes) {
        const given = ArrayBuffer.isView (bytes) ? new Uint8Array (bytes.buffer, bytes.byteOffset, bytes.byteLength)
                                                 : new Uint8Array (bytes);
        const room = this.exports.gravelhound_state_room (this.pointer, given.length);
        new Uint8Array (this.exports.memory.buffer, room, given.length).set (given);
        return this.exports.gravelhound_state_restore (this.pointer) !== 0;
    }

    // A copy of the bytes --state-out writes for these values.
    save () {
        const size = this.exports.gravelhound_state_save (this.pointer);
        const saved = this.exports.gravelhound_state_saved (this.pointer);
        return new Uint8Array (this.exports.memory.buffer, saved, size).slice();
    }

    // A host's plain value for a parameter, as the VST3 client hands it on:
    // whether the parameter moved.
    set (index, plain) {
        return this.exports.gravelhound_state_set (this.pointer, index, plain) !== 0;
    }

    // The same for a host's normalised value, handed on as it is.
    setNormalised (index, normalised) {
        return this.exports.gravelhound_state_set_normalised (this.pointer, index, normalised) !== 0;
    }

    // The plain value the chain reads.
    value (index) {
        return this.exports.gravelhound_state_value (this.pointer, index);
    }

    // The client's bypass, which a restore takes from the state's trailer
    // and the next save keeps.
    get bypassed () {
        return this.exports.gravelhound_state_bypassed (this.pointer) !== 0;
    }

    set bypassed (on) {
        this.exports.gravelhound_state_set_bypassed (this.pointer, on ? 1 : 0);
    }

    free () {
        this.exports.gravelhound_state_free (this.pointer);
        this.pointer = 0;
    }
}
