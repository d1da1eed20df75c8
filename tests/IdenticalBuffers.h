#pragma once

#include <cstring>

#include <juce_audio_basics/juce_audio_basics.h>

namespace harness
{
    // Same shape and the same bits in every sample: the chain is specified to
    // the last bit, so tests compare exactly.
    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }
}
