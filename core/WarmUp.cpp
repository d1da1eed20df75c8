// Preparing and restoring: the warm-up on silence that leaves the chain's
// filters settled for the values in force, and the hand-over of a state
// settled after a restore to the audio thread.

#include <algorithm>
#include <thread>

#include "core/FuzzChain.h"

namespace chain
{
    void FuzzChain::prepare (double newSampleRate, int numChannels, const Knobs& knobs, float tempo)
    {
        const std::lock_guard<std::mutex> turn (settling);

        if (isUsableSampleRate (newSampleRate))
        {
            sampleRateFloat = (float) newSampleRate;
            sampleRate = newSampleRate;
        }

        // A state settled for the last rate or layout is of no use now. No block
        // runs beside a prepare, so nothing is taking it over.
        handOver.store (empty);

        warmUpChannels = numChannels;
        silence.resize ((size_t) warmUpSamples);

        // The warm-up counts beats like any block the host plays.
        advanceBeatClock (warmUpSamples, sampleRateFloat, tempo);
        warmUp (*this, settlingScratch, knobs);
    }

    void FuzzChain::warmUp (State& state, Scratch& work, const Knobs& knobs)
    {
        state.clearMemories();
        designLowPass (state, knobs.fuzz, knobs.glassyCleans);
        state.glassy = designGlassy (sampleRateFloat);

        std::fill (silence.begin(), silence.end(), 0.0f);
        float* const channels[] = { silence.data() };
        runStages (channels, std::min (warmUpChannels, 1), warmUpSamples, knobs, state, work);
        if (warmUpChannels > 1)
            state.copyFirstChannelToAll();
    }

    void FuzzChain::settleAfterRestore (const Knobs& knobs)
    {
        const std::lock_guard<std::mutex> turn (settling);
        if (silence.empty())
            return;

        claimSettled();
        warmUp (settled, settlingScratch, knobs);
        handOver.store (ready, std::memory_order_release);
    }

    void FuzzChain::offerSettledState (const State& state)
    {
        const std::lock_guard<std::mutex> turn (settling);
        claimSettled();
        settled = state;
        handOver.store (ready, std::memory_order_release);
    }

    void FuzzChain::claimSettled()
    {
        // The audio thread may be copying the last settled state out: a moment.
        for (auto expected = handOver.load();; expected = handOver.load())
        {
            if (expected != taking && handOver.compare_exchange_weak (expected, writing, std::memory_order_acquire))
                break;
            std::this_thread::yield();
        }
    }

    void FuzzChain::settleInPlace (const Knobs& knobs)
    {
        if (silence.empty())
            return;

        // What an earlier restore settled was settled for older values.
        auto expected = (int) ready;
        handOver.compare_exchange_strong (expected, empty, std::memory_order_acquire);

        warmUp (*this, scratch, knobs);
    }

    void FuzzChain::takeSettledState()
    {
        auto expected = (int) ready;
        if (handOver.load (std::memory_order_relaxed) != ready
            || ! handOver.compare_exchange_strong (expected, taking, std::memory_order_acquire))
            return;

        static_cast<State&> (*this) = settled;
        handOver.store (empty, std::memory_order_release);
    }
}
