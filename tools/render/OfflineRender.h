#pragma once

// Running a plug-in over a whole recording, block by block, as a host's
// offline bounce does.

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

// A transport that plays from the start at a fixed tempo in 4/4, moved on by
// the renderer after every block.
class FixedTempoPlayHead final : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double beatsPerMinute, double sampleRate);

    juce::Optional<PositionInfo> getPosition() const override;
    void advance (int samples)   { samplePosition += samples; }

private:
    double bpm, rate;
    juce::int64 samplePosition = 0;
};

// The block size the renderer hands the plug-in.
inline constexpr int renderBlockSize = 512;

// Prepares the plug-in for the recording's rate and channel count and
// processes the audio in place. The play head, when given, reaches the plug-in
// as its host's transport. beforeBlock, when given, hears the first sample of
// every block before the plug-in processes it, where a host moves automation. onProgress hears the samples done after each block
// and may stop the render by returning false; the result says whether it ran
// to the end. Errors such as an unsupported channel count come back as text.
struct RenderResult
{
    bool completed = false;
    juce::String error;
};

RenderResult renderInPlace (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& audio, double sampleRate,
                            FixedTempoPlayHead* playHead,
                            const std::function<void (juce::int64 firstSample)>& beforeBlock = {},
                            const std::function<bool (juce::int64 samplesDone)>& onProgress = {});
