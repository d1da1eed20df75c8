#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>

#include "plugin/VectorMaths.h"

namespace
{
    // The usual table, then the figures the chain is judged by: its cost per
    // channel-sample against the plain floor of its own transcendental calls,
    // and against the peer, all from this one run.
    class ChainGoalsReporter final : public benchmark::ConsoleReporter
    {
    public:
        ChainGoalsReporter()
            : ConsoleReporter (isatty (fileno (stdout)) ? OO_ColorTabular : OO_Tabular) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                const auto rate = run.counters.find ("items_per_second");
                if (! run.error_occurred && rate != run.counters.end() && rate->second.value > 0.0)
                    nanosecondsPerItem[run.benchmark_name()] = 1.0e9 / rate->second.value;
            }
        }

        void printGoals() const
        {
            const auto floor = find ("BM_TranscendentalFloor");
            const auto peer = find ("BM_PeerFuzzFace");
            if (floor == 0.0 && peer == 0.0)
                return;

            std::printf ("\nPer channel-sample, 48 kHz stereo in blocks of 512, white noise (vector maths on %s):\n",
                         vectorMaths::targetName());
            if (floor > 0.0)
                std::printf ("  %-44s %6.2f ns\n", "floor: two tanh and one atan, each on its own", floor);
            if (peer > 0.0)
                std::printf ("  %-44s %6.2f ns\n", "guitarix Fuzz Face (LV2, mono)", peer);

            for (const auto& [name, label] : { std::pair { "BM_ProcessBlockDefaults", "chain, default settings" },
                                               { "BM_ProcessBlockFuzz11Glassy", "chain, Fuzz 11 with Glassy Cleans" } })
            {
                const auto chain = find (name);
                if (chain == 0.0)
                    continue;

                std::printf ("  %-44s %6.2f ns", label, chain);
                if (floor > 0.0)
                    std::printf ("   %.2f x the floor (goal <= 0.5)", chain / floor);
                if (peer > 0.0)
                    std::printf ("   %.2f x the Fuzz Face (goal <= 0.5)", chain / peer);
                std::printf ("\n");
            }
        }

    private:
        double find (const std::string& name) const
        {
            const auto found = nanosecondsPerItem.find (name);
            return found != nanosecondsPerItem.end() ? found->second : 0.0;
        }

        std::map<std::string, double> nanosecondsPerItem;
    };
}

// The processor's parameter tree and the editor expect JUCE's message manager.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    ChainGoalsReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printGoals();

    benchmark::Shutdown();
    return 0;
}
