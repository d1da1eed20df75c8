/*
 * Translates between the host's IDs and plain values and the framework's parameters, which work
 * from 0 to 1. Indices 0 to 8 are answered through HostValues and index 9 by the bypass switch
 * held here, so methods branch on bypassIndex before touching values. Callers get an index from
 * indexOf or check it themselves, because the other methods use it unchecked.
 */
#include "ClapParameters.h"

#include <cstring>

#include "ClapParameterIds.h"

ClapParameters::ClapParameters (GravelhoundAudioProcessor& processor) : values (processor)
{
    for (std::uint32_t i = 0; i < HostValues::count; ++i)
        ids[i] = clapIds::forParameter (values.parameter (i).getParameterID().toStdString());

    ids[bypassIndex] = clapIds::bypass;
}

// An ID that matches no parameter gives an empty optional, not an error.
std::optional<std::uint32_t> ClapParameters::indexOf (clap_id id) const
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return i;
    return {};
}

void ClapParameters::describe (std::uint32_t index, clap_param_info_t& info) const
{
    info = {};
    info.id = ids[index];
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;

    if (index == bypassIndex)
    {
        info.flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS;
        // The last argument counts bytes with the terminator, so a name with multi-byte characters
        // is cut rather than written past the array.
        juce::String (bypass.getName (CLAP_NAME_SIZE - 1)).copyToUTF8 (info.name, CLAP_NAME_SIZE);
        info.min_value = 0.0;
        info.max_value = 1.0;
        info.default_value = 0.0;
        return;
    }

    const auto* parameter = &values.parameter (index);
    const auto& range = parameter->getNormalisableRange();

    // Switches and whole numbers take only their steps.
    if (dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterInt*> (parameter) != nullptr)
        info.flags |= CLAP_PARAM_IS_STEPPED;

    parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.min_value = range.start;
    info.max_value = range.end;
    // The framework's default is normalised, while the host wants it in the units of min and max:
    // 0.5 on a linear range of 0 to 10 becomes 5.
    info.default_value = parameter->convertFrom0to1 (parameter->getDefaultValue());
}

double ClapParameters::value (std::uint32_t index) const
{
    if (index == bypassIndex)
        return bypassed() ? 1.0 : 0.0;
    return values.value (index);
}

juce::String ClapParameters::text (std::uint32_t index, double plain) const
{
    if (index == bypassIndex)
        return bypass.getText (bypass.convertTo0to1 ((float) plain), CLAP_NAME_SIZE - 1);

    const auto* parameter = &values.parameter (index);
    return parameter->getText (parameter->convertTo0to1 ((float) plain), CLAP_NAME_SIZE - 1);
}

double ClapParameters::valueForText (std::uint32_t index, const juce::String& text) const
{
    const auto& parameter = index == bypassIndex ? bypass : values.parameter (index);
    return parameter.convertFrom0to1 (parameter.getValueForText (text));
}

void ClapParameters::setFromHost (std::uint32_t index, double plain)
{
    if (index == bypassIndex)
    {
        // Uses the same threshold as bypassed(): 0.49 switches it off, 0.5 switches it on.
        bypass.setValue (plain >= 0.5 ? 1.0f : 0.0f);
        return;
    }

    values.set (index, plain);
}

double ClapParameters::plainValue (int parameterIndex, float normalised) const
{
    return values.parameter ((std::uint32_t) parameterIndex).convertFrom0to1 (normalised);
}
