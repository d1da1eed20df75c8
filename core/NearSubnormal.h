#pragma once

// Where subnormals are flushed in code (Subnormals.h), the chain runs a piece
// of a block in the flushing arithmetic only when something near the
// subnormal range calls for it: this is what it looks for.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace chain
{
    // Plain arithmetic already gives the hardware's bits while no result is
    // subnormal, and a result only comes out subnormal where something the
    // chain holds or reads is already tiny: a memory decaying in silence, or
    // a sample from the host. Nearer zero than this, but not zero, a value
    // calls for the flushing arithmetic. It lies far enough above the
    // subnormal range that what a subnormal adds to a value this large is
    // lost in its rounding, and that the chain's slowest memories, which feed
    // all the others, cannot decay from here into that range within a piece.
    constexpr double nearSubnormal = 0x1p-64;

    template <typename T>
    bool isNearSubnormal (T x)
    {
        return x != T (0) && std::abs (x) < T (nearSubnormal);
    }

    // The same over a piece's samples, in one pass that the compiler makes
    // a vector loop: through the bits, a magnitude from the smallest
    // subnormal up to below the threshold.
    inline bool holdsNearSubnormal (const float* samples, int numSamples)
    {
        constexpr std::uint32_t threshold = (127 - 64) << 23;
        static_assert (nearSubnormal == 0x1p-64, "threshold holds the bits of 2^-64");

        std::uint32_t found = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            found |= (std::uint32_t) ((bits & 0x7fffffffu) - 1u < threshold - 1u);
        }
        return found != 0;
    }
}
