/*
 * Sets parameters to a preset's values and finds the preset they match, each setting looked up by
 * its ID and its plain value converted to the 0 to 1 form.
 */
#include "app/AppPresets.h"

namespace
{
    juce::RangedAudioParameter* parameterWithId (juce::AudioProcessor& processor, std::string_view id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() == juce::String (id.data(), id.size()))
                    return ranged;
        // No match gives null: apply passes over such a setting, while current rules its preset
        // out.
        return nullptr;
    }
}

namespace appPresets
{
void apply (juce::AudioProcessor& processor, const factory::Preset& preset)
{
    for (const auto& setting : preset.settings)
        if (auto* parameter = parameterWithId (processor, setting.parameterId))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.value));
            parameter->endChangeGesture();
        }
}

std::optional<size_t> current (juce::AudioProcessor& processor)
{
    for (size_t i = 0; i < factory::presets.size(); ++i)
    {
        bool standsAtIt = true;
        for (const auto& setting : factory::presets[i].settings)
        {
            // Compared as the parameter holds values, in its 0 to 1 form.
            const auto* parameter = parameterWithId (processor, setting.parameterId);
            // Equality is exact, so a small move of one knob ends the match; null is tested before
            // the pointer is used.
            standsAtIt = standsAtIt && parameter != nullptr
                      && parameter->getValue() == parameter->convertTo0to1 (setting.value);
        }
        // The lowest index wins if two presets match.
        if (standsAtIt)
            return i;
    }
    return {};
}
}
