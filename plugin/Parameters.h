#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterTable.h"

using parameterTable::isSwitchOn;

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
