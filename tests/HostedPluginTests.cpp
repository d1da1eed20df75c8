/*
 * Checks the built plugin from a host's side, through juce::AudioPluginInstance rather than the
 * processor class. Each test loads its own instance with loadBuiltPlugin and stops if it gets
 * none, because the lines after that dereference it. Between them the tests cover the identity and
 * parameter list a host sees, a save and restore of state between two instances, and an editor
 * opened in a desktop window.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltPlugin.h"

namespace
{
    // Normalised values, 0 to 1, in the host's order. Bypass is in the list too, so the vector has
    // one entry more than the nine the processor declares.
    std::vector<float> valuesOf (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (auto* p : plugin.getParameters())
            values.push_back (p->getValue());
        return values;
    }
}

TEST (HostedPlugin, ShowsTheNineParametersThenBypass)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Gravelhound");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Pellworth");
    EXPECT_EQ (plugin->getPluginDescription().category, "Fx");
    EXPECT_EQ (plugin->getPluginDescription().version, "1.0.0");
    EXPECT_FALSE (plugin->getPluginDescription().isInstrument);

    const juce::StringArray expected { "Fuzz", "BPM Mode", "BPM", "BPM Auto Mode", "Tone",
                                       "Bass", "Gate", "Bias", "Glassy Cleans", "Bypass" };
    juce::StringArray names;
    for (auto* p : plugin->getParameters())
        names.add (p->getName (100));

    EXPECT_EQ (names, expected);
    // Index 4 is Tone, whose default of 4.46 reads as 4.5 with one decimal.
    EXPECT_EQ (plugin->getParameters()[4]->getCurrentValueAsText(), "4.5");
}

TEST (HostedPlugin, StateSurvivesSaveAndRestoreThroughTheHost)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& params = plugin->getParameters();
    // Normalised values for the first nine; Bypass keeps its default. 0.3 for BPM, for example, is
    // 150 on its range of 0 to 500.
    const float chosen[] = { 0.7f, 1.0f, 0.3f, 1.0f, 0.9f, 0.2f, 0.1f, 0.8f, 1.0f };
    for (int i = 0; i < 9; ++i)
        params[i]->setValueNotifyingHost (chosen[i]);
    // Read back from the plugin instead of reusing chosen, so the comparison is with what the
    // plugin really holds.
    const auto saved = valuesOf (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto restored = loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    // A fresh instance must differ from the saved values, or a restore that did nothing would
    // pass.
    ASSERT_NE (valuesOf (*restored), saved);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    const auto values = valuesOf (*restored);
    ASSERT_EQ (values.size(), saved.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], saved[i], 1.0e-6f) << params[(int) i]->getName (100);
}

TEST (HostedPlugin, EditorOpensInARealWindowAndClosesCleanly)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no X display: run under xvfb-run";

    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 960);
        EXPECT_EQ (editor->getHeight(), 540);

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        EXPECT_TRUE (editor->isShowing());
        ASSERT_NE (editor->getPeer(), nullptr);
        editor->getPeer()->performAnyPendingRepaintsNow();

        // createEditorIfNeeded hands back the active editor if there is one, so this one must be
        // gone before the next round. The short dispatch afterwards lets messages left over from
        // closing the window run.
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}
