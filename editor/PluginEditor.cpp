/*
 * Shows a loop of pictures behind one knob and moves it on from a timer. The constructor scales
 * the pictures to the window before the timer starts, so that painting finds them ready. Each tick
 * consults either the processor's beat count or its own tick count, and step() then advances the
 * index and asks for a repaint. The knob reaches the processor through its attachment.
 */
#include "editor/PluginEditor.h"

#include "editor/FrameLoading.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

GravelhoundAudioProcessorEditor::GravelhoundAudioProcessorEditor (GravelhoundAudioProcessor& owner,
                                                                  const FrameTable& pictures)
    : AudioProcessorEditor (owner),
      processorRef (owner),
      lastBeatCount (owner.beatCounter.load())
{
    // The size comes first because the pictures are scaled to it.
    setSize (960, 540);

    frames = loadFrames (pictures, getWidth(), getHeight());

    // The knob's travel: 288 degrees clockwise from 7 o'clock over the top to
    // 5 o'clock, without wrapping.
    fuzzKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    fuzzKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fuzzKnob.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f,
                                  juce::MathConstants<float>::pi * 2.8f, true);
    fuzzKnob.setLookAndFeel (&knobLookAndFeel);

    fuzzAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processorRef.parameters, ParameterIDs::fuzz, fuzzKnob);

    addAndMakeVisible (fuzzKnob);

    // Read again because loading takes time: beats counted meanwhile must not cause a step on the
    // first tick.
    lastBeatCount = processorRef.beatCounter.load();
    startTimer (timerPeriodMs);
}

GravelhoundAudioProcessorEditor::~GravelhoundAudioProcessorEditor()
{
    fuzzKnob.setLookAndFeel (nullptr);
    stopTimer();
}

void GravelhoundAudioProcessorEditor::resized()
{
    fuzzKnob.setBounds ((getWidth() - 200) / 2, (getHeight() - 200) / 2, 200, 200);
}

void GravelhoundAudioProcessorEditor::timerCallback()
{
    // Either tempo switch locks the show to the beat clock; the host switch is
    // asked first.
    const bool beatLocked = isSwitchOn (processorRef.parameters.getRawParameterValue (ParameterIDs::bpmHost)->load())
                         || isSwitchOn (processorRef.parameters.getRawParameterValue (ParameterIDs::bpmMode)->load());

    if (beatLocked)
    {
        // One step per change, however many beats passed since the last tick.
        const auto count = processorRef.beatCounter.load();
        // Any difference counts, so a counter that falls from 8 to 0 also gives a step.
        if (count == lastBeatCount)
            return;

        lastBeatCount = count;
    }
    else
    {
        // Six ticks of 16 ms make a step about every 96 ms.
        if (++freeRunTicks < ticksPerFreeRunningStep)
            return;

        freeRunTicks = 0;
    }

    step();
}

void GravelhoundAudioProcessorEditor::step()
{
    if (frames.empty())
        return;

    currentFrame = (currentFrame + 1) % frames.size();
    repaint();
}

void GravelhoundAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (frames.empty())
        return;

    const auto& frame = frames[currentFrame];
    // An undecodable picture still takes its turn, with nothing drawn for it.
    if (! frame.isValid())
        return;

    g.drawImage (frame, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
