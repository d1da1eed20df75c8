// What a batch of short recordings costs against one recording of the same
// total length, each rendered by gravelhound-render as a person runs it (one
// worker per core for the batch, the renderer's default), five times each,
// side by side in one run:
//
//   build/bench/gravelhound_bench --benchmark_filter=Recording --benchmark_enable_random_interleaving=true
//
// The takes are stereo 24-bit WAV at 48 kHz, as a DAW records them, and the
// long recording is the same takes one after another.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <unistd.h>

#include "AudioFiles.h"

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int secondOfSamples = 48000;

    // A plucked note, its pitch different for every take, decaying over the second.
    void writeTake (juce::AudioBuffer<float>& into, int startSample, int index)
    {
        const auto pitch = 82.41 * std::pow (2.0, (index % 24) / 12.0);
        for (int c = 0; c < into.getNumChannels(); ++c)
            for (int i = 0; i < secondOfSamples; ++i)
            {
                const auto t = i / sampleRate;
                const auto phase = 2.0 * juce::MathConstants<double>::pi * pitch * t;
                into.setSample (c, startSample + i,
                                (float) (0.5 * std::exp (-3.0 * t) * (std::sin (phase) + 0.3 * std::sin (3.0 * phase + c))));
            }
    }

    // N one-second takes, and all of them in one file, written once per N in
    // a folder that goes when the benchmark ends.
    struct Recordings
    {
        juce::File folder, whole;
        juce::StringArray takes;
    };

    class RecordingsByCount
    {
    public:
        ~RecordingsByCount()
        {
            for (auto& [count, made] : byCount)
                made.folder.deleteRecursively();
        }

        const Recordings& forCount (int count)
        {
            auto& made = byCount[count];
            if (made.folder != juce::File())
                return made;

            made.folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("gravelhound-batch-bench", "");
            made.folder.getChildFile ("takes").createDirectory();

            juce::AudioBuffer<float> whole (2, count * secondOfSamples), take (2, secondOfSamples);
            juce::String error;
            for (int i = 0; i < count; ++i)
            {
                writeTake (take, 0, i);
                writeTake (whole, i * secondOfSamples, i);
                const auto file = made.folder.getChildFile ("takes/take-" + juce::String (i).paddedLeft ('0', 4) + ".wav");
                writeAudioFile (file, take, sampleRate, OutputFormat::wav, 24, error);
                made.takes.add (file.getFullPathName());
            }

            made.whole = made.folder.getChildFile ("whole.wav");
            writeAudioFile (made.whole, whole, sampleRate, OutputFormat::wav, 24, error);
            return made;
        }

    private:
        std::map<int, Recordings> byCount;
    };

    RecordingsByCount recordings;

    // Seconds the renderer takes from its start to its end, or -1 when it fails.
    double timeRenderer (const juce::StringArray& arguments)
    {
        juce::StringArray command { GRAVELHOUND_RENDER_TOOL };
        command.addArray (arguments);

        juce::ChildProcess renderer;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (! renderer.start (command, 0) || ! renderer.waitForProcessToFinish (-1) || renderer.getExitCode() != 0)
            return -1.0;
        return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    }

    void timeRuns (benchmark::State& state, const juce::StringArray& arguments, const juce::File& output)
    {
        for (auto _ : state)
        {
            // Every run starts with no earlier run's writing still owed to the disk.
            output.deleteRecursively();
            sync();

            const auto seconds = timeRenderer (arguments);
            if (seconds < 0.0)
            {
                state.SkipWithError ("the renderer failed");
                break;
            }
            state.SetIterationTime (seconds);
        }
        output.deleteRecursively();
    }

    void BM_OneLongRecording (benchmark::State& state)
    {
        const auto& made = recordings.forCount ((int) state.range (0));
        const auto output = made.folder.getChildFile ("whole-out.wav");
        timeRuns (state, { made.whole.getFullPathName(), output.getFullPathName() }, output);
    }

    void BM_BatchOfShortRecordings (benchmark::State& state)
    {
        const auto& made = recordings.forCount ((int) state.range (0));
        const auto output = made.folder.getChildFile ("takes-out");
        auto arguments = made.takes;
        arguments.addArray ({ "-o", output.getFullPathName() });
        timeRuns (state, arguments, output);
    }
}

BENCHMARK (BM_OneLongRecording)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)
    ->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BatchOfShortRecordings)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)
    ->UseManualTime()->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true);
