#include "CompleteOutput.h"

#include "RecordingReader.h"

bool isCompleteOutput (const juce::File& output, const juce::File& input)
{
    if (! output.existsAsFile())
        return false;

    const auto rendered = readRecording (output);
    if (rendered.error.isNotEmpty() || rendered.warning.isNotEmpty())
        return false;

    // A damaged input renders to what it holds, so its output is held to that.
    const auto source = readRecording (input);
    return source.error.isEmpty()
        && rendered.sampleRate == source.sampleRate
        && rendered.audio.getNumChannels() == source.audio.getNumChannels()
        && rendered.audio.getNumSamples() == source.audio.getNumSamples();
}

void removeUnfinishedCopies (const juce::File& output)
{
    // Where the writer keeps a file until it is whole: ".NAME_temp" and eight
    // hex digits at most, then the ending.
    const auto stem = "." + output.getFileNameWithoutExtension() + "_temp";
    for (const auto& entry : juce::RangedDirectoryIterator (output.getParentDirectory(), false,
                                                            stem + "*" + output.getFileExtension(),
                                                            juce::File::findFiles))
    {
        const auto digits = entry.getFile().getFileNameWithoutExtension().substring (stem.length());
        if (digits.isNotEmpty() && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef"))
            entry.getFile().deleteFile();
    }
}
