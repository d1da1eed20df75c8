#pragma once

// A FLAC stream decoded frame by frame with the reference library, believing
// nothing its header promises: the recording is the frames that really decode.
// (The framework's own FLAC reader takes the header's length as the truth and
// fills whatever the stream does not hold with silence.)

#include <memory>
#include <vector>

#include <FLAC/stream_decoder.h>
#include <juce_core/juce_core.h>

class FlacDecoder
{
public:
    struct StreamInfo
    {
        int channels = 0;
        int bitsPerSample = 0;
        double sampleRate = 0.0;
        juce::int64 promisedFrames = 0;   // 0 when the encoder did not know
    };

    // Reads the stream's metadata from the source, which must outlive the
    // decoder. isFlac() says whether it found a FLAC stream's information.
    explicit FlacDecoder (juce::InputStream& source);
    ~FlacDecoder();

    bool isFlac() const                { return found; }
    const StreamInfo& info() const     { return streamInfo; }

    // Decodes the next audio frame. Returns its length in frames, 0 at the end
    // of the stream, or -1 where the stream is damaged (bytes that are not a
    // frame, a frame that fails its checksum or changes the channel count or
    // sample size) or the decoder stops making progress. Nothing after damage
    // is decoded: frames found beyond it would be spliced on with a gap.
    int decodeNextFrame();

    // The last frame's samples of one channel, as the framework's readers give
    // fixed-point audio: the sample in the most significant bits of an int.
    const int* channel (int index) const   { return frame.data() + (size_t) index * (size_t) frameLength; }

    struct Callbacks;

private:
    juce::InputStream& source;
    StreamInfo streamInfo;
    bool found = false, damaged = false;
    juce::int64 bytesTaken = 0;
    std::vector<int> frame;
    int frameLength = 0;

    struct DecoderDeleter { void operator() (FLAC__StreamDecoder*) const; };
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder;
};
