/*
 * Runs a plug-in over a recording in blocks, writing its output over its input, with a transport
 * that derives every time it reports from one running sample count. renderInPlace settles the bus
 * layout before preparing, then for each block calls beforeBlock, the plug-in, the play head's
 * advance and onProgress in that order, so the plug-in reads the position of the block's own first
 * sample.
 */
#include "OfflineRender.h"

FixedTempoPlayHead::FixedTempoPlayHead (double beatsPerMinute, double sampleRate)
    : bpm (beatsPerMinute), rate (sampleRate)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    PositionInfo info;
    const auto seconds = (double) samplePosition / rate;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds (seconds);
    // Quarter notes since the start: at 120 bpm and 48000 Hz, sample 24000 is 0.5 s and gives 1.0.
    info.setPpqPosition (seconds * bpm / 60.0);
    info.setIsPlaying (true);
    return info;
}

RenderResult renderInPlace (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, double sampleRate,
                            FixedTempoPlayHead* playHead,
                            const std::function<void (juce::int64)>& beforeBlock,
                            const std::function<bool (juce::int64)>& onProgress)
{
    const auto channels = audio.getNumChannels();
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin.setBusesLayout (layout))
        return { false, "the plug-in does not take " + juce::String (channels) + "-channel audio" };

    plugin.setNonRealtime (true);
    plugin.setPlayHead (playHead);
    plugin.prepareToPlay (sampleRate, renderBlockSize);

    juce::MidiBuffer midi;
    const auto total = audio.getNumSamples();
    bool completed = true;

    for (int start = 0; start < total; start += renderBlockSize)
    {
        const auto length = juce::jmin (renderBlockSize, total - start);
        // Refers to the recording's own samples without copying them, so what the plug-in writes
        // lands in audio. The last block may be short: 1000 samples run as 512, then 488.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, length);

        if (beforeBlock)
            beforeBlock (start);

        midi.clear();
        plugin.processBlock (block, midi);

        if (playHead != nullptr)
            playHead->advance (length);

        if (onProgress && ! onProgress (start + length))
        {
            completed = false;
            break;
        }
    }

    // Reached after a stop too, so the plug-in never keeps a pointer to the caller's play head.
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return { completed, {} };
}
