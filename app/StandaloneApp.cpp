// The standalone app: the plug-in's editor in a window of its own, playing
// through the framework's audio devices (JACK, or ALSA directly), with its
// audio settings and the plug-in's state kept in ~/.config/Gravelhound.settings
// as the framework keeps them. It is the framework's own standalone app but
// for two things: a request to end from outside quits the way closing the
// window does, instead of killing the app where it stands; and the window's
// Options menu reaches every parameter, not just the editor's knob.

#include <iostream>

#include "app/AppWindow.h"
#include "app/DamagedSettings.h"
#include "app/TerminationRequests.h"

namespace
{
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX
        options.folderName = "~/.config";
       #endif
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override      { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override   { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override            { return true; }

    void initialise (const juce::String&) override
    {
        // Listened for before the window shows: a session ending as the app
        // starts asks it to end, and saving its state then, like any other
        // time, rather than killing it.
        terminationRequests = std::make_unique<TerminationRequests> ([this] { systemRequestedQuit(); });

        // Set aside before the framework reads it, which happens once, here.
        const auto notice = damagedSettings::setAside (settings.getStorageParameters().getDefaultFile());

        window = std::make_unique<AppWindow> (getApplicationName(), settings.getUserSettings());
        window->setVisible (true);
        if (notice.isNotEmpty())
        {
            std::cerr << notice << std::endl;
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(), notice);
        }
    }

    void shutdown() override
    {
        terminationRequests = nullptr;
        window = nullptr;
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // An open dialog (the audio settings) is closed first, and the
        // request made again once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] { if (auto* app = getInstance()) app->systemRequestedQuit(); });
        else
            quit();
    }

private:
    juce::ApplicationProperties settings;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<TerminationRequests> terminationRequests;
};
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
