#pragma once

// Rendering a folder's worth of recordings: every input gets a renderer
// process of its own, so that each render has its own instance of the hosted
// plug-in and writes exactly what a single render of that file writes, and a
// number of them run at a time.

#include <atomic>
#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

#include "OutputFormat.h"

struct BatchJob
{
    juce::File input, output;
};

// Each input's output in the folder: its own name with the format's ending.
// Refused, with the reason, when two inputs would come to one output or an
// output would overwrite an input.
juce::String planBatch (const std::vector<juce::File>& inputs, const juce::File& folder, OutputFormat format,
                        std::vector<BatchJob>& jobs);

struct BatchResult
{
    int rendered = 0;
    juce::StringArray failures;   // one line per input that could not be rendered
    bool interrupted = false;
};

// Runs `renderer` with perFileArguments, INPUT and OUTPUT for every job,
// `workers` at a time. When stopRequested turns true, running renders are
// interrupted (they leave nothing behind) and no more are started.
BatchResult runBatch (const juce::File& renderer, const juce::StringArray& perFileArguments,
                      const std::vector<BatchJob>& jobs, int workers, const std::atomic<bool>& stopRequested,
                      const std::function<void (int finished)>& onFinished);
