#pragma once

// The beat clock: counts beats from the samples processed and the tempo, for
// the editor's picture show. It is free-running, not aligned to the host's bar
// positions, and it never resets.

#include <atomic>
#include <cstdint>

namespace chain
{
    // The tempo the clock counts at: the host's while the clock follows it
    // and the host reports one (a hostTempo of 0 when it reports none), the
    // BPM knob's otherwise.
    inline float beatTempo (bool followHost, double hostTempo, float knobTempo)
    {
        return followHost && hostTempo > 0.0 && (float) hostTempo > 0.0f ? (float) hostTempo : knobTempo;
    }

    struct BeatClock
    {
        // Beats counted since construction; the editor's picture show polls it.
        std::atomic<std::int32_t> beatCounter { 0 };
        double beatSampleAccumulator = 0.0;

        // Counts the beats numSamples at this rate and tempo complete.
        void advanceBeatClock (int numSamples, float sampleRate, float tempo);
    };
}
