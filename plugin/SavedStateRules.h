#pragma once

// What restored state may hold before it reaches the parameters. Hosts hand
// over whatever their project files contain, damaged or from older versions;
// data that fails these rules counts as unreadable and changes nothing.

#include <optional>
#include <string_view>

#include <juce_audio_processors/juce_audio_processors.h>

namespace savedState
{
    // How deep the plug-in's own state nests: its root, and a child for each
    // parameter under it. It has never written anything deeper.
    constexpr int deepestState = 2;

    // Whether XML text is safe to give the framework's reader: strict UTF-8,
    // no processing instruction but the declaration, and no element more than
    // `deepest` levels down.
    bool isReadableXml (std::string_view text, int deepest);

    // The text the framework would unwrap from a blob in its wrapper for XML
    // state and hand its reader, or none if it would read nothing.
    std::optional<std::string_view> unwrappedText (const void* data, int sizeInBytes);

    // Whether the text the framework would unwrap from this blob is safe to
    // give its XML reader, as the plug-in's own state. A blob the framework
    // reads nothing from passes.
    bool wrapsReadableText (const void* data, int sizeInBytes);

    // Whether every element, at any depth, names each of its attributes once.
    bool namesEachAttributeOnce (const juce::XmlElement& element);

    // Whether a text the framework reads as binary data in its base64 (the
    // size in bytes, a point, then the characters) states no more bytes than
    // its characters carry, and not fewer than none. A text without a point
    // is no binary data to the framework, and passes.
    bool statesWhatItCarries (const juce::String& base64);

    // Whether every binary value in the tree's XML ("base64:" before an
    // attribute's name), at any depth, states what it carries.
    bool binaryValuesFit (const juce::XmlElement& element);

    // The state to adopt: every parameter the data does not name, or names with
    // a value that is not a number, keeps its current value, and every stored
    // value is read by the plug-in's own number reader.
    juce::ValueTree withUnreadableValuesKept (juce::ValueTree state, juce::AudioProcessorValueTreeState& parameters);

    // After a restore, every switch holds exactly the value it was restored
    // to, and hosts are told.
    void showRestoredSwitches (juce::AudioProcessorValueTreeState& parameters);
}
