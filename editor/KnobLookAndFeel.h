#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the Fuzz knob: a cream disc with a soft diagonal shading, a faint
// inner ring, a solid outer ring and a thick dark-red pointer. Only the rotary
// slider is drawn differently; everything else stays JUCE's own.
class GravelhoundLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    GravelhoundLookAndFeel() = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

    static constexpr juce::uint32 bodyLightArgb = 0xFFFFEFD5;
    static constexpr juce::uint32 bodyShadeArgb = 0xFFF5E5CB;
    static constexpr juce::uint32 innerRingArgb = 0x1AF5E5CB; // the shade at alpha 0.1
    static constexpr juce::uint32 outerRingArgb = 0xFFF5E5CB;
    static constexpr juce::uint32 pointerArgb   = 0xFF892323; // Colours::brown darker by 0.2
};
