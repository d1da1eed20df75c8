#pragma once

// Reading the recording to render and writing results so that a target file
// is either complete or untouched.

#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

struct Recording
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String error;   // empty when the file was read
};

// A WAV, AIFF or FLAC file of one or two channels, whole, at its own rate.
Recording readRecording (const juce::File& file);

// Lets the writer fill a hidden temporary file beside the target and renames
// it over the target only when the writer reports success, so a failed or
// interrupted run never leaves a partial file under the target's name.
bool writeAtomically (const juce::File& target, const std::function<bool (const juce::File&)>& writer,
                      juce::String& error);

// The audio as a WAV file: 32-bit float, or 24-bit PCM.
bool writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
               int bitsPerSample, juce::String& error);
