#include "FlacDecoder.h"

// The library's callbacks, with the decoder as their client data.
struct FlacDecoder::Callbacks
{
    static FlacDecoder& of (void* client)   { return *static_cast<FlacDecoder*> (client); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& self = of (client);
        const auto got = self.source.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20));
        *bytes = (size_t) juce::jmax (0, got);
        self.bytesTaken += (juce::int64) *bytes;
        return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* client)
    {
        return of (client).source.isExhausted();
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& self = of (client);
        const auto& info = block->data.stream_info;
        self.streamInfo = { (int) info.channels, (int) info.bits_per_sample, (double) info.sample_rate,
                            (juce::int64) juce::jmin (info.total_samples, (FLAC__uint64) std::numeric_limits<juce::int64>::max()) };
        self.found = true;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* client)
    {
        auto& self = of (client);
        const auto& header = frame->header;
        if (self.damaged || ! self.found || (int) header.channels != self.streamInfo.channels
                         || (int) header.bits_per_sample != self.streamInfo.bitsPerSample)
        {
            self.damaged = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        self.frameLength = (int) header.blocksize;
        self.frame.resize ((size_t) header.channels * header.blocksize);

        // As the framework's FLAC reader shifts them, so that both read the
        // same file to the same floats; through unsigned, where a negative
        // sample's shift is defined.
        const auto shift = 32 - self.streamInfo.bitsPerSample;
        for (unsigned c = 0; c < header.channels; ++c)
        {
            auto* out = self.frame.data() + (size_t) c * header.blocksize;
            for (unsigned i = 0; i < header.blocksize; ++i)
                out[i] = (int) ((juce::uint32) buffer[c][i] << shift);
        }
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // The library goes on past damage: it hands over silence for a frame
    // that fails its checksum, and skips to the next frame it can find.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        of (client).damaged = true;
    }
};

void FlacDecoder::DecoderDeleter::operator() (FLAC__StreamDecoder* d) const
{
    FLAC__stream_decoder_delete (d);
}

FlacDecoder::FlacDecoder (juce::InputStream& stream)
    : source (stream), decoder (FLAC__stream_decoder_new())
{
    if (decoder == nullptr)
        return;

    // No seeking: the stream is read once, from its start to its end.
    const auto initialised = FLAC__stream_decoder_init_stream (decoder.get(), Callbacks::read, nullptr, nullptr, nullptr,
                                                               Callbacks::atEnd, Callbacks::write, Callbacks::metadata,
                                                               Callbacks::error, this);
    if (initialised != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()))
        found = false;
}

FlacDecoder::~FlacDecoder() = default;

int FlacDecoder::decodeNextFrame()
{
    if (! found || damaged)
        return -1;

    // Each call decodes a frame, skips bytes, or ends the stream; one that
    // does none of these would be asked again for ever.
    for (;;)
    {
        const auto bytesBefore = bytesTaken;
        frameLength = 0;

        if (! FLAC__stream_decoder_process_single (decoder.get()) || damaged)
            return -1;
        if (frameLength > 0)
            return frameLength;
        if (FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM)
            return 0;
        if (bytesTaken == bytesBefore)
            return -1;
    }
}
