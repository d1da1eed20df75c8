#pragma once

// The freshly built module, loaded through JUCE's VST3 hosting as a DAW loads it.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, GRAVELHOUND_BUILT_VST3);

    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << GRAVELHOUND_BUILT_VST3 << ", found " << found.size();
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
