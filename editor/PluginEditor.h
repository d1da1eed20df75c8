#pragma once

#include <cstdint>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/FrameResources.h"
#include "editor/KnobLookAndFeel.h"

class GravelhoundAudioProcessor;

// The plug-in's window: a fixed 960 x 540 picture show with the Fuzz knob in
// the middle. The show steps to the next picture on every beat the processor
// counts while a tempo switch is on, and every sixth timer tick otherwise.
class GravelhoundAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                              public juce::Timer
{
public:
    // The pictures are normally the module's own; tests hand in others.
    explicit GravelhoundAudioProcessorEditor (GravelhoundAudioProcessor& owner,
                                              const FrameTable& pictures = frameResources);
    ~GravelhoundAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    std::uint64_t getCurrentFrame() const noexcept { return currentFrame; }
    const std::vector<juce::Image>& getFrames() const noexcept { return frames; }

    static constexpr int timerPeriodMs = 16;
    static constexpr int ticksPerFreeRunningStep = 6;

private:
    void step();

    GravelhoundAudioProcessor& processorRef;
    GravelhoundLookAndFeel knobLookAndFeel;
    juce::Slider fuzzKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> fuzzAttachment;
    std::vector<juce::Image> frames;
    std::uint64_t currentFrame = 0;
    std::int32_t lastBeatCount;
    std::int32_t freeRunTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravelhoundAudioProcessorEditor)
};
