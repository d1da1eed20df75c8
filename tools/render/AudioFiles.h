#pragma once

// Reading the recording to render and writing results so that a target file
// is either complete or untouched.

#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

#include "OutputFormat.h"

struct Recording
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String error;   // empty when the file was read
};

// A WAV, AIFF or FLAC file of one or two channels, whole, at its own rate.
Recording readRecording (const juce::File& file);

// How long a recording lasts, from its header alone; 0 when it cannot be read.
double recordingLength (const juce::File& file);

// Lets the writer fill a hidden temporary file beside the target and renames
// it over the target only when the writer reports success, so a failed or
// interrupted run never leaves a partial file under the target's name.
bool writeAtomically (const juce::File& target, const std::function<bool (const juce::File&)>& writer,
                      juce::String& error);

// The audio as a file of the given format: WAV with 32-bit float or PCM
// samples, FLAC or AIFF with PCM samples (see holdsBits).
bool writeAudioFile (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                     OutputFormat format, int bitsPerSample, juce::String& error);
