#pragma once

// The arithmetic of the fuzz chain that does not touch audio: the per-block
// constants and the two filter designs. Pure functions of their arguments, free
// of the framework, so they can be read beside the formulas and tested alone.
//
// Every expression is single precision and is written in the order in which it
// is evaluated; reordering a sum or a product changes the sound in the last bits.
// The transcendental functions are the vector maths' own, not the C library's,
// so that each platform computes the same constants.

#include <algorithm>
#include <cmath>

#include "core/VectorMaths.h"

namespace chain
{
    // One second-order section, a0 normalised to 1. The feedback terms are
    // subtracted: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
    struct BiquadCoefficients
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    // base to the power of exponent, for a positive base.
    inline float power (float base, float exponent)   { return vectorMaths::exp (exponent * vectorMaths::log (base)); }

    //==========================================================================
    // Per-block values, from the raw parameter values.

    // 0.4045 at Fuzz 0 up to 1.0 at Fuzz 11.
    inline float drive (float fuzz)          { return (fuzz * 6.55f / 11.0f + 4.45f) / 11.0f; }

    // -1 at Bias 0 up to +1 at Bias 10.
    inline float biasOffset (float bias)     { return std::min (bias, 10.0f) / 10.0f * 2.0f - 1.0f; }

    // +1 dB of make-up after the glassy filter.
    inline float glassyGain()                { return power (10.0f, 0.05f); }

    // 1 (all low-passed) at Tone 0 down to 0.5 (even blend) at Tone 10 and above.
    inline float toneMix (float tone)        { return 1.0f - std::min (tone, 10.0f) / 10.0f * 0.5f; }

    // 0 at Bass 0 up to 0.77 at Bass 11.
    inline float bassMix (float bass)        { return std::min (bass * 7.7f / 11.0f, 7.7f) / 10.0f; }

    // 0 at Gate 0 up to 0.3 at Gate 10 and above.
    inline float gateThreshold (float gate)  { return std::min (gate, 10.0f) / 10.0f * 0.3f; }

    // Gain into the arctangent shaper: 5.11 at Fuzz 0 up to 46.62 at Fuzz 11.
    inline float preGain (float drive)       { return power (drive, 2.4425f) * 46.62f; }

    // Scales the shaper so that its knee input maps to 1.
    inline float atanNorm()                  { return vectorMaths::atan (0.397f); }

    // The dry signal passed beside the shaper: none at full fuzz.
    inline float dryGain (float drive)       { return 1.0f - drive; }

    // Scales the soft clipper so that an input of 1 comes out as exactly 1.
    inline float clipNorm()                  { return vectorMaths::tanh (4.108f); }

    // One-pole coefficient of the 1 Hz DC trackers around the shaper.
    inline float trackerAlpha (double sampleRate)
    {
        return 1.0f - vectorMaths::exp (-6.2831855f / (float) sampleRate);
    }

    //==========================================================================
    // Filter design.

    // Neither filter is designed at or above this fraction of the sample rate:
    // at Nyquist the low-pass's tangent diverges and the peaking filter's
    // bandwidth term turns negative. From 22.05 kHz up both design frequencies
    // stay well below it, so the limit only acts at low rates.
    inline float highestDesignFrequency (float sampleRate) { return sampleRate * 0.45f; }

    // The fuzz core's second-order low-pass (bilinear, pre-warped, Q 0.707). Its
    // cutoff falls from 5 kHz at Fuzz 0 to 2.5 kHz at Fuzz 11, and sits at 7 kHz
    // whenever Glassy Cleans is on.
    inline BiquadCoefficients designLowPass (float fuzz, bool glassyCleans, float sampleRate)
    {
        const float cutoffKHz = glassyCleans ? 7.0f : 5.0f - fuzz * 0.22727273f;
        const float cutoff = std::min (cutoffKHz * 1000.0f, highestDesignFrequency (sampleRate));

        const float angle = cutoff / sampleRate * 3.1415927f;
        const float k = vectorMaths::sin (angle) / vectorMaths::cos (angle);
        const float norm = 1.0f / ((k / 0.707f + 1.0f) + k * k);

        BiquadCoefficients c;
        c.b0 = k * k * norm;
        c.b1 = c.b0 + c.b0;
        c.b2 = c.b0;
        c.a1 = ((k * k - 1.0f) + (k * k - 1.0f)) * norm;
        c.a2 = ((1.0f - k / 0.707f) + k * k) * norm;
        return c;
    }

    // The Glassy Cleans peaking filter: +3 dB around 7 kHz, Q 0.8 (audio-EQ
    // cookbook). It depends on the sample rate alone.
    inline BiquadCoefficients designGlassy (float sampleRate)
    {
        constexpr float twoPiTimesCentre = 43982.297f; // 2 pi x 7000 Hz
        const float angularNumerator = std::min (twoPiTimesCentre,
                                                 6.2831855f * highestDesignFrequency (sampleRate));

        const float a = power (10.0f, 0.075f);
        const float w0 = angularNumerator / sampleRate;
        const float sn = vectorMaths::sin (w0);
        const float cs = vectorMaths::cos (w0);
        const float alpha = sn / 1.6f;
        const float d = alpha / a + 1.0f;

        BiquadCoefficients c;
        c.b0 = (alpha * a + 1.0f) / d;
        c.b1 = (cs * -2.0f) / d;
        c.b2 = (1.0f - alpha * a) / d;
        c.a1 = c.b1;
        c.a2 = (1.0f - alpha / a) / d;
        return c;
    }

    //==========================================================================
    // Beat clock.

    // Samples per beat. A beat is never shorter than one sample, so that however
    // absurd a tempo a host reports, counting the beats of one block stays a
    // bounded loop.
    inline double beatLength (float sampleRate, float tempo)
    {
        return std::max ((double) sampleRate * 60.0 / (double) tempo, 1.0);
    }

    // A sample rate the chain can run at: positive and finite in both widths.
    inline bool isUsableSampleRate (double sampleRate)
    {
        const auto narrow = (float) sampleRate;
        return sampleRate > 0.0 && std::isfinite (narrow) && narrow > 0.0f;
    }
}
