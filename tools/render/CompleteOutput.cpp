#include "CompleteOutput.h"

#include <map>
#include <set>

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

void removeUnfinishedCopies (const std::vector<juce::File>& outputs)
{
    // Each folder is looked through once, however many outputs it holds.
    std::map<juce::File, std::set<juce::String>> namesIn;
    for (const auto& output : outputs)
        namesIn[output.getParentDirectory()].insert (output.getFileName());

    // Where the writer keeps a file until it is whole: "." and the output's
    // name without its ending, "_temp" and eight hex digits at most, then the
    // ending.
    for (const auto& [folder, names] : namesIn)
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*_temp*", juce::File::findFiles))
        {
            const auto name = entry.getFile().getFileNameWithoutExtension();
            const auto temp = name.lastIndexOf ("_temp");
            const auto digits = name.substring (temp + 5);
            if (digits.isNotEmpty() && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef")
                && names.count (name.substring (1, temp) + entry.getFile().getFileExtension()) != 0)
                entry.getFile().deleteFile();
        }
}
