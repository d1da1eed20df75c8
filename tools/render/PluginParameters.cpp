/*
 * Finds parameters by a typed key and turns typed or automated values into the 0 to 1 scale.
 * Ranges are worked out from the texts a parameter shows at 0 and 1, and both conversions check
 * against them. parseValue then leaves the mapping to the parameter's own text parsing, while
 * normalisedFromPlain interpolates in a straight line, so the two can differ on a skewed
 * parameter.
 */
#include "PluginParameters.h"

#include "NumberText.h"

namespace
{
    bool isSwitch (juce::AudioProcessorParameter& p)
    {
        return p.getNumSteps() == 2;
    }

    juce::String textAt (juce::AudioProcessorParameter& p, float normalised)
    {
        return p.getText (normalised, 64);
    }

    // The plain values at the ends of the range, read from the parameter's texts.
    bool plainRange (juce::AudioProcessorParameter& p, double& lowest, double& highest)
    {
        if (isSwitch (p))
        {
            lowest = 0.0;
            highest = 1.0;
            return true;
        }

        // Fails when either text is more than a bare finite number, such as one with a unit or
        // "-inf". Requiring lowest < highest also keeps normalisedFromPlain from dividing by zero.
        return readNumber (textAt (p, 0.0f), lowest) && readNumber (textAt (p, 1.0f), highest) && lowest < highest;
    }

    juce::String outOfRange (juce::AudioProcessorParameter& p, const juce::String& value)
    {
        return p.getName (256) + " must be from " + describeRange (p) + ", not " + value;
    }

    juce::uint32 vst3IdOf (juce::AudioProcessorParameter& p)
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
            return (juce::uint32) hosted->getParameterID().getLargeIntValue();

        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&p))
            return vst3ParameterIdFor (withId->getParameterID());

        return (juce::uint32) p.getParameterIndex();
    }
}

juce::uint32 vst3ParameterIdFor (const juce::String& parameterId)
{
    // Unsigned arithmetic, so long IDs wrap round modulo 2^32 with no undefined overflow. For
    // example, "ab" gives 97 * 31 + 98 = 3105. The mask at the end clears the top bit, leaving a
    // 31-bit ID.
    juce::uint32 hash = 0;
    for (auto c : parameterId)
        hash = hash * 31u + (juce::uint32) c;

    return hash & 0x7fffffffu;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& key)
{
    const auto trimmed = key.trim();
    const auto asNumber = trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty()
                              ? (juce::uint32) trimmed.getLargeIntValue() : 0u;

    for (auto* p : plugin.getParameters())
    {
        const auto id = vst3IdOf (*p);
        // All the readings of the key are tried on one parameter before the next, so the first
        // match in the plug-in's order wins, even if a later parameter matches by name.
        if (p->getName (256).equalsIgnoreCase (trimmed) || id == vst3ParameterIdFor (trimmed)
            || (asNumber != 0 && id == asNumber))
            return p;
    }

    return nullptr;
}

ParsedValue parseValue (juce::AudioProcessorParameter& p, const juce::String& text)
{
    const auto name = p.getName (256);
    const auto word = text.trim().toLowerCase();

    if (isSwitch (p))
    {
        if (juce::StringArray { "on", "true", "yes", "1" }.contains (word))
            return { 1.0f, {} };
        if (juce::StringArray { "off", "false", "no", "0" }.contains (word))
            return { 0.0f, {} };
        return { 0.0f, name + " is a switch: use on or off, not '" + text + "'" };
    }

    double value = 0.0, lowest = 0.0, highest = 0.0;
    if (! readNumber (text, value))
        return { 0.0f, name + " takes a number from " + describeRange (p) + ", not '" + text + "'" };

    // Enforced only when the range can be read as numbers; otherwise any finite number goes on to
    // the parameter's own parsing.
    if (plainRange (p, lowest, highest) && (value < lowest || value > highest))
        return { 0.0f, outOfRange (p, text.trim()) };

    return { p.getValueForText (text.trim()), {} };
}

ParsedValue normalisedFromPlain (juce::AudioProcessorParameter& p, double plain)
{
    double lowest = 0.0, highest = 0.0;
    // Unlike parseValue, this cannot go on without a numeric range, as the mapping is computed
    // from its ends.
    if (! plainRange (p, lowest, highest))
        return { 0.0f, p.getName (256) + " has no range in numbers to automate" };

    if (plain < lowest || plain > highest)
        return { 0.0f, outOfRange (p, juce::String (plain)) };

    // On a range of 0 to 11, 5.5 gives 0.5; on -12 to 12, 6 gives 18 / 24 = 0.75.
    return { (float) ((plain - lowest) / (highest - lowest)), {} };
}

juce::String describeRange (juce::AudioProcessorParameter& p)
{
    return textAt (p, 0.0f) + (isSwitch (p) ? " or " : " to ") + textAt (p, 1.0f);
}

juce::StringArray parameterNames (juce::AudioProcessor& plugin)
{
    juce::StringArray names;
    for (auto* p : plugin.getParameters())
        names.add (p->getName (256));
    return names;
}

juce::String listParameters (juce::AudioProcessor& plugin)
{
    // Pads but does not cut, so a text longer than its width pushes the rest of its row to the
    // right.
    auto column = [] (const juce::String& text, int width) { return text.paddedRight (' ', width) + "  "; };

    juce::String out = column ("VST3 ID", 10) + column ("name", 14) + column ("range", 14)
                     + column ("default", 8) + "current\n";

    for (auto* p : plugin.getParameters())
        out << column (juce::String (vst3IdOf (*p)), 10) << column (p->getName (256), 14)
            << column (describeRange (*p), 14) << column (textAt (*p, p->getDefaultValue()), 8)
            << p->getCurrentValueAsText() << "\n";

    return out;
}
