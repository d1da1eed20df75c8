#pragma once

// The chain's sound, recorded: a signal, knob moves between its blocks and the
// digests of the output, for every build of the chain to be held to, through
// the processor or the core alone. No framework, so both can share it.
//
// The order of the chain's operations is its sound: the chain may be
// regrouped for speed, but every bit of its output must stay. The digests
// were recorded before the recursions after the shaper shared one loop.
// Knobs move between blocks of 300, across the 256-sample pieces: the
// low-pass is redesigned, Glassy Cleans goes on, off and on again, and every
// stage does something; in stereo and in mono, after preparing in stereo.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace recordedSound
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 300, blocks = 40;

    struct Move
    {
        int beforeBlock;
        std::vector<std::pair<const char*, float>> values;   // parameter IDs and plain values
    };

    inline const std::vector<Move> moves = {
        { 8, { { "Fuzz", 11.0f }, { "GlassyCleans", 1.0f } } },
        { 16, { { "Tone", 11.0f }, { "Bass", 8.0f }, { "Gate", 1.0f }, { "Bias", 9.0f } } },
        { 24, { { "GlassyCleans", 0.0f } } },
        { 32, { { "Fuzz", 3.0f }, { "GlassyCleans", 1.0f }, { "Bias", 0.0f } } },
    };

    // Channel counts and the digests of their output.
    inline const std::pair<int, std::uint64_t> digests[] = { { 2, 0x3cdaa5e27dad806cull }, { 1, 0xe576dcd145701727ull } };

    // Plucked noise made with nothing but float products and sums, so that it
    // is the same bits on every platform the tests run on: each channel
    // blocks * blockSize samples, one channel after another.
    inline std::vector<std::vector<float>> pluckedNoise (int channels)
    {
        std::vector<std::vector<float>> audio ((size_t) channels, std::vector<float> ((size_t) (blocks * blockSize)));
        std::uint32_t state = 12345u;
        for (auto& channel : audio)
        {
            float envelope = 0.0f;
            for (size_t i = 0; i < channel.size(); ++i)
            {
                envelope = (i % 4800 == 0) ? 0.9f : envelope * 0.9995f;
                state = state * 1664525u + 1013904223u;
                const float noise = (float) (state >> 8) / 16777216.0f * 2.0f - 1.0f;
                channel[i] = envelope * noise;
            }
        }
        return audio;
    }

    // FNV-1a over every sample's bits.
    inline std::uint64_t digestOf (const std::vector<std::vector<float>>& audio)
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const auto& channel : audio)
            for (const float value : channel)
            {
                std::uint32_t bits;
                std::memcpy (&bits, &value, sizeof bits);
                for (int b = 0; b < 4; ++b)
                    hash = (hash ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
            }
        return hash;
    }

    // Runs the recording through a chain: prepare (double sampleRate) before,
    // set (id, plain) for each knob move, process (float* const* channels, int
    // numChannels, int numSamples) for each block. The output's digest.
    template <typename Prepare, typename Set, typename Process>
    std::uint64_t render (int channels, Prepare&& prepare, Set&& set, Process&& process)
    {
        prepare (sampleRate);
        auto audio = pluckedNoise (channels);

        for (int b = 0; b < blocks; ++b)
        {
            for (const auto& move : moves)
                if (move.beforeBlock == b)
                    for (const auto& [id, value] : move.values)
                        set (id, value);

            std::vector<float*> block;
            for (auto& channel : audio)
                block.push_back (channel.data() + b * blockSize);
            process (block.data(), channels, blockSize);
        }

        return digestOf (audio);
    }
}
