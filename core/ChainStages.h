#pragma once

// The six stages of the fuzz chain, each a pass over one piece of a block, for
// one or both channels at once. Free of the framework: a stage sees only its
// samples, its block values and its own state.
//
// The stateless work (the drive's and the soft clipper's tanh, the shaper's
// polynomial and arctangent) runs over the whole piece on vectors. The
// recursions (the DC trackers, the filters, the tone and bass one-poles) run
// sample by sample with both channels side by side, so that the two channels'
// dependency chains overlap. Where recursions follow one another with no
// vector work between them (from the second DC tracker to the tone blend),
// they share one loop, so that their chains overlap as well: a recursion's
// latency, not the sum of them all, sets the pace. Every operation is the
// same, in the same order, as it would be one sample at a time, so neither a
// piece's length nor the grouping into loops ever changes a result.
//
// State is copied into locals for a loop and stored back afterwards: the
// samples are floats too, so without the copy the compiler would have to
// assume every write to a sample might change the state.
//
// Each stage computes in plain arithmetic, or in the flushing arithmetic of
// Subnormals.h (its `flushing` argument) where subnormals are flushed in code.
// Every value is then read and made through it: the one type, float or
// Flushing<float>, is all that differs, so both give one operation order.

#include <array>
#include <cstddef>

#include "core/ChainMath.h"
#include "core/Subnormals.h"
#include "core/VectorMaths.h"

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

    // A state's channels in another arithmetic, for a loop's locals and back.
    template <typename To, typename From>
    inline ChannelState<To> converted (const ChannelState<From>& state)
    {
        ChannelState<To> to;
        for (size_t c = 0; c < maxChannels; ++c)
            to[c] = To (state[c]);
        return to;
    }

    //==========================================================================
    // Stage 1: tanh drive with bias, DC blocker, polynomial and arctangent
    // shaper, DC blocker, low-pass, and a drive-weighted blend with the dry
    // input.

    // The drive, from the input into scratch: the tanh's whole vectors may
    // reach past the piece.
    template <size_t Channels, bool flushing = false>
    inline void drive (const Piece<Channels>& in, const Piece<Channels>& out, int numSamples, float biasOffset)
    {
        using F = FloatOf<flushing>;
        for (size_t c = 0; c < Channels; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
                out[c][i] = float ((F (in[c][i]) + biasOffset) * 5.4859505f);

            vectorMaths::tanh (out[c], out[c], numSamples);

            for (int i = 0; i < numSamples; ++i)
                out[c][i] = float (F (out[c][i]) * 6.44f);
        }
    }

    // A 1 Hz DC blocker: the difference from a tracker that follows the
    // signal, taken before the tracker moves.
    template <typename F, typename D>
    inline F blockDcStep (F x, double alpha, D& tracker)
    {
        const auto wide = (double) x;
        const F blocked = (float) (wide - tracker);
        tracker = (wide - tracker) * alpha + tracker;
        return blocked;
    }

    // The DC blocker in front of the shaper, in place.
    template <size_t Channels, bool flushing = false>
    inline void blockDc (const Piece<Channels>& samples, int numSamples, double alpha, ChannelState<double>& trackers)
    {
        using F = FloatOf<flushing>;
        auto tracker = converted<DoubleOf<flushing>> (trackers);

        for (int i = 0; i < numSamples; ++i)
            for (size_t c = 0; c < Channels; ++c)
                samples[c][i] = float (blockDcStep (F (samples[c][i]), alpha, tracker[c]));

        trackers = converted<double> (tracker);
    }

    // The polynomial and arctangent shaper, in scratch: the arctangent's whole
    // vectors may reach past the piece.
    template <size_t Channels, bool flushing = false>
    inline void shape (const Piece<Channels>& samples, int numSamples, float shaperGain, float shaperNorm)
    {
        using F = FloatOf<flushing>;
        for (size_t c = 0; c < Channels; ++c)
        {
            float* s = samples[c];
            for (int i = 0; i < numSamples; ++i)
            {
                const F x = s[i];
                const F poly = ((x * 20.0f) * x) * x + ((x * 10.0f) * x + x);
                s[i] = float ((poly * shaperGain) * 0.397f);
            }

            vectorMaths::atan (s, s, numSamples);

            for (int i = 0; i < numSamples; ++i)
                s[i] = float (F (s[i]) / shaperNorm);
        }
    }

    // The low-pass after the shaper, in transposed direct form II.
    template <typename F>
    inline F lowPassStep (F x, const BiquadCoefficients& f, F& z1, F& z2)
    {
        const F y = f.b0 * x + z1;
        z1 = (f.b1 * x + z2) - f.a1 * y;
        z2 = f.b2 * x - f.a2 * y;
        return y;
    }

    //==========================================================================
    // Stage 2: the +3 dB peaking filter around 7 kHz (direct form I), then a
    // fixed output level of 0.353 times +1 dB (glassyGain()).
    template <typename F>
    inline F glassyPeakStep (F x, const BiquadCoefficients& f, float gain, F& x1, F& x2, F& y1, F& y2)
    {
        const F y = x1 * f.b1 + x * f.b0 + x2 * f.b2 - y1 * f.a1 - y2 * f.a2;

        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        return (y * 0.353f) * gain;
    }

    //==========================================================================
    // Stage 3: blends the signal with a one-pole low-pass of itself. The
    // coefficient is per sample whatever the rate (a corner near 360 Hz at 44.1 kHz).
    template <typename F>
    inline F toneBlendStep (F x, float toneMix, F& lowPassed)
    {
        lowPassed = (x - lowPassed) * 0.05f + lowPassed;
        return (1.0f - toneMix) * x + toneMix * lowPassed;
    }

    //==========================================================================
    // From the shaper's output to the tone blend: the second DC blocker, the
    // low-pass and its blend with the dry input (the end of stage 1), the
    // glassy filter while it is on (stage 2, whose state otherwise stays as it
    // is) and the tone blend (stage 3), each sample through all of them in turn.

    // What these stages take from the block.
    struct ShapedToToneValues
    {
        double trackerAlpha;
        BiquadCoefficients lowPass;
        float dry, drive;
        BiquadCoefficients glassy;
        float glassyGain, toneMix;
    };

    // Their state, each member the processor's own.
    struct ShapedToToneState
    {
        ChannelState<double>& postShaperDc;
        ChannelState<float>& lowPassZ1;
        ChannelState<float>& lowPassZ2;
        ChannelState<float>& glassyX1;
        ChannelState<float>& glassyX2;
        ChannelState<float>& glassyY1;
        ChannelState<float>& glassyY2;
        ChannelState<float>& toneLowPass;
    };

    // From the shaped signal in scratch into the samples, which hold the dry
    // input until then.
    template <size_t Channels, bool glassyOn, bool flushing = false>
    inline void shapedToTone (const Piece<Channels>& shaped, const Piece<Channels>& samples, int numSamples,
                              const ShapedToToneValues& v, const ShapedToToneState& state)
    {
        using F = FloatOf<flushing>;
        const auto values = v;
        auto tracker = converted<DoubleOf<flushing>> (state.postShaperDc);
        auto z1 = converted<F> (state.lowPassZ1), z2 = converted<F> (state.lowPassZ2);
        auto x1 = converted<F> (state.glassyX1), x2 = converted<F> (state.glassyX2);
        auto y1 = converted<F> (state.glassyY1), y2 = converted<F> (state.glassyY2);
        auto lowPassed = converted<F> (state.toneLowPass);

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t c = 0; c < Channels; ++c)
            {
                const F blocked = blockDcStep (F (shaped[c][i]), values.trackerAlpha, tracker[c]);
                const F lowPassedShape = lowPassStep (blocked, values.lowPass, z1[c], z2[c]);
                F x = values.dry * F (samples[c][i]) + lowPassedShape * values.drive;

                if constexpr (glassyOn)
                    x = glassyPeakStep (x, values.glassy, values.glassyGain, x1[c], x2[c], y1[c], y2[c]);

                samples[c][i] = float (toneBlendStep (x, values.toneMix, lowPassed[c]));
            }
        }

        state.postShaperDc = converted<double> (tracker);
        state.lowPassZ1 = converted<float> (z1);
        state.lowPassZ2 = converted<float> (z2);
        state.glassyX1 = converted<float> (x1);
        state.glassyX2 = converted<float> (x2);
        state.glassyY1 = converted<float> (y1);
        state.glassyY2 = converted<float> (y2);
        state.toneLowPass = converted<float> (lowPassed);
    }

    //==========================================================================
    // Stage 4: tanh soft clip, normalised (clipNorm()) so that +-1 passes as
    // exactly +-1. The tanh runs in scratch, whose whole vectors may reach
    // past the piece.
    template <size_t Channels, bool flushing = false>
    inline void softClip (const Piece<Channels>& samples, const Piece<Channels>& scratch, int numSamples, float norm)
    {
        using F = FloatOf<flushing>;
        for (size_t c = 0; c < Channels; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
                scratch[c][i] = float (F (samples[c][i]) * 4.108f);

            vectorMaths::tanh (scratch[c], scratch[c], numSamples);

            for (int i = 0; i < numSamples; ++i)
                samples[c][i] = float (F (scratch[c][i]) / norm);
        }
    }

    //==========================================================================
    // Stage 5: blends in a half-wave rectified envelope of the signal. The
    // envelope follows even while the blend is 0.
    template <size_t Channels, bool flushing = false>
    inline void bassBlend (const Piece<Channels>& samples, int numSamples, float bassMix, ChannelState<float>& envelopeState)
    {
        using F = FloatOf<flushing>;
        auto envelope = converted<F> (envelopeState);

        for (int i = 0; i < numSamples; ++i)
        {
            for (size_t c = 0; c < Channels; ++c)
            {
                const F x = samples[c][i];
                envelope[c] = std::max (x, F (0.0f)) * 0.01f + envelope[c] * 0.99f;
                samples[c][i] = float ((1.0f - bassMix) * x + envelope[c] * bassMix);
            }
        }

        envelopeState = converted<float> (envelope);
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
