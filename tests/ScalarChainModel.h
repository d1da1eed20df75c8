#pragma once

// The fuzz chain written the plain way, as a reference for the processor's
// block passes: one sample at a time through every stage in turn, with the C
// library's tanh and atan. The per-block values and filter designs are the
// processor's own (ChainMath.h); what this model pins down is the order of
// the stages and of every operation in them, and the warm-up on silence that
// preparing runs.

#include <algorithm>
#include <array>
#include <cmath>

#include "core/ChainMath.h"

struct ScalarChainSettings
{
    float fuzz = 0.0f, bias = 2.6f, tone = 4.46f, bass = 0.0f, gate = 0.0f;
    bool glassyCleans = false;
};

class ScalarChainModel
{
public:
    ScalarChainModel (float sampleRate, const ScalarChainSettings& s)
        : settings (s),
          rate (sampleRate),
          lowPass (chain::designLowPass (s.fuzz, s.glassyCleans, sampleRate)),
          glassy (chain::designGlassy (sampleRate))
    {
        constexpr int warmUpSamples = 122880;
        for (auto& channel : channels)
            for (int i = 0; i < warmUpSamples; ++i)
                process (channel, 0.0f);
    }

    float process (int channel, float x)   { return process (channels[(size_t) channel], x); }

private:
    struct Channel
    {
        double preDc = 0.0, postDc = 0.0;
        float z1 = 0.0f, z2 = 0.0f;
        float gx1 = 0.0f, gx2 = 0.0f, gy1 = 0.0f, gy2 = 0.0f;
        float tone = 0.0f, envelope = 0.0f;
    };

    float process (Channel& s, float x) const
    {
        const float drive = chain::drive (settings.fuzz);
        const auto alpha = (double) chain::trackerAlpha (rate);

        // Drive, DC blocker, shaper, DC blocker, low-pass, dry blend.
        const float a = std::tanh ((x + chain::biasOffset (settings.bias)) * 5.4859505f) * 6.44f;
        const float hp1 = (float) ((double) a - s.preDc);
        s.preDc = ((double) a - s.preDc) * alpha + s.preDc;
        const float poly = ((hp1 * 20.0f) * hp1) * hp1 + ((hp1 * 10.0f) * hp1 + hp1);
        const float shaped = std::atan ((poly * chain::preGain (drive)) * 0.397f) / chain::atanNorm();
        const float hp2 = (float) ((double) shaped - s.postDc);
        s.postDc = ((double) shaped - s.postDc) * alpha + s.postDc;
        const float lp = lowPass.b0 * hp2 + s.z1;
        s.z1 = (lowPass.b1 * hp2 + s.z2) - lowPass.a1 * lp;
        s.z2 = lowPass.b2 * hp2 - lowPass.a2 * lp;
        float y = chain::dryGain (drive) * x + lp * drive;

        if (settings.glassyCleans)
        {
            const float g = s.gx1 * glassy.b1 + y * glassy.b0 + s.gx2 * glassy.b2 - s.gy1 * glassy.a1 - s.gy2 * glassy.a2;
            s.gx2 = s.gx1;
            s.gx1 = y;
            s.gy2 = s.gy1;
            s.gy1 = g;
            y = (g * 0.353f) * chain::glassyGain();
        }

        const float toneMix = chain::toneMix (settings.tone);
        s.tone = (y - s.tone) * 0.05f + s.tone;
        y = (1.0f - toneMix) * y + toneMix * s.tone;

        y = std::tanh (y * 4.108f) / chain::clipNorm();

        const float bassMix = chain::bassMix (settings.bass);
        s.envelope = std::max (y, 0.0f) * 0.01f + s.envelope * 0.99f;
        y = (1.0f - bassMix) * y + s.envelope * bassMix;

        return std::abs (y) < chain::gateThreshold (settings.gate) ? 0.0f : y;
    }

    ScalarChainSettings settings;
    float rate;
    chain::BiquadCoefficients lowPass, glassy;
    std::array<Channel, 2> channels;
};
