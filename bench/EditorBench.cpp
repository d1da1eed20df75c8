// What opening the editor costs on the host's message thread, against decoding
// its twelve pictures one after another and nothing else.
//
// Two baselines, because on this kind of machine first-touch memory dominates:
// decoding into a list of twelve pictures, as a plain editor would before
// scaling them, pays for 75 MB of fresh pages; decoding each picture and
// dropping it at once reuses one buffer and measures the decoder alone.
// bench/editor_goal.sh runs them as the goal is judged, with the C library's
// defaults and with freed memory kept for reuse, and prints the ratios.

#include <benchmark/benchmark.h>

#include <vector>

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

namespace
{
    void BM_EditorConstruction (benchmark::State& state)
    {
        GravelhoundAudioProcessor processor;

        for (auto _ : state)
        {
            GravelhoundAudioProcessorEditor editor (processor);
            benchmark::DoNotOptimize (editor.getFrames().data());
        }

        // What the decoded, scaled frames hold in memory, counted outside the timing.
        std::size_t frameBytes = 0;
        const GravelhoundAudioProcessorEditor editor (processor);
        for (const auto& frame : editor.getFrames())
        {
            const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
            frameBytes += (std::size_t) (pixels.lineStride * pixels.height);
        }

        state.counters["frame_MiB"] = (double) frameBytes / (1024.0 * 1024.0);
    }

    void BM_DecodeFramesIntoAList (benchmark::State& state)
    {
        for (auto _ : state)
        {
            std::vector<juce::Image> frames;
            for (const auto& picture : frameResources)
                frames.push_back (juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size));
            benchmark::DoNotOptimize (frames.data());
        }
    }

    void BM_DecodeFramesDroppingEach (benchmark::State& state)
    {
        for (auto _ : state)
            for (const auto& picture : frameResources)
                benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size));
    }
}

BENCHMARK (BM_EditorConstruction)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DecodeFramesIntoAList)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DecodeFramesDroppingEach)->Unit (benchmark::kMillisecond)->UseRealTime();
