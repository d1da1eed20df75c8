// An instance's saved state for JavaScript: a C interface over
// pluginState::Instance that the WebAssembly module exports, beside the
// chain's. A state crosses as bytes in the module's memory: JavaScript asks
// for room, writes a state there and restores it, or saves one and reads it
// from where the instance keeps it (gravelhound-chain.mjs wraps it all).
//
// Making, restoring and saving allocate; setting and reading a parameter do
// not, so that a host's change may reach the instance from the audio thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <emscripten/emscripten.h>

#include "core/ParameterTable.h"
#include "core/PluginState.h"

namespace
{
    struct WebState
    {
        pluginState::Instance instance;
        std::vector<std::uint8_t> given;   // a state to restore, as JavaScript wrote it
        std::vector<std::uint8_t> saved;   // the last state saved
    };

    bool isParameter (int index)
    {
        return index >= 0 && (std::size_t) index < parameterTable::entries.size();
    }
}

extern "C"
{
    // A new instance, every parameter at its default, or null when the
    // module has no memory left for one.
    EMSCRIPTEN_KEEPALIVE WebState* gravelhound_state_create()
    {
        return new (std::nothrow) WebState();
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_state_free (WebState* web)
    {
        delete web;
    }

    // Room for a state of size bytes, for JavaScript to write before
    // restore(); it stays until the next call.
    EMSCRIPTEN_KEEPALIVE std::uint8_t* gravelhound_state_room (WebState* web, int size)
    {
        web->given.assign ((std::size_t) (size < 0 ? 0 : size), 0);
        return web->given.data();
    }

    // The bytes in the room, as the VST3 module's setState reads them:
    // whether the instance adopted a state.
    EMSCRIPTEN_KEEPALIVE int gravelhound_state_restore (WebState* web)
    {
        return web->instance.restore (web->given.data(), web->given.size()) ? 1 : 0;
    }

    // Saves the instance as --state-out writes it: the size of the bytes,
    // which gravelhound_state_saved() then points at.
    EMSCRIPTEN_KEEPALIVE int gravelhound_state_save (WebState* web)
    {
        web->saved = web->instance.save();
        return (int) web->saved.size();
    }

    EMSCRIPTEN_KEEPALIVE const std::uint8_t* gravelhound_state_saved (const WebState* web)
    {
        return web->saved.data();
    }

    // A host's plain value for parameter index, in the parameter table's
    // order: whether the parameter moved. An index past the table moves none.
    EMSCRIPTEN_KEEPALIVE int gravelhound_state_set (WebState* web, int index, double plain)
    {
        return isParameter (index) && web->instance.set ((std::size_t) index, plain) ? 1 : 0;
    }

    // The same for a host's normalised value.
    EMSCRIPTEN_KEEPALIVE int gravelhound_state_set_normalised (WebState* web, int index, double normalised)
    {
        return isParameter (index) && web->instance.setNormalised ((std::size_t) index, normalised) ? 1 : 0;
    }

    // The plain value the chain reads for parameter index; no number past
    // the table.
    EMSCRIPTEN_KEEPALIVE float gravelhound_state_value (const WebState* web, int index)
    {
        return isParameter (index) ? web->instance.value ((std::size_t) index)
                                   : std::numeric_limits<float>::quiet_NaN();
    }

    // The client's bypass: on while a host has it on or the last state
    // restored said so. The next save keeps it.
    EMSCRIPTEN_KEEPALIVE int gravelhound_state_bypassed (const WebState* web)
    {
        return web->instance.bypassed() ? 1 : 0;
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_state_set_bypassed (WebState* web, int on)
    {
        web->instance.setBypassed (on != 0);
    }
}
