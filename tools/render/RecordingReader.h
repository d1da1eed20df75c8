#pragma once

// Reading the recording to render from bytes that may be damaged or made up:
// its kind found by its name and then by its content, every answer of the
// format's reader checked before it is believed, and never more audio than
// the bytes hold. A file whose header promises more than it holds is rendered
// to what it holds, with a warning; one whose channels, sample rate or sample
// size no recording can have is refused in one line.

#include <atomic>
#include <functional>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

struct Recording
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String format;    // "WAV", "AIFF" or "FLAC": what the bytes held, whatever the name
    juce::String error;     // empty when the file was read
    juce::String warning;   // what the file promised and did not hold, if anything
};

// Where a recording's bytes come from: a fresh stream from their start on
// every call, or nullptr when they cannot be opened.
using RecordingBytes = std::function<std::unique_ptr<juce::InputStream>()>;

// The sample rates a recording can have.
inline constexpr double lowestRecordingRate = 8000.0, highestRecordingRate = 768000.0;

// The most frames a FLAC stream of this many bytes can decode to: a frame
// takes at least ten bytes (its header, a constant subframe, its checksum)
// and carries at most 65,536 frames. Long silences come near it; nothing
// else does.
juce::int64 mostFramesFlacCanHold (juce::int64 bytes);

// A WAV, AIFF or FLAC recording of one or two channels, whole, at its own
// rate. `name` is what messages call it, and its ending is the first kind
// tried. Reading ends early, with no audio and no error, once `stop` turns
// true.
Recording readRecording (const juce::String& name, const RecordingBytes& bytes, const std::atomic<bool>& stop);
Recording readRecording (const juce::File& file, const std::atomic<bool>& stop);
Recording readRecording (const juce::File& file);

// How long a recording lasts, from its header and its size alone, at most
// what its bytes could hold; 0 when it would be refused.
double recordingLength (const juce::File& file);
