// Ten minutes of audio at each common rate, processed as fast as the machine
// allows, with every parameter automated at random on every block and blocks
// of random length.
//
// The bound on the output follows from the last stages of the chain. The soft
// clipper gives tanh(4.108 x) / tanh(4.108), at most B = 1 / tanh(4.108) in
// magnitude. The bass stage mixes that with an envelope that follows the
// clipper's positive half at most B, weighted (1 - m) and m with m in [0, 0.77]:
// still at most B, give or take rounding, which the envelope's coefficients
// (0.01 and 0.99 in float sum to slightly more than 1) can stretch by about
// 1e-6 at most. The gate only ever sets samples to zero. So every output
// sample lies within B (1 + 1e-5), whatever the settings or the input.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ProcessorHarness.h"

TEST (Soak, TenMinutesPerRateStayFiniteAndBounded)
{
    const float bound = 1.0f / std::tanh (4.108f) * (1.0f + 1.0e-5f);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        GravelhoundAudioProcessor p;
        harness::FakePlayHead playHead;
        p.setPlayHead (&playHead);
        p.prepareToPlay (rate, 4096);

        std::mt19937 random ((unsigned) rate);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::uniform_int_distribution<int> blockLength (1, 4096);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;

        const auto total = (juce::int64) (rate * 600.0);
        int lastBeat = p.beatCounter.load();
        float loudest = 0.0f;
        bool finite = true, beatsNeverWentBack = true;
        double phase = 0.0;

        for (juce::int64 done = 0; done < total;)
        {
            const auto n = (int) std::min<juce::int64> (blockLength (random), total - done);

            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (unit (random));
            playHead.bpm = 30.0 + 470.0 * unit (random);
            playHead.hasPosition = unit (random) > 0.1f;

            // A tone with a random level, up to 12 dB over full scale, plus noise.
            const auto level = 4.0f * unit (random);
            const auto step = 2.0 * juce::MathConstants<double>::pi * (40.0 + 2000.0 * unit (random)) / rate;
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
            for (int i = 0; i < n; ++i, phase += step)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, level * (float) std::sin (phase + c) + 0.1f * (unit (random) - 0.5f));

            p.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    const auto y = block.getSample (c, i);
                    finite = finite && std::isfinite (y);
                    loudest = std::max (loudest, std::abs (y));
                }

            const auto beat = p.beatCounter.load();
            beatsNeverWentBack = beatsNeverWentBack && beat >= lastBeat;
            lastBeat = beat;
            done += n;
        }

        EXPECT_TRUE (finite);
        EXPECT_LE (loudest, bound);
        EXPECT_TRUE (beatsNeverWentBack);
        RecordProperty ("loudest_at_" + std::to_string ((int) rate), std::to_string (loudest));
    }
}
