#pragma once

// The six stages of the fuzz chain, each a loop over one channel of samples in
// place. Free of the framework: a stage sees only its samples, its block values
// and its own state. The state is copied into locals for the loop and stored
// back afterwards: the samples are floats too, so without the copy the compiler
// would have to assume every write to a sample might change the state.

#include "plugin/ChainMath.h"

namespace chain
{
    // Stage 1: tanh drive with bias, DC blocker, polynomial and arctangent
    // shaper, DC blocker, low-pass, and a drive-weighted blend with the dry input.
    inline void fuzzCore (float* samples, int numSamples, float drive, float biasOffset, double sampleRate,
                          const BiquadCoefficients& lp, double& preDcState, double& postDcState,
                          float& z1State, float& z2State)
    {
        const float shaperGain = preGain (drive);
        const float shaperNorm = atanNorm();
        const float dry = dryGain (drive);
        const auto alpha = (double) trackerAlpha (sampleRate);
        const auto f = lp;

        double preDc = preDcState, postDc = postDcState;
        float z1 = z1State, z2 = z2State;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];

            const float a = std::tanh ((x + biasOffset) * 5.4859505f) * 6.44f;

            // 1 Hz DC blockers: the difference from a tracker that follows the
            // input, taken before the tracker moves.
            const float hp1 = (float) ((double) a - preDc);
            preDc = ((double) a - preDc) * alpha + preDc;

            const float poly = ((hp1 * 20.0f) * hp1) * hp1 + ((hp1 * 10.0f) * hp1 + hp1);
            const float shaped = std::atan ((poly * shaperGain) * 0.397f) / shaperNorm;

            const float hp2 = (float) ((double) shaped - postDc);
            postDc = ((double) shaped - postDc) * alpha + postDc;

            // Transposed direct form II.
            const float y = f.b0 * hp2 + z1;
            z1 = (f.b1 * hp2 + z2) - f.a1 * y;
            z2 = f.b2 * hp2 - f.a2 * y;

            samples[i] = dry * x + y * drive;
        }

        preDcState = preDc;
        postDcState = postDc;
        z1State = z1;
        z2State = z2;
    }

    // Stage 2: the +3 dB peaking filter around 7 kHz (direct form I), then a
    // fixed output level of 0.353 times +1 dB.
    inline void glassyPeak (float* samples, int numSamples, const BiquadCoefficients& g,
                            float& x1State, float& x2State, float& y1State, float& y2State)
    {
        const float gain = glassyGain();
        const auto f = g;

        float x1 = x1State, x2 = x2State, y1 = y1State, y2 = y2State;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float y = x1 * f.b1 + x * f.b0 + x2 * f.b2 - y1 * f.a1 - y2 * f.a2;

            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;

            samples[i] = (y * 0.353f) * gain;
        }

        x1State = x1;
        x2State = x2;
        y1State = y1;
        y2State = y2;
    }

    // Stage 3: blends the signal with a one-pole low-pass of itself. The
    // coefficient is per sample whatever the rate (a corner near 360 Hz at 44.1 kHz).
    inline void toneBlend (float* samples, int numSamples, float toneMix, float& lowPassState)
    {
        float lowPassed = lowPassState;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            lowPassed = (x - lowPassed) * 0.05f + lowPassed;
            samples[i] = (1.0f - toneMix) * x + toneMix * lowPassed;
        }

        lowPassState = lowPassed;
    }

    // Stage 4: tanh soft clip, normalised so that +-1 passes as exactly +-1.
    inline void softClip (float* samples, int numSamples)
    {
        const float norm = clipNorm();

        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::tanh (samples[i] * 4.108f) / norm;
    }

    // Stage 5: blends in a half-wave rectified envelope of the signal. The
    // envelope follows even while the blend is 0.
    inline void bassBlend (float* samples, int numSamples, float bassMix, float& envelopeState)
    {
        float envelope = envelopeState;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            envelope = std::max (x, 0.0f) * 0.01f + envelope * 0.99f;
            samples[i] = (1.0f - bassMix) * x + envelope * bassMix;
        }

        envelopeState = envelope;
    }

    // Stage 6: silences every sample strictly below the threshold, each sample
    // by itself: no envelope, no hysteresis.
    inline void gate (float* samples, int numSamples, float threshold)
    {
        for (int i = 0; i < numSamples; ++i)
            if (std::abs (samples[i]) < threshold)
                samples[i] = 0.0f;
    }

    inline void replaceNonFiniteWithSilence (float* samples, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}
