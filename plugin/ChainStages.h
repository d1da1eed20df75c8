#pragma once

// The six stages of the fuzz chain, each a pass over one piece of a block, for
// one or both channels at once. Free of the framework: a stage sees only its
// samples, its block values and its own state.
//
// The stateless work (the drive's and the soft clipper's tanh, the shaper's
// polynomial and arctangent) runs over the whole piece on vectors. Each
// recursion (the DC trackers, the filters, the tone and bass one-poles) runs
// as a loop of its own with both channels side by side, so that the two
// channels' dependency chains overlap. Every operation is the same, in the
// same order, as it would be one sample at a time, so a piece's length never
// changes a result.
//
// State is copied into locals for a loop and stored back afterwards: the
// samples are floats too, so without the copy the compiler would have to
// assume every write to a sample might change the state.

#include <array>
#include <cstddef>

#include "plugin/ChainMath.h"
#include "plugin/VectorMaths.h"

namespace chain
{
    // A block runs in pieces of at most this many samples.
    constexpr int pieceLength = 256;

    // The channels of one piece.
    template <size_t Channels>
    using Piece = std::array<float*, Channels>;

    // The chain runs mono or stereo.
    constexpr size_t maxChannels = 2;

    // Per-channel state; a mono piece uses the first slot.
    template <typename T>
    using ChannelState = std::array<T, maxChannels>;

    //==========================================================================
    // Stage 1: tanh drive with bias, DC blocker, polynomial and arctangent
    // shaper, DC blocker, low-pass, and a drive-weighted blend with the dry
    // input.

    // The drive, from the input into scratch: the tanh's whole vectors may
    // reach past the piece.
    template <size_t Channels>
    inline void drive (const Piece<Channels>& in, const Piece<Channels>& out, int numSamples, float biasOffset)
    {
        for (size_t c = 0; c < Channels; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
                out[c][i] = (in[c][i] + biasOffset) * 5.4859505f;

            vectorMaths::tanh (out[c], out[c], numSamples);

            for (int i = 0; i < numSamples; ++i)
                out[c][i] *= 6.44f;
        }
    }

    // A 1 Hz DC blocker: the difference from a tracker that follows the
    // signal, taken before the tracker moves.
    template <size_t Channels>
    inline void blockDc (const Piece<Channels>& samples, int numSamples, double alpha, ChannelState<double>& trackers)
    {
        auto tracker = trackers;

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t c = 0; c < Channels; ++c)
            {
                const auto x = (double) samples[c][i];
                samples[c][i] = (float) (x - tracker[c]);
                tracker[c] = (x - tracker[c]) * alpha + tracker[c];
            }
        }

        trackers = tracker;
    }

    // The polynomial and arctangent shaper, in scratch: the arctangent's whole
    // vectors may reach past the piece.
    template <size_t Channels>
    inline void shape (const Piece<Channels>& samples, int numSamples, float shaperGain, float shaperNorm)
    {
        for (size_t c = 0; c < Channels; ++c)
        {
            float* s = samples[c];
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = s[i];
                const float poly = ((x * 20.0f) * x) * x + ((x * 10.0f) * x + x);
                s[i] = (poly * shaperGain) * 0.397f;
            }

            vectorMaths::atan (s, s, numSamples);

            for (int i = 0; i < numSamples; ++i)
                s[i] /= shaperNorm;
        }
    }

    // The low-pass (transposed direct form II) of the shaped signal, blended
    // into the dry input in place.
    template <size_t Channels>
    inline void lowPassIntoDry (const Piece<Channels>& shaped, const Piece<Channels>& samples, int numSamples,
                                const BiquadCoefficients& lp, float dry, float drive,
                                ChannelState<float>& z1State, ChannelState<float>& z2State)
    {
        const auto f = lp;
        auto z1 = z1State, z2 = z2State;

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t c = 0; c < Channels; ++c)
            {
                const float x = shaped[c][i];
                const float y = f.b0 * x + z1[c];
                z1[c] = (f.b1 * x + z2[c]) - f.a1 * y;
                z2[c] = f.b2 * x - f.a2 * y;
                samples[c][i] = dry * samples[c][i] + y * drive;
            }
        }

        z1State = z1;
        z2State = z2;
    }

    //==========================================================================
    // Stage 2: the +3 dB peaking filter around 7 kHz (direct form I), then a
    // fixed output level of 0.353 times +1 dB (glassyGain()).
    template <size_t Channels>
    inline void glassyPeak (const Piece<Channels>& samples, int numSamples, const BiquadCoefficients& g, float gain,
                            ChannelState<float>& x1State, ChannelState<float>& x2State,
                            ChannelState<float>& y1State, ChannelState<float>& y2State)
    {
        const auto f = g;
        auto x1 = x1State, x2 = x2State, y1 = y1State, y2 = y2State;

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t c = 0; c < Channels; ++c)
            {
                const float x = samples[c][i];
                const float y = x1[c] * f.b1 + x * f.b0 + x2[c] * f.b2 - y1[c] * f.a1 - y2[c] * f.a2;

                x2[c] = x1[c];
                x1[c] = x;
                y2[c] = y1[c];
                y1[c] = y;

                samples[c][i] = (y * 0.353f) * gain;
            }
        }

        x1State = x1;
        x2State = x2;
        y1State = y1;
        y2State = y2;
    }

    //==========================================================================
    // Stage 3: blends the signal with a one-pole low-pass of itself. The
    // coefficient is per sample whatever the rate (a corner near 360 Hz at 44.1 kHz).
    template <size_t Channels>
    inline void toneBlend (const Piece<Channels>& samples, int numSamples, float toneMix, ChannelState<float>& lowPassState)
    {
        auto lowPassed = lowPassState;

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t c = 0; c < Channels; ++c)
            {
                const float x = samples[c][i];
                lowPassed[c] = (x - lowPassed[c]) * 0.05f + lowPassed[c];
                samples[c][i] = (1.0f - toneMix) * x + toneMix * lowPassed[c];
            }
        }

        lowPassState = lowPassed;
    }

    //==========================================================================
    // Stage 4: tanh soft clip, normalised (clipNorm()) so that +-1 passes as
    // exactly +-1. The tanh runs in scratch, whose whole vectors may reach
    // past the piece.
    template <size_t Channels>
    inline void softClip (const Piece<Channels>& samples, const Piece<Channels>& scratch, int numSamples, float norm)
    {
        for (size_t c = 0; c < Channels; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
                scratch[c][i] = samples[c][i] * 4.108f;

            vectorMaths::tanh (scratch[c], scratch[c], numSamples);

            for (int i = 0; i < numSamples; ++i)
                samples[c][i] = scratch[c][i] / norm;
        }
    }

    //==========================================================================
    // Stage 5: blends in a half-wave rectified envelope of the signal. The
    // envelope follows even while the blend is 0.
    template <size_t Channels>
    inline void bassBlend (const Piece<Channels>& samples, int numSamples, float bassMix, ChannelState<float>& envelopeState)
    {
        auto envelope = envelopeState;

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t c = 0; c < Channels; ++c)
            {
                const float x = samples[c][i];
                envelope[c] = std::max (x, 0.0f) * 0.01f + envelope[c] * 0.99f;
                samples[c][i] = (1.0f - bassMix) * x + envelope[c] * bassMix;
            }
        }

        envelopeState = envelope;
    }

    //==========================================================================
    // Stage 6: silences every sample strictly below the threshold, each sample
    // by itself: no envelope, no hysteresis.
    template <size_t Channels>
    inline void gate (const Piece<Channels>& samples, int numSamples, float threshold)
    {
        for (size_t c = 0; c < Channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                if (std::abs (samples[c][i]) < threshold)
                    samples[c][i] = 0.0f;
    }

    inline void replaceNonFiniteWithSilence (float* samples, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}
