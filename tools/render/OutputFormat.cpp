/*
 * Maps output formats to and from names and file endings, and tells which sample sizes each takes.
 * The names come from nameOf alone: outputFormatNamed compares against it and extensionFor puts a
 * dot before it, so a new format needs a case there as well as a place in the lookups.
 */
#include "OutputFormat.h"

const char* const acceptedEndings = ".wav, .flac, .aif or .aiff";

std::optional<OutputFormat> outputFormatForFile (const juce::File& file)
{
    const auto ending = file.getFileExtension().toLowerCase();
    if (ending == ".wav")                        return OutputFormat::wav;
    if (ending == ".flac")                       return OutputFormat::flac;
    if (ending == ".aif" || ending == ".aiff")    return OutputFormat::aiff;
    return {};
}

std::optional<OutputFormat> outputFormatNamed (const juce::String& name)
{
    for (const auto format : { OutputFormat::wav, OutputFormat::flac, OutputFormat::aiff })
        if (name.equalsIgnoreCase (nameOf (format)))
            return format;
    return {};
}

juce::String extensionFor (OutputFormat format)
{
    return "." + nameOf (format);
}

juce::String nameOf (OutputFormat format)
{
    switch (format)
    {
        case OutputFormat::wav:  return "wav";
        case OutputFormat::flac: return "flac";
        case OutputFormat::aiff: return "aiff";
    }
    return {};
}

bool holdsBits (OutputFormat format, int bitsPerSample)
{
    // The sizes are stated again in defaultBits and bitsChoices, so a change here has to be made
    // in those two as well.
    return bitsPerSample == 24 || bitsPerSample == 16 || (format == OutputFormat::wav && bitsPerSample == 32);
}

int defaultBits (OutputFormat format)
{
    return format == OutputFormat::wav ? 32 : 24;
}

juce::String bitsChoices (OutputFormat format)
{
    return format == OutputFormat::wav ? "32 (float), 24 or 16" : "24 or 16";
}
