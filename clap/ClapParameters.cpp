#include "ClapParameters.h"

#include <cstring>

#include "ClapParameterIds.h"

ClapParameters::ClapParameters (GravelhoundAudioProcessor& p) : processor (p)
{
    const auto& all = processor.getParameters();
    jassert ((std::uint32_t) all.size() == processorCount);

    for (std::uint32_t i = 0; i < processorCount; ++i)
    {
        parameters[i] = static_cast<juce::RangedAudioParameter*> (all[(int) i]);
        const auto& id = parameters[i]->getParameterID();
        raw[i] = processor.parameters.getRawParameterValue (id);
        ids[i] = clapIds::forParameter (id.toStdString());
    }

    ids[bypassIndex] = clapIds::bypass;
}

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
        juce::String (bypass.getName (CLAP_NAME_SIZE - 1)).copyToUTF8 (info.name, CLAP_NAME_SIZE);
        info.min_value = 0.0;
        info.max_value = 1.0;
        info.default_value = 0.0;
        return;
    }

    const auto* parameter = parameters[index];
    const auto& range = parameter->getNormalisableRange();

    // Switches and whole numbers take only their steps.
    if (dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr
        || dynamic_cast<const juce::AudioParameterInt*> (parameter) != nullptr)
        info.flags |= CLAP_PARAM_IS_STEPPED;

    parameter->getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.min_value = range.start;
    info.max_value = range.end;
    info.default_value = parameter->convertFrom0to1 (parameter->getDefaultValue());
}

double ClapParameters::value (std::uint32_t index) const
{
    if (index == bypassIndex)
        return bypassed() ? 1.0 : 0.0;
    return raw[index]->load();
}

juce::String ClapParameters::text (std::uint32_t index, double plain) const
{
    if (index == bypassIndex)
        return bypass.getText (bypass.convertTo0to1 ((float) plain), CLAP_NAME_SIZE - 1);

    const auto* parameter = parameters[index];
    return parameter->getText (parameter->convertTo0to1 ((float) plain), CLAP_NAME_SIZE - 1);
}

double ClapParameters::valueForText (std::uint32_t index, const juce::String& text) const
{
    const auto& parameter = index == bypassIndex ? bypass : *parameters[index];
    return parameter.convertFrom0to1 (parameter.getValueForText (text));
}

void ClapParameters::setFromHost (std::uint32_t index, double plain)
{
    if (index == bypassIndex)
    {
        bypass.setValue (plain >= 0.5 ? 1.0f : 0.0f);
        return;
    }

    // As the VST3 client does: nothing happens unless the value moves, and
    // the chain then reads the value the framework's own listener would
    // have given it.
    auto* parameter = parameters[index];
    const auto normalised = parameter->convertTo0to1 ((float) plain);
    if (parameter->getValue() == normalised)
        return;

    parameter->setValue (normalised);
    raw[index]->store (parameter->convertFrom0to1 (parameter->getValue()));
    setByHost[index].store (true);
}

void ClapParameters::publishHostValues()
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    const juce::ScopedValueSetter<bool> whilePublishing (isPublishing, true);

    for (std::uint32_t i = 0; i < processorCount; ++i)
    {
        if (! setByHost[i].exchange (false))
            continue;

        // The tree is what the state is saved from; its listener finds the
        // parameter already at this value and does nothing more.
        auto* parameter = parameters[i];
        auto child = processor.parameters.state.getChildWithProperty (idProperty, parameter->getParameterID());
        if (child.isValid())
            child.setProperty (valueProperty, raw[i]->load(), nullptr);

        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }
}

double ClapParameters::plainValue (int parameterIndex, float normalised) const
{
    return parameters[(size_t) parameterIndex]->convertFrom0to1 (normalised);
}
