#include "plugin/HostValues.h"

#include <cmath>

HostValues::HostValues (GravelhoundAudioProcessor& p) : processor (p)
{
    const auto& all = processor.getParameters();
    jassert ((std::uint32_t) all.size() == count);

    for (std::uint32_t i = 0; i < count; ++i)
    {
        parameters[i] = static_cast<juce::RangedAudioParameter*> (all[(int) i]);
        raw[i] = processor.parameters.getRawParameterValue (parameters[i]->getParameterID());
    }
}

bool HostValues::set (std::uint32_t index, double plain)
{
    // No range clamps a NaN: it would reach the chain and silence it.
    if (std::isnan (plain))
        return false;

    // As the VST3 client does: nothing happens unless the value moves, and
    // the chain then reads the value the framework's own listener would
    // have given it.
    auto* parameter = parameters[index];
    const auto normalised = parameter->convertTo0to1 ((float) plain);
    if (parameter->getValue() == normalised)
        return false;

    parameter->setValue (normalised);
    raw[index]->store (parameter->convertFrom0to1 (parameter->getValue()));
    setByHost[index].store (true);
    return true;
}

void HostValues::publish()
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");
    const juce::ScopedValueSetter<bool> whilePublishing (isPublishing, true);

    for (std::uint32_t i = 0; i < count; ++i)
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
