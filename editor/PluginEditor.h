#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class GravelhoundAudioProcessor;

// The plug-in's window: a fixed 960 x 540 view.
class GravelhoundAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit GravelhoundAudioProcessorEditor (GravelhoundAudioProcessor& processor);
    ~GravelhoundAudioProcessorEditor() override;

private:
    GravelhoundAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravelhoundAudioProcessorEditor)
};
