// The beat clock: counts beats from the samples processed and the tempo, for
// the editor's picture show. It is free-running, not aligned to the host's bar
// positions, and it never resets.

#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

float GravelhoundAudioProcessor::chooseTempo()
{
    if (isSwitchOn (handles.bpmHost->load()))
    {
        if (auto* host = getPlayHead())
        {
            // The legacy query is used on purpose: it reports 120 BPM for a host
            // position that carries no tempo, which is how the clock behaves.
            juce::AudioPlayHead::CurrentPositionInfo position;

            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
            const bool hasPosition = host->getCurrentPosition (position);
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE

            if (hasPosition && position.bpm > 0.0 && (float) position.bpm > 0.0f)
                return (float) position.bpm;
        }
    }

    return (float) handles.bpm->get();
}

void GravelhoundAudioProcessor::advanceBeatClock (int numSamples)
{
    const float tempo = chooseTempo();

    // A tempo of 0 stops the clock: nothing is counted and nothing accumulates.
    if (! (tempo > 0.0f))
        return;

    const double samplesPerBeat = chain::beatLength (sampleRateFloat, tempo);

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
