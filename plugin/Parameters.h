#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The nine parameter IDs: the one vocabulary by which the chain, the editor,
// host automation and the saved state refer to parameters. Hosts and saved
// projects key on these strings, so they never change.
namespace ParameterIDs
{
    inline constexpr auto fuzz         = "Fuzz";
    inline constexpr auto bpmMode      = "BPMMode";
    inline constexpr auto bpm          = "BPM";
    inline constexpr auto bpmHost      = "BPM_Host";
    inline constexpr auto tone         = "Tone";
    inline constexpr auto bass         = "Bass";
    inline constexpr auto gate         = "Gate";
    inline constexpr auto bias         = "Bias";
    inline constexpr auto glassyCleans = "GlassyCleans";
}

// A switch parameter counts as on strictly above the middle of its range.
inline bool isSwitchOn (float rawValue) noexcept { return rawValue > 0.5f; }

// The text of a continuous knob: always one digit after the point, never shortened.
juce::String floatValueToText (float value, int maximumStringLength);

// Reads a number the way the framework's decimal reader does, without the
// undefined behaviour it has on exponents of ten or more digits; "nan" reads
// as not-a-number.
double numberFromText (const juce::String& text);

// Reads a typed number back; the parameter, not this function, clamps it into range.
float floatValueFromText (const juce::String& text);

// The nine parameters, in the order hosts list them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
