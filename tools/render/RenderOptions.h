#pragma once

// The renderer's command line, read and checked before anything is loaded or
// written.

#include <optional>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "Automation.h"

struct RenderOptions
{
    juce::File input, output;
    juce::File plugin;                   // empty: the default search
    juce::File stateIn, stateOut, plot;  // empty: not asked for
    std::vector<std::pair<juce::String, juce::String>> settings;   // --set NAME=VALUE, in order
    std::vector<AutomationLane> automation;                        // --automate, in order
    std::optional<double> tempo;
    int bitsPerSample = 32;
    bool list = false, help = false;
};

struct ParsedOptions
{
    RenderOptions options;
    juce::String error;   // empty when the command line is usable
};

// Relative paths are taken from the working directory given.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory);

extern const char* const renderUsage;
