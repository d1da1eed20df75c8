/*
 * Turns a parsed manifest into one planned render per row, and checks a planned row against the
 * renderer's own argument rules. A mistake in the header ends the plan with a message and no rows,
 * since no row can be read without it. A mistake in a row is kept with that row and planning goes
 * on, so every faulty row can be reported. Each cell's options are stored both in the row's job,
 * for rendering, and with the cell, so that problemWithRow can trace a refusal to its column.
 */
#include "Manifest.h"

#include <map>

namespace
{
    const juce::StringArray ownColumns { "input", "output", "automate", "tempo", "state_in", "preset" };

    // Columns are counted from 1 here, and 0 leaves the column out of the message.
    juce::String where (const juce::File& manifest, int line, int column = 0, const juce::String& name = {})
    {
        auto text = manifest.getFileName() + " line " + juce::String (line);
        if (column > 0)
            text << ", column " << column << " (" << name << ")";
        return text + ": ";
    }

    // An output stays inside the batch's folder: a relative path without a
    // step up.
    bool staysInside (const juce::String& path)
    {
        if (juce::File::isAbsolutePath (path) || path.startsWithChar ('~'))
            return false;
        // Only a whole step of two dots is refused: "a..b/take.wav" passes, "mixes/../take.wav"
        // does not.
        for (const auto& step : juce::StringArray::fromTokens (path, "/", ""))
            if (step == "..")
                return false;
        return true;
    }
}

ManifestPlan planManifest (const CsvTable& table, const juce::File& manifest, const juce::File& folder,
                           OutputFormat format, const std::function<bool (const juce::String&)>& isParameter)
{
    ManifestPlan plan;
    if (table.error.isNotEmpty())
        return { {}, manifest.getFileName() + " " + table.error };
    if (table.rows.empty())
        return { {}, manifest.getFileName() + " has no header row naming its columns" };

    // The header: each column's name, and what it is.
    const auto& header = table.rows.front();
    // Keys are lower case, so "Tempo" and "tempo" count as duplicates, while isParameter and the
    // messages get the name as written.
    std::map<juce::String, int> columns;   // by lower-case name
    for (int c = 0; c < header.cells.size(); ++c)
    {
        const auto name = header.cells[c].trim();
        const auto at = where (manifest, header.line, c + 1, name);
        if (name.isEmpty())
            return { {}, at + "a column without a name" };
        if (columns.count (name.toLowerCase()) != 0)
            return { {}, at + "the same name as column " + juce::String (columns[name.toLowerCase()] + 1) };
        if (! ownColumns.contains (name.toLowerCase()) && ! isParameter (name))
            return { {}, at + "no parameter or column '" + name + "'; besides the parameters (see --list) a "
                              "manifest's columns are " + ownColumns.joinIntoString (", ") };
        columns[name.toLowerCase()] = c;
    }
    if (columns.count ("input") == 0)
        return { {}, where (manifest, header.line) + "the header has no input column" };

    const auto inputColumn = columns["input"];
    const auto outputColumn = columns.count ("output") != 0 ? columns["output"] : -1;
    // Relative recordings and state_in files are looked up from the manifest's folder, not the
    // working directory; absolute paths stay as they are.
    const auto inputFolder = manifest.getParentDirectory();

    // All inputs are gathered before any row is planned, so that an output can be compared with
    // the recordings of later rows too. Row r is at r - 1, and a row too short to have an input
    // cell still takes its place, which keeps the two in step.
    std::vector<juce::File> inputs;
    for (size_t r = 1; r < table.rows.size(); ++r)
        inputs.push_back (inputFolder.getChildFile (table.rows[r].cells[inputColumn].trim()));

    // The line that claimed each output path, for naming the earlier row when a second one wants
    // it.
    std::map<juce::String, int> outputLines;
    for (size_t r = 1; r < table.rows.size(); ++r)
    {
        const auto& cells = table.rows[r].cells;
        ManifestRow row;
        row.line = table.rows[r].line;
        // Moves the row into the plan, so the caller must go on to the next row at once.
        auto problem = [&] (int c, const juce::String& why)
        {
            row.problem = where (manifest, row.line, c + 1, header.cells[c].trim()) + why;
            plan.rows.push_back (std::move (row));
        };

        // This comes before the cells are used by column, since with a field too many or too few
        // they could no longer be matched to their headers.
        if (cells.size() != header.cells.size())
        {
            row.problem = where (manifest, row.line) + juce::String (cells.size()) + " fields where the header has "
                        + juce::String (header.cells.size());
            plan.rows.push_back (std::move (row));
            continue;
        }

        const auto inputName = cells[inputColumn].trim();
        if (inputName.isEmpty())
        {
            problem (inputColumn, "no recording named");
            continue;
        }
        row.job.input = inputs[r - 1];
        if (! row.job.input.existsAsFile())
        {
            problem (inputColumn, "no file " + row.job.input.getFullPathName());
            continue;
        }

        const auto outputName = outputColumn >= 0 ? cells[outputColumn].trim() : juce::String();
        // An empty cell is treated like a missing column: the output takes the recording's name
        // with the format's ending, directly in the folder. Recordings x/a.wav and y/a.wav
        // therefore come to the same output, and the second is refused below.
        if (outputName.isEmpty())
        {
            row.job.output = folder.getChildFile (row.job.input.getFileNameWithoutExtension() + extensionFor (format));
        }
        else
        {
            if (! staysInside (outputName))
            {
                problem (outputColumn, "'" + outputName + "' is not a path inside the output folder");
                continue;
            }
            row.job.output = folder.getChildFile (outputName);
            if (! outputFormatForFile (row.job.output))
            {
                problem (outputColumn, "an output must end in " + juce::String (acceptedEndings) + ", not '"
                                           + row.job.output.getFileName() + "'");
                continue;
            }
        }

        const auto key = row.job.output.getFullPathName();
        // Without an output column the name came from the recording, so the input column is
        // blamed.
        const auto column = outputColumn >= 0 ? outputColumn : inputColumn;
        if (outputLines.count (key) != 0)
        {
            problem (column, "written to " + key + ", as line " + juce::String (outputLines[key]) + " is");
            continue;
        }
        if (std::find (inputs.begin(), inputs.end(), row.job.output) != inputs.end())
        {
            problem (column, "refusing to overwrite the input " + key);
            continue;
        }
        // Claimed only after every check on the output has passed, so a refused row does not block
        // a later one from using the same path.
        outputLines[key] = row.line;

        for (int c = 0; c < cells.size(); ++c)
        {
            const auto name = header.cells[c].trim();
            const auto kind = name.toLowerCase();
            const auto value = cells[c].trim();
            // An empty cell adds no option, which leaves the batch's own setting in force for that
            // row.
            if (value.isEmpty() || c == inputColumn || c == outputColumn)
                continue;

            ManifestRow::Cell cell { c + 1, name, {} };
            if (kind == "automate")
            {
                // One cell may hold several lanes: "a; b;" becomes two --automate options, and the
                // empty piece after the last semicolon is dropped.
                for (const auto& lane : juce::StringArray::fromTokens (value, ";", ""))
                    if (lane.trim().isNotEmpty())
                        cell.options.addArray ({ "--automate", lane.trim() });
            }
            else if (kind == "tempo")
                cell.options.addArray ({ "--tempo", value });
            else if (kind == "state_in")
                cell.options.addArray ({ "--state-in", inputFolder.getChildFile (value).getFullPathName() });
            else if (kind == "preset")
                cell.options.addArray ({ "--preset", value });
            else
                cell.options.addArray ({ "--set", name + "=" + value });

            // Options join the job in column order, before the cell that holds them is moved away.
            row.job.options.addArray (cell.options);
            row.cells.push_back (std::move (cell));
        }
        plan.rows.push_back (std::move (row));
    }

    return plan;
}

juce::String problemWithRow (const ManifestRow& row, const juce::File& manifest, const juce::StringArray& perFileArguments,
                             const std::function<juce::String (const juce::StringArray&)>& problemWith)
{
    // A row that failed planning may have no complete job, so its first problem is returned
    // without asking further.
    if (row.problem.isNotEmpty())
        return row.problem;

    // Each cell is tried alone first, because a refusal of the full command line could not say
    // which column caused it.
    for (const auto& cell : row.cells)
    {
        auto arguments = cell.options;
        arguments.add ("--list");
        if (const auto problem = problemWith (arguments); problem.isNotEmpty())
            return where (manifest, row.line, cell.column, cell.name) + problem;
    }

    // Then the whole command line is tried, for problems that no cell shows alone. The row's
    // options follow the batch's so that they take precedence, and the recording and output come
    // last.
    auto arguments = perFileArguments;
    arguments.addArray (row.job.options);
    arguments.addArray ({ row.job.input.getFullPathName(), row.job.output.getFullPathName() });
    if (const auto problem = problemWith (arguments); problem.isNotEmpty())
        return where (manifest, row.line) + problem;
    return {};
}
