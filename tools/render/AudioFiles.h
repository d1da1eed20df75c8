#pragma once

// Writing results so that a target file is either complete or untouched.

#include <atomic>
#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

#include "OutputFormat.h"

// Lets the writer fill a hidden temporary file beside the target and renames
// it over the target only when the writer reports success, so a failed or
// interrupted run never leaves a partial file under the target's name.
bool writeAtomically (const juce::File& target, const std::function<bool (const juce::File&)>& writer,
                      juce::String& error);

// The audio as a file of the given format: WAV with 32-bit float or PCM
// samples, FLAC or AIFF with PCM samples (see holdsBits). Writing gives up,
// leaving nothing, as soon as `stop` turns true.
bool writeAudioFile (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                     OutputFormat format, int bitsPerSample, juce::String& error,
                     const std::atomic<bool>* stop = nullptr);
