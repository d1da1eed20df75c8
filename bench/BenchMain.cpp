/*
 * Runs the registered benchmarks under a JUCE message manager and ends by printing ratios between
 * them. The library hands finished runs to the reporter, which prints them in the usual table and
 * keeps two figures by name: nanoseconds per item and median seconds. Once all benchmarks have
 * run, the two print methods look those figures up and divide one by another. A comparison whose
 * benchmarks were filtered out or failed is left out.
 */
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>

#include "core/VectorTargetDiagnostics.h"

namespace
{
    // The usual table, then the figures the code is judged by, all from this
    // one run: the chain's cost per channel-sample against the plain floor of
    // its own transcendental calls and against the peer, and a batch of short
    // recordings against one long one.
    class GoalsReporter final : public benchmark::ConsoleReporter
    {
    public:
        // Colour only when stdout is a terminal, so that output sent to a file or pipe carries no
        // escape codes.
        GoalsReporter()
            : ConsoleReporter (isatty (fileno (stdout)) ? OO_ColorTabular : OO_Tabular) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                // A failed run has no usable timing; skipping it leaves its name absent from the
                // maps, which the print methods take as not measured.
                if (run.error_occurred)
                    continue;

                const auto rate = run.counters.find ("items_per_second");
                // The test for a positive rate avoids dividing by zero and keeps every stored cost
                // above zero, as find() relies on. A rate of 2.0e8 items per second becomes 5 ns.
                if (rate != run.counters.end() && rate->second.value > 0.0)
                    nanosecondsPerItem[run.benchmark_name()] = 1.0e9 / rate->second.value;

                // The adjusted time is in the benchmark's own unit, so 2500 at kMillisecond is
                // divided by 1000 to give 2.5 s. The key takes only function and argument, as in
                // "BM_OneLongRecording/100", without the suffixes that the full name gains for
                // iterations, repetitions and manual time.
                if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                    medianSeconds[run.run_name.function_name + "/" + run.run_name.args]
                        = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier (run.time_unit);
            }
        }

        void printBatchGoals() const
        {
            for (const auto* count : { "100", "1000" })
            {
                const auto batch = medianSeconds.find (std::string ("BM_BatchOfShortRecordings/") + count);
                const auto whole = medianSeconds.find (std::string ("BM_OneLongRecording/") + count);
                if (batch == medianSeconds.end() || whole == medianSeconds.end())
                    continue;

                std::printf ("\n%s one-second recordings as a batch: %.2f s; as one recording: %.2f s (medians)\n"
                             "  %.2f x the one recording (goal <= 1.5)\n",
                             count, batch->second, whole->second, batch->second / whole->second);
            }
        }

        void printChainGoals() const
        {
            const auto floor = find ("BM_TranscendentalFloor");
            const auto peer = find ("BM_PeerFuzzFace");
            // With neither yardstick measured there is no ratio to give, even if the chain itself
            // ran.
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
        // Returns 0.0 for a benchmark that left no figure.
        double find (const std::string& name) const
        {
            const auto found = nanosecondsPerItem.find (name);
            return found != nanosecondsPerItem.end() ? found->second : 0.0;
        }

        std::map<std::string, double> nanosecondsPerItem;
        std::map<std::string, double> medianSeconds;   // by function/argument
    };
}

// The processor's parameter tree and the editor expect JUCE's message manager.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    GoalsReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    // Only after the run has returned are the maps complete.
    reporter.printChainGoals();
    reporter.printBatchGoals();

    benchmark::Shutdown();
    return 0;
}
