#pragma once

// The signal every audio benchmark plays: the same white noise, at a
// guitar's level, so that the chain, its floor and a peer meet the same
// samples.

#include <cstdint>

namespace benchSignal
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Fills a block from a running generator state, uniform in [-0.5, 0.5).
    inline void nextBlock (float* samples, int count, std::uint32_t& state)
    {
        for (int i = 0; i < count; ++i)
        {
            state = state * 1664525u + 1013904223u;
            samples[i] = (float) (state >> 8) / 16777216.0f - 0.5f;
        }
    }
}
