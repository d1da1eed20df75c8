#pragma once

// The renderer's command line, read and checked before anything is loaded or
// written.

#include <optional>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

#include "Automation.h"
#include "BatchShard.h"
#include "OutputFormat.h"

struct RenderOptions
{
    juce::File input, output;            // one recording
    std::vector<juce::File> inputs;      // a batch: every INPUT, rendered into outputFolder
    juce::File outputFolder;             // -o DIR; empty: not a batch
    juce::File manifest;                 // --manifest: the batch's renders, each with settings of its own
    bool keepGoing = false;              // render a manifest's good rows when some are bad
    bool onlyMissing = false;            // render only the outputs missing or incomplete
    std::optional<Shard> shard;          // render only this part of the batch
    int jobs = 1;                        // a batch's workers
    juce::File plugin;                   // empty: the default search
    juce::File stateIn, stateOut, plot;  // empty: not asked for
    juce::String preset;                                           // --preset: a factory preset's name
    std::vector<std::pair<juce::String, juce::String>> settings;   // --set NAME=VALUE, in order
    std::vector<AutomationLane> automation;                        // --automate, in order
    std::optional<double> tempo;
    OutputFormat format = OutputFormat::wav;
    int bitsPerSample = 32;
    bool list = false, listPresets = false, help = false;

    // The options a batch renders every file with, as they were given.
    juce::StringArray perFileArguments;

    bool isBatch() const   { return outputFolder != juce::File(); }
};

struct ParsedOptions
{
    RenderOptions options;
    juce::String error;   // empty when the command line is usable
};

// Relative paths are taken from the working directory given; a batch's
// default number of workers is the number of cores given.
ParsedOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory,
                                  int cores = 1);

extern const char* const renderUsage;

// The factory presets' names, as --preset takes them.
juce::StringArray factoryPresetNames();
