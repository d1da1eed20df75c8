/*
 * Saves audio by having a callback fill a temporary file, which replaces the target once the
 * callback returns true. writeAudioFile supplies that callback: it opens the stream, picks the
 * format and writes in pieces. A false from any step, a stop request included, leaves the target
 * as it was and gives the same "cannot write" error.
 */
#include "AudioFiles.h"

bool writeAtomically (const juce::File& target, const std::function<bool (const juce::File&)>& writer,
                      juce::String& error)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    // The order matters: the callback's audio writer and stream are destroyed as it returns, so
    // the file is finished and closed before it is renamed.
    if (writer (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary())
        return true;

    error = "cannot write " + target.getFullPathName();
    return false;
}

bool writeAudioFile (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                     OutputFormat format, int bitsPerSample, juce::String& error, const std::atomic<bool>* stop)
{
    return writeAtomically (target, [&] (const juce::File& file)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return false;

        std::unique_ptr<juce::AudioFormat> kind;
        switch (format)
        {
            case OutputFormat::wav:  kind = std::make_unique<juce::WavAudioFormat>(); break;
            case OutputFormat::flac: kind = std::make_unique<juce::FlacAudioFormat>(); break;
            case OutputFormat::aiff: kind = std::make_unique<juce::AiffAudioFormat>(); break;
        }

        std::unique_ptr<juce::AudioFormatWriter> writer (
            kind->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));

        // No writer means the format refused this rate, channel count or bit depth. The stream is
        // still ours then, and its unique_ptr closes it.
        if (writer == nullptr)
            return false;

        // The writer owns the stream from here and finishes the file's header
        // when it goes.
        stream.release();

        // A piece at a time, so that a request to stop is heard at once.
        constexpr int framesPerWrite = 65536;
        // The last piece is whatever remains: 150000 frames go out as 65536, 65536 and 18928.
        for (int start = 0; start < audio.getNumSamples(); start += framesPerWrite)
            if ((stop != nullptr && stop->load())
                || ! writer->writeFromAudioSampleBuffer (audio, start, juce::jmin (framesPerWrite, audio.getNumSamples() - start)))
                return false;
        return true;
    }, error);
}
