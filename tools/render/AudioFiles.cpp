#include "AudioFiles.h"

Recording readRecording (const juce::File& file)
{
    Recording recording;

    if (! file.existsAsFile())
    {
        recording.error = "cannot read " + file.getFullPathName() + ": no such file";
        return recording;
    }

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        recording.error = "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file";
        return recording;
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        recording.error = file.getFileName() + " has " + juce::String (reader->numChannels)
                        + " channels: only mono and stereo are rendered";
        return recording;
    }

    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->sampleRate <= 0.0)
    {
        recording.error = "cannot read " + file.getFullPathName() + ": too long or without a sample rate";
        return recording;
    }

    const auto length = (int) reader->lengthInSamples;
    recording.audio.setSize ((int) reader->numChannels, length);

    if (! reader->read (&recording.audio, 0, length, 0, true, true))
    {
        recording.error = "cannot read " + file.getFullPathName() + ": the audio data is damaged";
        return recording;
    }

    recording.sampleRate = reader->sampleRate;
    return recording;
}

double recordingLength (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr && reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

bool writeAtomically (const juce::File& target, const std::function<bool (const juce::File&)>& writer,
                      juce::String& error)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    if (writer (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary())
        return true;

    error = "cannot write " + target.getFullPathName();
    return false;
}

bool writeAudioFile (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                     OutputFormat format, int bitsPerSample, juce::String& error)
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

        if (writer == nullptr)
            return false;

        // The writer owns the stream from here and finishes the file's header
        // when it goes.
        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }, error);
}
