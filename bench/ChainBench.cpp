// What the chain costs per sample, against a floor of its own transcendental
// calls, made the plain way, over the same noise.
//
//   build/bench/gravelhound_bench --benchmark_filter=ProcessBlock\|Floor\|Prepare

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "BenchSignal.h"

#include "plugin/PluginProcessor.h"

namespace
{
    using benchSignal::blockSize;
    constexpr int channels = 2;

    void setPlain (GravelhoundAudioProcessor& p, const char* id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Gives the next block fresh input, outside the timed region, so that each
    // iteration processes a signal rather than the previous block's output.
    void nextBlockOfSignal (benchmark::State& state, juce::AudioBuffer<float>& buffer, std::uint32_t& noise)
    {
        state.PauseTiming();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            benchSignal::nextBlock (buffer.getWritePointer (c), buffer.getNumSamples(), noise);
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
        processor.prepareToPlay (benchSignal::sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        std::uint32_t noise = 1;

        for (auto _ : state)
        {
            nextBlockOfSignal (state, buffer, noise);

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize * channels);
    }

    void BM_ProcessBlockDefaults (benchmark::State& state)       { processBlock (state, false); }
    void BM_ProcessBlockFuzz11Glassy (benchmark::State& state)   { processBlock (state, true); }

    // The floor: per sample, only the C library's versions of the chain's two
    // tanh and one atan, each on its own argument from the input sample, so
    // that the compiler and the core may overlap them as they could in the
    // chain. The arguments span what the chain meets: the biased drive, the
    // shaper's gain at full fuzz, the soft clipper's input.
    void BM_TranscendentalFloor (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        std::uint32_t noise = 1;

        for (auto _ : state)
        {
            nextBlockOfSignal (state, buffer, noise);

            for (int c = 0; c < channels; ++c)
            {
                auto* samples = buffer.getWritePointer (c);
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = samples[i];
                    samples[i] = std::tanh ((x - 0.48f) * 5.4859505f) + std::atan (x * 18.5f) + std::tanh (x * 4.108f);
                }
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

    // What a host's thread pays to open a project into a prepared instance:
    // reading the state and settling the chain with it.
    void BM_RestoreAfterPreparing (benchmark::State& state)
    {
        GravelhoundAudioProcessor processor;
        processor.prepareToPlay ((double) state.range (0), blockSize);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        for (auto _ : state)
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
    }

    // What an LV2 host's first run pays, once, when the host's values arrive
    // with it: the chain settled again in place, on the audio thread.
    void BM_SettleInPlace (benchmark::State& state)
    {
        GravelhoundAudioProcessor processor;
        processor.prepareToPlay ((double) state.range (0), blockSize);
        for (auto _ : state)
            processor.settleInPlace();
    }
}

BENCHMARK (BM_ProcessBlockDefaults);
BENCHMARK (BM_ProcessBlockFuzz11Glassy);
BENCHMARK (BM_TranscendentalFloor);
BENCHMARK (BM_PrepareToPlay)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RestoreAfterPreparing)->Arg (48000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SettleInPlace)->Arg (48000)->Unit (benchmark::kMillisecond);
