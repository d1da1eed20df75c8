#pragma once

// A CSV file as RFC 4180 has it (fields in double quotes may hold commas,
// quotes doubled and line breaks), read with libcsv, and held to strict UTF-8.
// Every row keeps the line it starts on, so that a mistake in it can be named
// where a person finds it in an editor.

#include <string_view>
#include <vector>

#include <juce_core/juce_core.h>

struct CsvRow
{
    int line = 0;             // counted from 1, where the row's first field starts
    juce::StringArray cells;  // unquoted, spaces around unquoted fields trimmed
};

struct CsvTable
{
    std::vector<CsvRow> rows;   // blank lines left out
    juce::String error;         // empty when every byte was read; otherwise names its line
};

// A leading UTF-8 byte-order mark, which spreadsheets write, is skipped.
CsvTable readCsv (std::string_view bytes);
