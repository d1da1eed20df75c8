#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Every parameter of the plug-in in a window of its own. The plug-in's editor
// shows the Fuzz knob alone, which a host makes up for with its own controls;
// the app has no host, so it shows the framework's generic controls instead:
// one row for each parameter, with the name, range and value text a host
// shows for it. Closing the window hides it.
class ParameterWindow final : public juce::DocumentWindow
{
public:
    explicit ParameterWindow (juce::AudioProcessor& processor);

    void closeButtonPressed() override;

    static constexpr auto title = "Gravelhound Parameters";
};
