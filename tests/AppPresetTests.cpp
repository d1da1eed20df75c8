// The factory presets as the app's Options menu offers them: chosen, each
// sets every parameter to its value; the menu ticks the one the knobs stand
// at, which the app's saved state keeps across a restart, and none once a
// knob has moved.

#include <gtest/gtest.h>

#include "app/AppPresets.h"
#include "plugin/PluginProcessor.h"

TEST (AppPresets, EachChosenSetsEveryParameterAndIsTickedAgainAfterARestart)
{
    for (size_t i = 0; i < factory::presets.size(); ++i)
    {
        const auto& preset = factory::presets[i];
        SCOPED_TRACE (std::string (preset.name));

        // Started elsewhere, so that every parameter the preset names must move.
        GravelhoundAudioProcessor app;
        appPresets::apply (app, factory::presets[(i + 3) % factory::presets.size()]);
        appPresets::apply (app, preset);
        // As every format hands a typed value to a parameter: through its 0 to 1 form.
        for (const auto& setting : preset.settings)
        {
            const juce::String id (setting.parameterId.data(), setting.parameterId.size());
            const auto& range = app.parameters.getParameter (id)->getNormalisableRange();
            EXPECT_EQ (app.parameters.getRawParameterValue (id)->load(),
                       range.convertFrom0to1 (range.convertTo0to1 (setting.value))) << id;
        }
        EXPECT_EQ (appPresets::current (app), std::optional<size_t> (i));

        // The app keeps its state in its settings and restores it at the next start.
        juce::MemoryBlock saved;
        app.getStateInformation (saved);
        GravelhoundAudioProcessor restarted;
        restarted.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (appPresets::current (restarted), std::optional<size_t> (i));

        // A knob turned away from it: the knobs stand at no preset.
        auto* gate = restarted.parameters.getParameter ("Gate");
        gate->setValueNotifyingHost (gate->getValue() + 0.01f);
        EXPECT_EQ (appPresets::current (restarted), std::nullopt);
    }
}
