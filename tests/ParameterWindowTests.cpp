/*
 * Opens the parameter window on a live processor and checks it as a user would see it. The
 * window's controls are not reached by name: rowsOf walks the component tree and groups what is
 * showing by position, so the test depends on the window's layout measurements. Each row is then
 * compared with a table, its control is moved, and the effect is read back from the label beside
 * it and from the processor's parameter.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/ParameterWindow.h"
#include "plugin/PluginProcessor.h"

namespace
{
    // One row of the window as a user reads it: the name, and either a
    // slider with the value text beside it or a switch.
    struct Row
    {
        // The pointers below belong to the window and are valid while it lives. Whichever parts a
        // row lacks stay null.
        juce::String name;
        juce::Slider* slider = nullptr;
        juce::Label* value = nullptr;
        juce::ToggleButton* toggle = nullptr;
    };

    // The rows from top to bottom, found by where their parts sit on the window.
    std::vector<Row> rowsOf (juce::Component& window)
    {
        // Keyed by the vertical centre divided by 40, so parts centred in the same 40 pixel band
        // share a row: centres at 45 and 75 both give 1. The map's ordering then gives top to
        // bottom.
        std::map<int, Row> rows;
        // A std::function captured by reference, so that the lambda can call itself for the
        // children.
        std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
        {
            if (component.isShowing())
            {
                // A component's own position is relative to its parent, so it is converted to
                // window coordinates before parts with different parents are compared.
                const auto bounds = window.getLocalArea (&component, component.getLocalBounds());
                auto& row = rows[bounds.getCentreY() / 40];
                // Labels are told apart by geometry: one starting left of x = 150 is the name, and
                // another exactly 80 wide is the value text. Changing those sizes in the window
                // means changing them here.
                if (auto* slider = dynamic_cast<juce::Slider*> (&component))
                    row.slider = slider;
                else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&component))
                    row.toggle = toggle;
                else if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && bounds.getX() < 150)
                    row.name = label->getText();
                else if (label != nullptr && bounds.getWidth() == 80)
                    row.value = label;
            }
            for (auto* child : component.getChildren())
                visit (*child);
        };
        visit (window);

        std::vector<Row> result;
        // Containers and the window itself also create bands, and a band without a name label is
        // dropped.
        for (auto& [y, row] : rows)
            if (row.name.isNotEmpty())
                result.push_back (row);
        return result;
    }
}

TEST (ParameterWindow, ShowsEveryParameterWithItsRangeAndTextAndMovesIt)
{
    GravelhoundAudioProcessor processor;
    ParameterWindow window (processor);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // Each row's name, the value texts at either end of its range and at the
    // default; switches have no text.
    struct Expected { const char* id; const char* name; const char* lowest; const char* highest; const char* atDefault; };
    const Expected expected[] = {
        { "Fuzz", "Fuzz", "0.0", "11.0", "0.0" },
        { "BPMMode", "BPM Mode", nullptr, nullptr, nullptr },
        { "BPM", "BPM", "0", "500", "120" },
        { "BPM_Host", "BPM Auto Mode", nullptr, nullptr, nullptr },
        { "Tone", "Tone", "0.0", "11.0", "4.5" },
        { "Bass", "Bass", "0.0", "11.0", "0.0" },
        { "Gate", "Gate", "0.0", "11.0", "0.0" },
        { "Bias", "Bias", "0.0", "10.0", "2.6" },
        { "GlassyCleans", "Glassy Cleans", nullptr, nullptr, nullptr },
    };

    const auto rows = rowsOf (window);
    // Also guards the loop, which uses the same index into expected.
    ASSERT_EQ (rows.size(), std::size (expected)) << "every parameter on show, with no scrolling";

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& want = expected[i];
        SCOPED_TRACE (want.name);
        EXPECT_EQ (row.name, want.name);
        auto& parameter = *processor.parameters.getParameter (want.id);

        // A null text marks a switch.
        if (want.lowest == nullptr)
        {
            ASSERT_NE (row.toggle, nullptr);
            row.toggle->triggerClick();
            // triggerClick posts a message instead of clicking at once, so the loop has to run
            // before the parameter is read.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            EXPECT_EQ (parameter.getValue(), 1.0f);
            continue;
        }

        ASSERT_NE (row.slider, nullptr);
        ASSERT_NE (row.value, nullptr);
        // Read before the slider moves, while the parameter still has its default.
        EXPECT_EQ (row.value->getText(), want.atDefault);
        for (const auto& [end, text] : { std::pair { row.slider->getMinimum(), want.lowest },
                                         std::pair { row.slider->getMaximum(), want.highest } })
        {
            // Synchronous notification means listeners have run by the time setValue returns, so
            // no dispatch is needed. Fuzz already sits at its minimum, so for it the step to 11.0
            // is the one that proves the link.
            row.slider->setValue (end, juce::sendNotificationSync);
            EXPECT_EQ (row.value->getText(), text);
            EXPECT_EQ (parameter.getCurrentValueAsText(), text);
        }
    }
}
