// libFuzzer harness: any bytes a folder of recordings could hold, read as the
// renderer reads a file: its kind found by its name and then by its content,
// each format's reader, and the checks on what the header says. The first
// byte picks the name the rest arrives under, so that every kind of content
// meets every reader first. Besides crashes, sanitizer reports and reads that
// never end (libFuzzer's -timeout), it stops on a recording that breaks the
// renderer's promises: mono or stereo, a rate a recording can have, and never
// more audio than the bytes can hold.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "RecordingReader.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    static const char* const names[] { "take.wav", "take.aiff", "take.flac", "take" };
    const auto name = names[data[0] % std::size (names)];
    const auto* bytes = data + 1;
    const auto length = size - 1;

    const std::atomic<bool> never { false };
    const auto recording = readRecording (name, [&] { return std::make_unique<juce::MemoryInputStream> (bytes, length, false); },
                                          never);
    if (recording.error.isNotEmpty())
        return 0;

    const auto channels = recording.audio.getNumChannels();
    const auto frames = (juce::int64) recording.audio.getNumSamples();
    if (channels < 1 || channels > 2)
        __builtin_trap();
    if (! (recording.sampleRate >= lowestRecordingRate && recording.sampleRate <= highestRecordingRate))
        __builtin_trap();

    // Uncompressed, every frame is at least a byte a channel; FLAC decodes to
    // at most what its frames' smallest encoding allows.
    const auto framesAtMost = recording.format == "FLAC" ? mostFramesFlacCanHold ((juce::int64) length)
                                                         : (juce::int64) length / channels;
    if (frames > framesAtMost)
        __builtin_trap();

    return 0;
}
