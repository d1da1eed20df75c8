#pragma once

// Loading the plug-in through JUCE's VST3 hosting, as a DAW does. A loader
// asks a bundle for its description once and then makes every further
// instance from it, so a renderer that plays many recordings pays for the
// module's scan once, while each recording still gets an instance of its own.

#include <map>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

class PluginLoader
{
public:
    // The module sets its framework up (a message thread, the windowing
    // system) while any of its objects lives, and takes it down with the last
    // one. A loader that renders many recordings keeps one idle instance of
    // each module for as long as it lives, as a session with the plug-in on
    // another track does, so that this happens once rather than per file.
    explicit PluginLoader (bool keepModulesAwake = false) : keepAwake (keepModulesAwake) {}

    // A new instance from the bundle, or nullptr with the reason in error.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error);

private:
    const bool keepAwake;
    juce::VST3PluginFormat format;
    std::map<juce::String, juce::PluginDescription> descriptions;                 // by the bundle's full path
    std::map<juce::String, std::unique_ptr<juce::AudioPluginInstance>> idle;     // likewise, when kept awake
};
