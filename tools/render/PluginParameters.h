#pragma once

// Finding a hosted plug-in's parameters by what a person types, and turning
// typed values into the normalised values a host sends.

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter a key names, or null. A key is a display name ("Glassy
// Cleans", any case), the plug-in's own parameter ID ("GlassyCleans"), or the
// VST3 parameter ID in decimal. A VST3 host sees only the numbers; the
// framework's VST3 client makes them from the IDs by a fixed hash, so the IDs
// work too.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key);

// The VST3 parameter ID the framework's client gives a parameter ID.
juce::uint32 vst3ParameterIdFor (const juce::String& parameterId);

struct ParsedValue
{
    float normalised = 0.0f;
    juce::String error;   // empty when the text was accepted
};

// A value in the parameter's plain units or in its own text: a number within
// the parameter's range, or for a switch on/off (also true/false, yes/no, 1/0).
ParsedValue parseValue (juce::AudioProcessorParameter& parameter, const juce::String& text);

// A value in the parameter's plain units, as an automation lane gives it,
// mapped linearly between the ends of its range (0 and 1 for a switch). Values
// outside the range are refused.
ParsedValue normalisedFromPlain (juce::AudioProcessorParameter& parameter, double plain);

// The parameter's range as its own texts, such as "0.0 to 11.0" or "Off or On".
juce::String describeRange (juce::AudioProcessorParameter& parameter);

// The display names, for messages that list what is valid.
juce::StringArray parameterNames (juce::AudioProcessor& plugin);

// One line per parameter: VST3 ID, name, range, default and current text.
juce::String listParameters (juce::AudioProcessor& plugin);
