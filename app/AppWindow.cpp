#include "app/AppWindow.h"

#include "app/AppPresets.h"

namespace
{
// The framework's own menu entries, by the numbers its handler takes.
enum Choice
{
    audioSettings = 1,
    saveState = 2,
    loadState = 3,
    resetToDefaults = 4,
    parameters = 100,
    firstPreset = 200
};
}

AppWindow::AppWindow (const juce::String& title, juce::PropertySet* settings)
    : StandaloneFilterWindow (title,
                              juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                              settings, false)
{
}

// The parameter window refers to the processor, which the framework's window
// deletes in its own destructor, after this one.
AppWindow::~AppWindow() = default;

void AppWindow::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem (parameters, TRANS ("Parameters..."));

    juce::PopupMenu presets;
    const auto current = appPresets::current (*getAudioProcessor());
    for (size_t i = 0; i < factory::presets.size(); ++i)
    {
        const auto& name = factory::presets[i].name;
        presets.addItem (firstPreset + (int) i, juce::String (name.data(), name.size()), true, current == i);
    }
    menu.addSubMenu (TRANS ("Presets"), presets);
    menu.addSeparator();
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetToDefaults, TRANS ("Reset to default state"));

    menu.showMenuAsync (juce::PopupMenu::Options(),
                        juce::ModalCallbackFunction::forComponent (+[] (int choice, AppWindow* window)
                        {
                            if (window != nullptr)
                                window->handleChoice (choice);
                        }, this));
}

void AppWindow::handleChoice (int choice)
{
    if (choice == parameters)
    {
        showParameters();
        return;
    }

    if (choice >= firstPreset && choice < firstPreset + (int) factory::presets.size())
    {
        appPresets::apply (*getAudioProcessor(), factory::presets[(size_t) (choice - firstPreset)]);
        return;
    }

    // Resetting makes a new processor: the window showing the old one's
    // parameters goes first, and comes back showing the new one's.
    const bool parametersShown = choice == resetToDefaults && parameterWindow != nullptr && parameterWindow->isVisible();
    if (choice == resetToDefaults)
        parameterWindow = nullptr;

    handleMenuResult (choice);

    if (parametersShown)
        showParameters();
}

void AppWindow::showParameters()
{
    if (parameterWindow == nullptr)
    {
        parameterWindow = std::make_unique<ParameterWindow> (*getAudioProcessor());

        // Beside the main window, as far as the screen allows, clear of the knob.
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
        const auto beside = parameterWindow->getBounds().withPosition (getRight(), getY());
        parameterWindow->setBounds (display != nullptr ? beside.constrainedWithin (display->userArea) : beside);
    }

    parameterWindow->setVisible (true);
    parameterWindow->toFront (true);
}
