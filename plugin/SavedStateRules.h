#pragma once

// What restored state may hold before it reaches the parameters. Hosts hand
// over whatever their project files contain, damaged or from older versions;
// data that fails these rules counts as unreadable and changes nothing.

#include <juce_audio_processors/juce_audio_processors.h>

namespace savedState
{
    // Whether the text the framework would unwrap from this blob is safe to
    // give its XML reader. A blob the framework reads nothing from passes.
    bool wrapsReadableText (const void* data, int sizeInBytes);

    // Whether every element, at any depth, names each of its attributes once.
    bool namesEachAttributeOnce (const juce::XmlElement& element);

    // The state to adopt: every parameter the data does not name, or names with
    // a value that is not a number, keeps its current value, and every stored
    // value is read by the plug-in's own number reader.
    juce::ValueTree withUnreadableValuesKept (juce::ValueTree state, juce::AudioProcessorValueTreeState& parameters);
}
