#include "plugin/Parameters.h"

juce::String floatValueToText (float value, int /*maximumStringLength*/)
{
    return juce::String ((double) value, 1);
}

float floatValueFromText (const juce::String& text)
{
    return (float) text.getDoubleValue();
}

namespace
{
    std::unique_ptr<juce::AudioParameterFloat> makeKnob (const char* id, const char* name,
                                                         float maximum, float defaultValue)
    {
        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withLabel ({})
                                    .withCategory (juce::AudioProcessorParameter::genericParameter)
                                    .withStringFromValueFunction (floatValueToText)
                                    .withValueFromStringFunction (floatValueFromText);

        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                            juce::NormalisableRange<float> (0.0f, maximum, 0.0f, 1.0f),
                                                            defaultValue, attributes);
    }

    std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, false);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeKnob (ParameterIDs::fuzz, "Fuzz", 11.0f, 0.0f),
                makeSwitch (ParameterIDs::bpmMode, "BPM Mode"),
                std::make_unique<juce::AudioParameterInt> (juce::ParameterID { ParameterIDs::bpm, 0 }, "BPM", 0, 500, 120),
                makeSwitch (ParameterIDs::bpmHost, "BPM Auto Mode"),
                makeKnob (ParameterIDs::tone, "Tone", 11.0f, 4.46f),
                makeKnob (ParameterIDs::bass, "Bass", 11.0f, 0.0f),
                makeKnob (ParameterIDs::gate, "Gate", 11.0f, 0.0f),
                makeKnob (ParameterIDs::bias, "Bias", 10.0f, 2.6f),
                makeSwitch (ParameterIDs::glassyCleans, "Glassy Cleans"));

    return layout;
}
