#include "plugin/Parameters.h"

#include <cmath>
#include <string>

juce::String floatValueToText (float value, int /*maximumStringLength*/)
{
    return juce::String ((double) value, 1);
}

namespace
{
    // The framework's decimal reader adds up the exponent's digits in an int,
    // which overflows on an exponent of ten or more significant digits:
    // undefined behaviour, reachable from any text a host lets a user type.
    // So the reader is given only what it would look at: the characters as it
    // decodes them, past leading blanks, a sign, then "nan" or "inf", or
    // digits with at most one point, an 'e' or 'E', a sign and the exponent's
    // digits. An exponent that long can only mean infinity or zero, and 999999
    // stands in for it with the same result. Everything else reads as before.
    std::string readablePrefix (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        std::string out;
        const auto take = [&] { out += (char) p.getAndAdvance(); };
        const auto isDigit = [&] { return *p >= '0' && *p <= '9'; };

        if (*p == '-' || *p == '+')
            take();

        if (*p == 'n' || *p == 'N' || *p == 'i' || *p == 'I')
        {
            for (int i = 0; i < 3 && *p < 128 && juce::CharacterFunctions::isLetter (*p); ++i)
                take();
            return out;
        }

        for (bool point = false; isDigit() || (*p == '.' && ! point); )
        {
            point = point || *p == '.';
            take();
        }

        if (*p != 'e' && *p != 'E')
            return out;

        take();
        if (*p == '-' || *p == '+')
            take();

        std::string exponent;
        int significant = 0;
        for (; isDigit(); exponent += (char) p.getAndAdvance())
            if (significant > 0 || *p != '0')
                ++significant;

        return out + (significant < 10 ? exponent : "999999");
    }
}

double numberFromText (const juce::String& text)
{
    return juce::String (readablePrefix (text)).getDoubleValue();
}

float floatValueFromText (const juce::String& text)
{
    // The framework reads "nan" as not-a-number, which no parameter range
    // clamps: typed into a knob, it would silence the plug-in with NaNs. It is
    // no number, and no number reads as 0.
    const auto value = (float) numberFromText (text);
    return std::isnan (value) ? 0.0f : value;
}

namespace
{
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const parameterTable::Entry& entry)
    {
        const juce::ParameterID id { juce::String (entry.id.data(), entry.id.size()), 0 };
        const juce::String name (entry.name.data(), entry.name.size());

        switch (entry.kind)
        {
            case parameterTable::Kind::toggle:
                return std::make_unique<juce::AudioParameterBool> (id, name, entry.defaultValue > 0.5f);

            case parameterTable::Kind::whole:
                return std::make_unique<juce::AudioParameterInt> (id, name, (int) entry.minimum, (int) entry.maximum,
                                                                  (int) entry.defaultValue);

            case parameterTable::Kind::knob:
                break;
        }

        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withLabel ({})
                                    .withCategory (juce::AudioProcessorParameter::genericParameter)
                                    .withStringFromValueFunction (floatValueToText)
                                    .withValueFromStringFunction (floatValueFromText);

        return std::make_unique<juce::AudioParameterFloat> (id, name,
                                                            juce::NormalisableRange<float> (entry.minimum, entry.maximum,
                                                                                            0.0f, 1.0f),
                                                            entry.defaultValue, attributes);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& entry : parameterTable::entries)
        layout.add (makeParameter (entry));
    return layout;
}
