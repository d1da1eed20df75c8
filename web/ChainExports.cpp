// The chain for JavaScript: a C interface over chain::FuzzChain that the
// WebAssembly module exports, one function for each of the chain's calls.
// Numbers cross as numbers; a block's planar channels live in the module's
// memory, beside the chain, where JavaScript writes the input and reads the
// output (gravelhound-chain.mjs wraps it all).
//
// Only make and free allocate, and only prepare makes the warm-up's room:
// processing allocates nothing and takes no lock, as on every other platform.

#include <algorithm>
#include <new>
#include <type_traits>

#include <emscripten/emscripten.h>

#include "core/FuzzChain.h"

namespace
{
    // The most frames one call processes: 32 of the browser's 128-frame
    // render quanta.
    constexpr int blockCapacity = 4096;

    struct WebChain
    {
        chain::FuzzChain chain;
        alignas (16) float channels[chain::maxChannels][blockCapacity] {};
        // A state another chain settled, as JavaScript copied it in.
        chain::State offered {};
    };

    // A settled state crosses between two instances of this module as its
    // bytes: the same build, so the same layout.
    static_assert (std::is_trivially_copyable_v<chain::State>);

    chain::Knobs knobsOf (float fuzz, float bias, float tone, float bass, float gate, int glassyCleans)
    {
        return { fuzz, bias, tone, bass, gate, glassyCleans != 0 };
    }
}

extern "C"
{
    // A new chain, or null when the module has no memory left for one.
    EMSCRIPTEN_KEEPALIVE WebChain* gravelhound_chain_create()
    {
        return new (std::nothrow) WebChain();
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_chain_free (WebChain* web)
    {
        delete web;
    }

    EMSCRIPTEN_KEEPALIVE int gravelhound_chain_block_capacity()
    {
        return blockCapacity;
    }

    // Where channel 0 or 1 of a block lives, blockCapacity floats.
    EMSCRIPTEN_KEEPALIVE float* gravelhound_chain_channel (WebChain* web, int channel)
    {
        return web->channels[channel == 0 ? 0 : 1];
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_chain_prepare (WebChain* web, double sampleRate, int numChannels,
                                                         float fuzz, float bias, float tone, float bass, float gate,
                                                         int glassyCleans, float tempo)
    {
        web->chain.prepare (sampleRate, numChannels, knobsOf (fuzz, bias, tone, bass, gate, glassyCleans), tempo);
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_chain_settle_in_place (WebChain* web, float fuzz, float bias, float tone,
                                                                 float bass, float gate, int glassyCleans)
    {
        web->chain.settleInPlace (knobsOf (fuzz, bias, tone, bass, gate, glassyCleans));
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_chain_settle_after_restore (WebChain* web, float fuzz, float bias,
                                                                      float tone, float bass, float gate,
                                                                      int glassyCleans)
    {
        web->chain.settleAfterRestore (knobsOf (fuzz, bias, tone, bass, gate, glassyCleans));
    }

    // A page has no thread beside its worklet's audio thread to settle a
    // restore on, so it settles on its own: a chain it prepares with the
    // restored values holds, in these bytes, the state the worklet's chain
    // would have settled, which the worklet copies into its room and offers
    // to its chain.
    EMSCRIPTEN_KEEPALIVE int gravelhound_chain_state_size()
    {
        return (int) sizeof (chain::State);
    }

    EMSCRIPTEN_KEEPALIVE const chain::State* gravelhound_chain_state (const WebChain* web)
    {
        return &web->chain;
    }

    EMSCRIPTEN_KEEPALIVE chain::State* gravelhound_chain_offer_room (WebChain* web)
    {
        return &web->offered;
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_chain_offer_settled_state (WebChain* web)
    {
        web->chain.offerSettledState (web->offered);
    }

    EMSCRIPTEN_KEEPALIVE void gravelhound_chain_take_settled_state (WebChain* web)
    {
        web->chain.takeSettledState();
    }

    // The first numFrames of the block's channels, in place; no more than
    // blockCapacity frames are read.
    EMSCRIPTEN_KEEPALIVE void gravelhound_chain_process (WebChain* web, int numChannels, int numFrames,
                                                         float fuzz, float bias, float tone, float bass, float gate,
                                                         int glassyCleans, float tempo)
    {
        float* const channels[] = { web->channels[0], web->channels[1] };
        web->chain.processChain (channels, std::min (numChannels, (int) chain::maxChannels),
                                 std::clamp (numFrames, 0, blockCapacity),
                                 knobsOf (fuzz, bias, tone, bass, gate, glassyCleans), tempo);
    }

    // The tempo the beat clock counts at, chosen as every other format's
    // processor chooses it.
    EMSCRIPTEN_KEEPALIVE float gravelhound_chain_beat_tempo (int followHost, double hostTempo, float knobTempo)
    {
        return chain::beatTempo (followHost != 0, hostTempo, knobTempo);
    }

    EMSCRIPTEN_KEEPALIVE int gravelhound_chain_beat_counter (const WebChain* web)
    {
        return web->chain.beatCounter.load (std::memory_order_relaxed);
    }
}
