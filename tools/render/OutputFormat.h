#pragma once

// The file formats the renderer writes, chosen by the output's name or, for a
// batch, by --format, and the sample sizes each can hold.

#include <optional>

#include <juce_core/juce_core.h>

enum class OutputFormat { wav, flac, aiff };

// By the file name's ending: .wav, .flac, .aif or .aiff, in any case.
std::optional<OutputFormat> outputFormatForFile (const juce::File& file);

// By name: wav, flac or aiff.
std::optional<OutputFormat> outputFormatNamed (const juce::String& name);

// The ending a batch gives the files it writes.
juce::String extensionFor (OutputFormat format);

juce::String nameOf (OutputFormat format);

// WAV holds 32-bit float and 24- or 16-bit PCM; FLAC and AIFF hold PCM only.
bool holdsBits (OutputFormat format, int bitsPerSample);
int defaultBits (OutputFormat format);
juce::String bitsChoices (OutputFormat format);

extern const char* const acceptedEndings;
