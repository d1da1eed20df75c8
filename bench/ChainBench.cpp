// What the chain costs per sample, against a floor of its own transcendental
// calls over the same buffer.
//
//   build/bench/gravelhound_bench --benchmark_filter=ProcessBlock\|Floor\|Prepare

#include <benchmark/benchmark.h>

#include <cmath>

#include "plugin/PluginProcessor.h"

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int channels = 2;

    void setPlain (GravelhoundAudioProcessor& p, const char* id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Gives the next block fresh input, outside the timed region, so that each
    // iteration processes a signal rather than the previous block's output.
    void nextBlockOfSignal (benchmark::State& state, juce::AudioBuffer<float>& buffer, int& offset)
    {
        state.PauseTiming();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.0143f * (float) (offset + i) + (float) c));
        offset += buffer.getNumSamples();
        state.ResumeTiming();
    }

    void processBlock (benchmark::State& state, bool fullFuzzGlassy)
    {
        GravelhoundAudioProcessor processor;
        if (fullFuzzGlassy)
        {
            setPlain (processor, "Fuzz", 11.0f);
            setPlain (processor, "GlassyCleans", 1.0f);
        }
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        int offset = 0;

        for (auto _ : state)
        {
            nextBlockOfSignal (state, buffer, offset);

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize * channels);
    }

    void BM_ProcessBlockDefaults (benchmark::State& state)       { processBlock (state, false); }
    void BM_ProcessBlockFuzz11Glassy (benchmark::State& state)   { processBlock (state, true); }

    // The floor: per sample, only the chain's two tanh and one atan calls.
    void BM_TranscendentalFloor (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        int offset = 0;

        for (auto _ : state)
        {
            nextBlockOfSignal (state, buffer, offset);

            for (int c = 0; c < channels; ++c)
            {
                auto* samples = buffer.getWritePointer (c);
                for (int i = 0; i < blockSize; ++i)
                    samples[i] = std::tanh (std::atan (std::tanh (samples[i] * 5.49f) * 2.5f) * 4.1f);
            }
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize * channels);
    }

    void BM_PrepareToPlay (benchmark::State& state)
    {
        GravelhoundAudioProcessor processor;
        for (auto _ : state)
            processor.prepareToPlay ((double) state.range (0), blockSize);
    }
}

BENCHMARK (BM_ProcessBlockDefaults);
BENCHMARK (BM_ProcessBlockFuzz11Glassy);
BENCHMARK (BM_TranscendentalFloor);
BENCHMARK (BM_PrepareToPlay)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
