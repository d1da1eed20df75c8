// libFuzzer harness: any bytes as a manifest, read and planned as the
// renderer plans a batch from one: the CSV reader, the header, every row's
// input, output and cells, and each cell's options as the command line takes
// them. Besides crashes and sanitizer reports, it stops on a plan that breaks
// the renderer's promises: every output it would write lies inside the
// batch's folder, and no two rows it would render share one.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "CsvTable.h"
#include "Manifest.h"
#include "RenderOptions.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const juce::File place = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                        .getChildFile ("gravelhound-manifest-fuzz");
    static const juce::File manifest = place.getChildFile ("jobs.csv");
    static const juce::File folder = place.getChildFile ("out");
    static const juce::StringArray parameters { "Fuzz", "Tone", "Bass", "Gate", "Bias", "Glassy Cleans", "BPM" };

    const auto plan = planManifest (readCsv (std::string_view (reinterpret_cast<const char*> (data), size)), manifest, folder,
                                    OutputFormat::wav, [] (const juce::String& column) { return parameters.contains (column, true); });

    std::set<juce::String> outputs;
    for (const auto& row : plan.rows)
    {
        const auto problem = problemWithRow (row, manifest, {}, [] (const juce::StringArray& arguments)
        {
            return parseRenderOptions (arguments, place).error;
        });
        if (problem.isNotEmpty())
            continue;

        if (! row.job.output.isAChildOf (folder))
            __builtin_trap();
        if (! outputs.insert (row.job.output.getFullPathName()).second)
            __builtin_trap();
    }
    return 0;
}
