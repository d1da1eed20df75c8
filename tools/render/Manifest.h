#pragma once

// A manifest: a batch whose every render has settings of its own, one CSV row
// per render under a header that names the columns. `input` is the recording
// (relative to the manifest's folder); `output` is where its render goes in
// the batch's folder (by default the input's name with the batch's ending);
// `automate` holds lanes as --automate takes them, several separated by ";";
// `tempo`, `state_in` and `preset` are --tempo, --state-in and --preset;
// every other column is a parameter by name or ID, its cells in the units or
// texts --set takes. An empty cell leaves its setting alone.

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

#include "BatchRender.h"
#include "CsvTable.h"
#include "OutputFormat.h"

struct ManifestRow
{
    int line = 0;
    BatchJob job;

    // The options each of the row's cells gave, to be checked one by one.
    struct Cell
    {
        int column = 0;       // counted from 1
        juce::String name;    // as the header has it
        juce::StringArray options;
    };
    std::vector<Cell> cells;

    // What is wrong with the row as read, with its column; empty when nothing.
    juce::String problem;
};

struct ManifestPlan
{
    std::vector<ManifestRow> rows;
    juce::String error;   // the file or its header cannot be used at all
};

// isParameter says whether a column names one of the plug-in's parameters.
ManifestPlan planManifest (const CsvTable& table, const juce::File& manifest, const juce::File& folder,
                           OutputFormat format, const std::function<bool (const juce::String& column)>& isParameter);

// The row's first problem, naming its line and column, or empty: each cell's
// options by themselves, then the whole render as a single render would take
// it (perFileArguments first). problemWith answers for a single render's
// options, as the renderer would refuse them.
juce::String problemWithRow (const ManifestRow& row, const juce::File& manifest, const juce::StringArray& perFileArguments,
                             const std::function<juce::String (const juce::StringArray& options)>& problemWith);
