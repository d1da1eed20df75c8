#include "core/BeatClock.h"

#include "core/ChainMath.h"

namespace chain
{
    void BeatClock::advanceBeatClock (int numSamples, float sampleRate, float tempo)
    {
        // A tempo of 0 stops the clock: nothing is counted and nothing accumulates.
        if (! (tempo > 0.0f))
            return;

        const double samplesPerBeat = beatLength (sampleRate, tempo);

        beatSampleAccumulator += (double) numSamples;

        // Beats land on block boundaries: one increment per whole beat elapsed, the
        // fraction carried over. A host that reports a near-zero tempo for hours and
        // then a huge one could leave millions of beats to count at once; those past
        // the cap are counted in the following blocks instead of stalling this one.
        constexpr int maxBeatsPerBlock = 1 << 20;

        for (int counted = 0; beatSampleAccumulator >= samplesPerBeat && counted < maxBeatsPerBlock; ++counted)
        {
            beatSampleAccumulator -= samplesPerBeat;
            ++beatCounter;
        }
    }
}
