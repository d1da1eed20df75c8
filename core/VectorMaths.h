#pragma once

// Whole-buffer hyperbolic tangent and arctangent, from Highway's vector maths
// (within 4 and 3 units in the last place), on the widest vectors the CPU
// offers among targets that all give the same bits. The fused multiply-add
// rounds once where a multiply and an add round twice, so it is left out: with
// it the AVX-512 targets and ARM's SVE, which always fuse, while NEON's
// multiply-adds are taken apart. The sound then does not depend on the
// listener's CPU, x86 or ARM.

namespace vectorMaths
{
    // Each call works in whole vectors: it reads and writes every value up to
    // the count rounded up to a multiple of this, so buffers given here must
    // hold that many.
    constexpr int lanes = 8;

    constexpr int roundedUp (int count)   { return (count + lanes - 1) / lanes * lanes; }

    // in and out may be the same buffer.
    void tanh (const float* in, float* out, int count);
    void atan (const float* in, float* out, int count);

    // Single values through the same code, for the chain's per-block
    // constants and filter designs: every platform then computes them alike,
    // where each C library rounds its own way.
    float tanh (float x);
    float atan (float x);
    float exp (float x);
    float log (float x);
    float sin (float x);
    float cos (float x);
}
