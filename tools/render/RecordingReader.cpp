#include "RecordingReader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include <juce_audio_formats/juce_audio_formats.h>

#include "FlacDecoder.h"

juce::int64 mostFramesFlacCanHold (juce::int64 bytes)
{
    return bytes / 10 * 65536;
}

namespace
{
    // The frames read at a time: small enough that a request to stop is heard
    // within milliseconds, large enough to cost nothing.
    constexpr int framesPerRead = 65536;

    // Thrown out of the framework's WAV and AIFF readers (plain C++ that
    // cleans up as it unwinds; never out of libFLAC's C) when they keep
    // asking for bytes past the end: an AIFF header that promises 65,535
    // comments in a file of thirty bytes had one read them all from nothing.
    struct ReadsPastTheEnd {};

    // Every reader's bytes come through here. It counts what a reading pass
    // really got: the framework's WAV and AIFF readers seek to the frames
    // asked for, read them, and fill with silence whatever the bytes do not
    // hold, without saying so. And once a stop is requested it hands over
    // nothing more, so that no reader waits again on bytes that may never
    // come (a pipe's, say) after the request has interrupted the one wait.
    class WatchedStream final : public juce::InputStream
    {
    public:
        // Only the first `shown` bytes are shown to the reader.
        WatchedStream (std::unique_ptr<juce::InputStream> bytes, juce::int64 shown, const std::atomic<bool>& stopRequested,
                       bool throwWhenReadPastTheEnd)
            : source (std::move (bytes)), length (shown), stop (stopRequested), throwPastTheEnd (throwWhenReadPastTheEnd) {}

        juce::int64 getTotalLength() override   { return length; }
        bool isExhausted() override              { return source->getPosition() >= length; }
        juce::int64 getPosition() override       { return source->getPosition(); }

        bool setPosition (juce::int64 position) override
        {
            deliveredSinceSeek = 0;
            ranDry = false;
            return source->setPosition (position);
        }

        int read (void* destination, int bytes) override
        {
            const auto shown = (int) juce::jlimit ((juce::int64) 0, (juce::int64) bytes, length - source->getPosition());
            const auto got = stop.load() ? 0 : juce::jmax (0, source->read (destination, shown));
            deliveredSinceSeek += got;
            ranDry = ranDry || got < bytes;

            // A reader meets the end a few times at most; a header's counts
            // of things in the file make a damaged one ask again and again.
            if (got == 0 && bytes > 0 && ++readsOfNothing > 1000 && throwPastTheEnd)
                throw ReadsPastTheEnd {};
            return got;
        }

        juce::int64 deliveredSinceSeek = 0;
        bool ranDry = false;

    private:
        std::unique_ptr<juce::InputStream> source;
        const juce::int64 length;
        const std::atomic<bool>& stop;
        const bool throwPastTheEnd;
        int readsOfNothing = 0;
    };

    enum class Kind { wav, aiff, flac };

    // Whether the framework's AIFF reader walks an Apple loop's category
    // chunk ("cate") without reading past it. It reads the chunk's bytes
    // after the first four and steps through them 50, 118 or 168 bytes at a
    // time, looking at three bytes wherever it lands, however few are left
    // there. A chunk of fewer than four bytes has it read all the rest of
    // what it is shown, which no sound file asks for, so that is refused
    // too, as are tags that are not plain ASCII: those could still decode as
    // one of the genres it steps further for.
    // The chunk lies inside what the reader is shown.
    bool categoriesStayInside (juce::InputStream& bytes, juce::int64 chunkStart, juce::int64 size)
    {
        if (size < 4)
            return false;
        const auto start = chunkStart + 8 + 4;
        const auto length = size - 4;
        if (length == 0)
            return true;

        juce::MemoryBlock block;
        if (! bytes.setPosition (start) || bytes.readIntoMemoryBlock (block, (ssize_t) length) != (size_t) length)
            return false;
        const auto* data = static_cast<const unsigned char*> (block.getData());
        const auto end = (size_t) length;

        const auto isTag = [&] (size_t at)
        {
            return data[at] >= 'A' && data[at] <= 'Z' && data[at + 1] >= 'a' && data[at + 1] <= 'z'
                && data[at + 2] >= 'a' && data[at + 2] <= 'z';
        };
        static const char* const genres[] { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic",
                                            "Cinematic/New Age", "Orchestral", "Country/Folk", "Experimental",
                                            "Other Genre" };

        for (size_t at = 0; at < end;)
        {
            if (end - at < 3)
                return false;

            bool genre = false;
            if (isTag (at))
            {
                size_t tagEnd = at;
                while (tagEnd < end && data[tagEnd] != 0)
                    if (data[tagEnd++] >= 0x80)
                        return false;
                const std::string tag (reinterpret_cast<const char*> (data + at), tagEnd - at);
                genre = std::find (std::begin (genres), std::end (genres), tag) != std::end (genres);
            }

            at += genre ? 118 : 50;
            if (at < end && data[at] == 0)
            {
                if (at + 52 < end && isTag (at + 50))         at += 50;
                else if (at + 120 < end && isTag (at + 118))  at += 118;
                else if (at + 170 < end && isTag (at + 168))  at += 168;
            }
        }
        return true;
    }

    // How much of a WAV or AIFF file to show its reader: all of it, or up to
    // the first chunk, other than the audio's, that claims more bytes than
    // the file has left, or that is a category chunk the framework's AIFF
    // reader would read past. The framework's readers make room for what a chunk
    // claims before reading it, and walk what they made room for: a 208-byte
    // WAV whose sampler chunk claimed gigabytes had one allocate them and
    // work through them for minutes. A file cut inside such a chunk then
    // reads as if it ended before it, which keeps any audio before the cut.
    juce::int64 bytesToShow (Kind kind, juce::InputStream& bytes)
    {
        const auto total = bytes.getTotalLength();
        if (total < 0)
            return std::numeric_limits<juce::int64>::max();
        const bool bigEndian = kind == Kind::aiff;
        const auto* audioChunk = bigEndian ? "SSND" : "data";

        char chunk[8];
        for (juce::int64 position = 12; position + 8 <= total;)
        {
            if (! bytes.setPosition (position) || bytes.read (chunk, 8) != 8)
                break;

            const auto size = (juce::int64) (bigEndian ? juce::ByteOrder::bigEndianInt (chunk + 4)
                                                       : juce::ByteOrder::littleEndianInt (chunk + 4));
            const auto end = position + 8 + size;
            if (end > total)
                return std::memcmp (chunk, audioChunk, 4) == 0 ? total : position;
            if (bigEndian && std::memcmp (chunk, "cate", 4) == 0 && ! categoriesStayInside (bytes, position, size))
                return position;
            position = end + (size & 1);
        }
        return total;
    }

    juce::StringArray extensionsOf (Kind kind)
    {
        switch (kind)
        {
            case Kind::wav:  return juce::WavAudioFormat().getFileExtensions();
            case Kind::aiff: return juce::AiffAudioFormat().getFileExtensions();
            case Kind::flac: return juce::FlacAudioFormat().getFileExtensions();
        }
        return {};
    }

    // The kind the name's ending suggests first, then the others, as a file
    // named for one format may hold another.
    std::vector<Kind> kindsToTry (const juce::String& name)
    {
        std::vector<Kind> kinds { Kind::wav, Kind::aiff, Kind::flac };
        const auto ending = name.fromLastOccurrenceOf (".", true, false);
        std::stable_partition (kinds.begin(), kinds.end(),
                               [&] (Kind k) { return ending.isNotEmpty() && extensionsOf (k).contains (ending, true); });
        return kinds;
    }

    // One recording opened by the reader of its kind, with what its header says.
    struct OpenedRecording
    {
        Kind kind = Kind::wav;
        int channels = 0, bitsPerSample = 0;
        double sampleRate = 0.0;
        juce::int64 promisedFrames = 0;
        juce::int64 bytes = 0;

        // WAV and AIFF: the framework's reader, which owns the bytes.
        std::unique_ptr<juce::AudioFormatReader> pcm;
        WatchedStream* counted = nullptr;

        // FLAC: the bytes, and the decoder reading them.
        std::unique_ptr<WatchedStream> flacBytes;
        std::unique_ptr<FlacDecoder> flac;

        int bytesPerFrame() const   { return channels * bitsPerSample / 8; }

        // The most frames the bytes can hold, whatever the header promises.
        juce::int64 framesAtMost() const
        {
            if (kind == Kind::flac)
                return mostFramesFlacCanHold (bytes);
            return juce::jmin (promisedFrames, bytes / juce::jmax (1, bytesPerFrame()));
        }
    };

    std::optional<OpenedRecording> open (Kind kind, const RecordingBytes& source, const std::atomic<bool>& stop)
    {
        auto opening = source();
        if (opening == nullptr)
            return {};
        const auto length = opening->getTotalLength();
        const auto shown = kind != Kind::flac ? bytesToShow (kind, *opening)
                         : length < 0 ? std::numeric_limits<juce::int64>::max() : length;
        if (! opening->setPosition (0))
            return {};
        auto bytes = std::make_unique<WatchedStream> (std::move (opening), shown, stop, kind != Kind::flac);

        OpenedRecording opened;
        opened.kind = kind;
        opened.bytes = juce::jmax ((juce::int64) 0, bytes->getTotalLength());

        if (kind == Kind::flac)
        {
            opened.flacBytes = std::move (bytes);
            opened.flac = std::make_unique<FlacDecoder> (*opened.flacBytes);
            if (! opened.flac->isFlac())
                return {};

            const auto& info = opened.flac->info();
            opened.channels = info.channels;
            opened.bitsPerSample = info.bitsPerSample;
            opened.sampleRate = info.sampleRate;
            opened.promisedFrames = info.promisedFrames;
            return opened;
        }

        std::unique_ptr<juce::AudioFormat> format;
        if (kind == Kind::wav)
            format = std::make_unique<juce::WavAudioFormat>();
        else
            format = std::make_unique<juce::AiffAudioFormat>();

        opened.counted = bytes.get();
        try
        {
            opened.pcm.reset (format->createReaderFor (bytes.release(), true));
        }
        catch (const ReadsPastTheEnd&)
        {
            return {};
        }
        if (opened.pcm == nullptr)
            return {};

        // Unsigned in the framework, where a damaged header's negative size
        // shows as a huge one; as ints they read as the header wrote them.
        opened.channels = (int) opened.pcm->numChannels;
        opened.bitsPerSample = (int) opened.pcm->bitsPerSample;
        opened.sampleRate = opened.pcm->sampleRate;
        opened.promisedFrames = juce::jmax ((juce::int64) 0, opened.pcm->lengthInSamples);
        return opened;
    }

    std::optional<OpenedRecording> openAnyKind (const juce::String& name, const RecordingBytes& bytes,
                                                const std::atomic<bool>& stop)
    {
        for (const auto kind : kindsToTry (name))
        {
            if (stop.load())
                return {};
            if (auto opened = open (kind, bytes, stop))
                return opened;
        }
        return {};
    }

    juce::String hertz (double rate)
    {
        const auto whole = std::isfinite (rate) && rate == std::floor (rate) && std::abs (rate) < 1e15;
        return (whole ? juce::String ((juce::int64) rate) : juce::String (rate)) + " Hz";
    }

    // Why no recording can be what the header says, or nothing.
    juce::String refusal (const OpenedRecording& r)
    {
        if (r.channels < 1 || r.channels > 2)
            return juce::String (r.channels) + " channels; only mono and stereo are rendered";

        if (! (r.sampleRate >= lowestRecordingRate && r.sampleRate <= highestRecordingRate))
            return "its sample rate, " + hertz (r.sampleRate) + ", is not one a recording has ("
                 + hertz (lowestRecordingRate) + " to " + hertz (highestRecordingRate) + ")";

        if (r.kind == Kind::flac ? (r.bitsPerSample < 4 || r.bitsPerSample > 32)
                                 : (r.bitsPerSample < 8 || r.bitsPerSample > 32 || r.bitsPerSample % 8 != 0))
            return "its samples are of " + juce::String (r.bitsPerSample) + " bits, which "
                 + (r.kind == Kind::flac ? "FLAC holds from 4 to 32" : "WAV and AIFF hold as 8, 16, 24 or 32");

        return {};
    }

    // The rest of the bytes' frames are silence that only the header speaks of.
    juce::int64 readPcm (OpenedRecording& r, juce::AudioBuffer<float>& audio, const std::atomic<bool>& stop)
    {
        const auto atMost = r.framesAtMost();
        audio.setSize (r.channels, (int) atMost);

        for (juce::int64 start = 0; start < atMost; start += framesPerRead)
        {
            if (stop.load())
                return start;

            const auto frames = (int) juce::jmin ((juce::int64) framesPerRead, atMost - start);
            try
            {
                r.pcm->read (&audio, (int) start, frames, start, true, true);
            }
            catch (const ReadsPastTheEnd&)
            {
                return start;
            }

            if (r.counted->ranDry)
                return start + r.counted->deliveredSinceSeek / r.bytesPerFrame();
        }
        return atMost;
    }

    // The frames that decode, up to the end of the stream or to damage,
    // which `damaged` then reports.
    juce::int64 readFlac (OpenedRecording& r, juce::AudioBuffer<float>& audio, const std::atomic<bool>& stop, bool& damaged)
    {
        // Room for what the header promises, but for no more frames than
        // there are bytes, which music never comes near; doubled whenever
        // more decodes (long silences can).
        const auto promised = r.promisedFrames > 0 ? r.promisedFrames : r.bytes;
        audio.setSize (r.channels, (int) juce::jlimit ((juce::int64) 1, (juce::int64) std::numeric_limits<int>::max(),
                                                       juce::jmin (promised, r.bytes)));

        constexpr auto toFloat = 1.0f / static_cast<float> (0x7fffffff);
        juce::int64 decoded = 0;

        while (! stop.load())
        {
            const auto frames = r.flac->decodeNextFrame();
            if (frames <= 0)
            {
                damaged = frames < 0;
                return decoded;
            }

            if (decoded + frames > std::numeric_limits<int>::max())
                return std::numeric_limits<juce::int64>::max();

            if (decoded + frames > audio.getNumSamples())
                audio.setSize (r.channels, (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(),
                                                             juce::jmax (decoded + frames, 2 * (juce::int64) audio.getNumSamples())),
                               true, false, true);

            for (int c = 0; c < r.channels; ++c)
                juce::FloatVectorOperations::convertFixedToFloat (audio.getWritePointer (c, (int) decoded), r.flac->channel (c),
                                                                  toFloat, frames);
            decoded += frames;
        }
        return decoded;
    }

    RecordingBytes bytesOf (const juce::File& file)
    {
        return [file]() -> std::unique_ptr<juce::InputStream> { return file.createInputStream(); };
    }

    juce::String seconds (juce::int64 frames, double rate)
    {
        const auto s = (double) frames / rate;
        return juce::String (s, s < 10.0 ? 2 : 1) + " s";
    }
}

Recording readRecording (const juce::String& name, const RecordingBytes& bytes, const std::atomic<bool>& stop)
{
    Recording recording;
    const auto cannotRead = [&] (const juce::String& why)
    {
        recording.error = "cannot read " + name + ": " + why;
        return std::move (recording);
    };

    auto opened = openAnyKind (name, bytes, stop);
    if (stop.load())
        return recording;
    if (! opened)
        return cannotRead ("not a WAV, AIFF or FLAC file");
    if (const auto why = refusal (*opened); why.isNotEmpty())
        return cannotRead (why);
    if (opened->kind != Kind::flac && opened->framesAtMost() > std::numeric_limits<int>::max())
        return cannotRead ("longer than the renderer can hold");

    auto& audio = recording.audio;
    bool damaged = false;
    const auto frames = opened->kind == Kind::flac ? readFlac (*opened, audio, stop, damaged) : readPcm (*opened, audio, stop);
    if (stop.load())
        return {};
    if (frames > std::numeric_limits<int>::max())
        return cannotRead ("longer than the renderer can hold");

    audio.setSize (opened->channels, (int) frames, true, false, true);
    recording.sampleRate = opened->sampleRate;
    recording.format = opened->kind == Kind::wav ? "WAV" : opened->kind == Kind::aiff ? "AIFF" : "FLAC";

    if (frames < opened->promisedFrames)
        recording.warning = name + " holds " + seconds (frames, recording.sampleRate) + " of the "
                          + seconds (opened->promisedFrames, recording.sampleRate) + " its header promises: rendering what it holds";
    else if (damaged && opened->promisedFrames == 0)
        recording.warning = name + " is damaged after " + seconds (frames, recording.sampleRate) + ": rendering what comes before";
    return recording;
}

Recording readRecording (const juce::File& file, const std::atomic<bool>& stop)
{
    if (! file.existsAsFile())
    {
        Recording missing;
        missing.error = "cannot read " + file.getFullPathName() + ": no such file";
        return missing;
    }

    return readRecording (file.getFullPathName(), bytesOf (file), stop);
}

Recording readRecording (const juce::File& file)
{
    const std::atomic<bool> never { false };
    return readRecording (file, never);
}

double recordingLength (const juce::File& file)
{
    const std::atomic<bool> never { false };
    const auto opened = openAnyKind (file.getFileName(), bytesOf (file), never);
    if (! opened || refusal (*opened).isNotEmpty())
        return 0.0;
    return (double) juce::jmin (opened->promisedFrames, opened->framesAtMost()) / opened->sampleRate;
}
