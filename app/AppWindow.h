#pragma once

#include <memory>

#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/ParameterWindow.h"

// The app's main window: the framework's, holding the plug-in's editor, with
// two entries more in its Options menu: "Parameters...", which opens the
// window of every parameter, and the factory presets.
class AppWindow final : public juce::StandaloneFilterWindow
{
public:
    AppWindow (const juce::String& title, juce::PropertySet* settings);
    ~AppWindow() override;

private:
    void buttonClicked (juce::Button*) override;
    void handleChoice (int choice);
    void showParameters();

    std::unique_ptr<ParameterWindow> parameterWindow;
};
