#pragma once

// Small helpers for driving the real processor the way a host does.

#include <cmath>
#include <optional>
#include <vector>

#include "IdenticalBuffers.h"
#include "plugin/PluginProcessor.h"

namespace harness
{
    // A host transport that reports what it is told to.
    class FakePlayHead final : public juce::AudioPlayHead
    {
    public:
        std::optional<double> bpm;
        bool hasPosition = true;

        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};

            PositionInfo info;
            if (bpm)
                info.setBpm (*bpm);
            return info;
        }
    };

    inline void setPlain (GravelhoundAudioProcessor& p, const char* id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // A deterministic guitar-ish test signal: two detuned partials with a decay,
    // different on each channel.
    inline juce::AudioBuffer<float> testSignal (int channels, int samples, double sampleRate)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
            {
                const double t = i / sampleRate;
                const double decay = std::exp (-2.0 * std::fmod (t, 0.5));
                buffer.setSample (c, i, (float) (0.6 * decay * (std::sin (2.0 * M_PI * (110.0 + 3.0 * c) * t)
                                                               + 0.3 * std::sin (2.0 * M_PI * 331.0 * t))));
            }
        return buffer;
    }

    // Processes the whole buffer in place in blocks of the given size.
    inline void processInBlocks (GravelhoundAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = std::min (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            p.processBlock (block, midi);
        }
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }
}
