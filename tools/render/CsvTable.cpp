/*
 * Turns the bytes of a CSV file into rows of cells, or into an error with no rows. readCsv feeds
 * libcsv a line at a time, and libcsv calls endField as a cell ends and endRow as a row ends. Both
 * callbacks fill the one Reading, whose line count readCsv keeps for row starts and error
 * messages.
 */
#include "CsvTable.h"

#include <csv.h>

#include "core/StrictUtf8.h"

namespace
{
    struct Reading
    {
        CsvTable table;
        CsvRow row;
        int line = 1;
        bool betweenRows = true;
    };

    void endField (void* field, size_t size, void* data)
    {
        auto& reading = *static_cast<Reading*> (data);
        reading.row.cells.add (juce::String::fromUTF8 (static_cast<const char*> (field), (int) size));
    }

    void endRow (int, void* data)
    {
        auto& reading = *static_cast<Reading*> (data);
        reading.table.rows.push_back (std::move (reading.row));
        // A moved-from row has no promised content, so the next one starts fresh.
        reading.row = {};
        reading.betweenRows = true;
    }
}

CsvTable readCsv (std::string_view bytes)
{
    if (bytes.substr (0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix (3);

    Reading reading;
    csv_parser parser;
    if (csv_init (&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return { {}, "cannot start the CSV reader" };

    auto fail = [&] (const juce::String& why)
    {
        csv_free (&parser);
        reading.table.rows.clear();
        reading.table.error = "line " + juce::String (reading.line) + ": " + why;
        return std::move (reading.table);
    };

    // A line at a time, so that each row's first line is known: a row ends
    // only at a line break, and starts on the first line after it that holds
    // anything.
    while (! bytes.empty())
    {
        // A line break byte is never part of a longer UTF-8 character, so this cut splits none.
        const auto end = bytes.find ('\n');
        const auto line = bytes.substr (0, end == std::string_view::npos ? bytes.size() : end + 1);
        bytes.remove_prefix (line.size());

        if (! text::isStrictUtf8 (line))
            return fail ("not UTF-8 text");

        if (reading.betweenRows && line.find_first_not_of ("\r\n") != std::string_view::npos)
        {
            reading.row.line = reading.line;
            reading.betweenRows = false;
        }

        if (csv_parse (&parser, line.data(), line.size(), endField, endRow, &reading) != line.size())
            return fail (csv_error (&parser) == CSV_EPARSE
                             ? "a stray quote: a field with a quote in it is written whole in quotes, "
                               "its own quotes doubled"
                             : juce::String (csv_strerror (csv_error (&parser))));
        ++reading.line;
    }

    // Also hands over a last row that has no line break after it.
    if (csv_fini (&parser, endField, endRow, &reading) != 0)
    {
        // The count has run past the text by now, so the error names the line where the unfinished
        // row began.
        reading.line = reading.row.line;
        return fail ("a quoted field that never ends");
    }

    csv_free (&parser);
    return std::move (reading.table);
}
