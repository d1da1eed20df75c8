/*
 * Checks the chain's arithmetic and three of its stages against worked numbers. The design
 * functions return biquad coefficients, which are compared with known values or fed to a local
 * frequency response, so a filter is judged by its gain at a frequency as well as by its numbers.
 * The stage tests run one channel of a few samples through a stage, which changes them in place,
 * and look at edge values. No state passes between tests, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <complex>

#include "core/ChainMath.h"
#include "core/ChainStages.h"

using chain::BiquadCoefficients;

namespace
{
    // Evaluates the transfer function on the unit circle, with z1 standing for z^-1, hence the
    // negative angle. The leading denominator coefficient is taken as 1, so the design functions
    // must return normalised coefficients. At frequency 0 both powers of z are 1 and the gain is
    // (b0 + b1 + b2) / (1 + a1 + a2). The casts to double keep this sum from adding
    // single-precision rounding of its own.
    std::complex<double> response (const BiquadCoefficients& c, double frequency, double sampleRate)
    {
        const auto z1 = std::polar (1.0, -2.0 * M_PI * frequency / sampleRate);
        const auto z2 = z1 * z1;
        return ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2)
             / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2);
    }

    // Both poles of 1 + a1 z^-1 + a2 z^-2 lie inside the unit circle.
    bool isStable (const BiquadCoefficients& c)
    {
        // The stability triangle for a second-order denominator, which avoids solving for the
        // poles. With a1 = -1.03512 and a2 = 0.367745, 1.03512 is below 1.367745, so that filter
        // passes.
        return std::isfinite (c.a1) && std::isfinite (c.a2) && std::abs (c.a2) < 1.0f
            && std::abs (c.a1) < 1.0f + c.a2;
    }

    void expectCoefficients (const BiquadCoefficients& c, double b0, double b1, double b2, double a1, double a2)
    {
        // The tolerance is absolute and suits expected values written to about six significant
        // digits.
        EXPECT_NEAR (c.b0, b0, 1.0e-5);
        EXPECT_NEAR (c.b1, b1, 1.0e-5);
        EXPECT_NEAR (c.b2, b2, 1.0e-5);
        EXPECT_NEAR (c.a1, a1, 1.0e-5);
        EXPECT_NEAR (c.a2, a2, 1.0e-5);
    }
}

TEST (ChainMath, BlockValuesAtTheirWorkedPoints)
{
    // Points at both ends of a knob, and at 10 and 11 where a curve goes flat: tone mix stays at
    // 0.5 and the gate at 0.3. Bias offset is centred on 5, so 2.6 gives (2.6 - 5) / 5 = -0.48.
    const struct { const char* name; float actual, expected; } cases[] = {
        { "drive at Fuzz 0",        chain::drive (0.0f),                    0.4045454f },
        { "drive at Fuzz 11",       chain::drive (11.0f),                   1.0f },
        { "bias offset at 0",       chain::biasOffset (0.0f),               -1.0f },
        { "bias offset at 2.6",     chain::biasOffset (2.6f),               -0.48f },
        { "bias offset at 5",       chain::biasOffset (5.0f),               0.0f },
        { "bias offset at 10",      chain::biasOffset (10.0f),              1.0f },
        { "glassy gain",            chain::glassyGain(),                    1.1220185f },
        { "tone mix at 0",          chain::toneMix (0.0f),                  1.0f },
        { "tone mix at 10",         chain::toneMix (10.0f),                 0.5f },
        { "tone mix at 11",         chain::toneMix (11.0f),                 0.5f },
        { "bass mix at 0",          chain::bassMix (0.0f),                  0.0f },
        { "bass mix at 11",         chain::bassMix (11.0f),                 0.77f },
        { "gate at 0",              chain::gateThreshold (0.0f),            0.0f },
        { "gate at 10",             chain::gateThreshold (10.0f),           0.3f },
        { "gate at 11",             chain::gateThreshold (11.0f),           0.3f },
        { "pre-gain at Fuzz 0",     chain::preGain (chain::drive (0.0f)),   5.111988f },
        { "pre-gain at Fuzz 11",    chain::preGain (chain::drive (11.0f)),  46.62f },
        { "atan norm",              chain::atanNorm(),                      0.3779175f },
        { "dry gain at Fuzz 0",     chain::dryGain (chain::drive (0.0f)),   0.5954546f },
        { "dry gain at Fuzz 11",    chain::dryGain (chain::drive (11.0f)),  0.0f },
        { "clip norm",              chain::clipNorm(),                      0.9994596f },
        { "tracker at 44.1 kHz",    chain::trackerAlpha (44100.0),          0.0001425f },
    };

    // Relative tolerance plus a small absolute one: 46.62 may be off by about 9.3e-5, while an
    // expected 0 would otherwise have no tolerance at all.
    for (const auto& c : cases)
        EXPECT_NEAR (c.actual, c.expected, std::abs (c.expected) * 2.0e-6f + 1.0e-7f) << c.name;
}

TEST (ChainMath, WorkedCoefficients)
{
    // Failures are reported from inside expectCoefficients, so the trace is what tells the cases
    // apart. Traces last until the test ends and pile up; the newest one names the case at hand.
    SCOPED_TRACE ("low-pass, 44.1 kHz, Fuzz 0");
    expectCoefficients (chain::designLowPass (0.0f, false, 44100.0f), 0.0831559, 0.166312, 0.0831559, -1.03512, 0.367745);

    SCOPED_TRACE ("low-pass, 48 kHz, Glassy Cleans on, any Fuzz");
    for (float fuzz : { 0.0f, 6.0f, 11.0f })
        expectCoefficients (chain::designLowPass (fuzz, true, 48000.0f), 0.125311, 0.250622, 0.125311, -0.779928, 0.281172);

    SCOPED_TRACE ("glassy, 48 kHz");
    // b1 equals a1 here, so unity gain at 0 Hz comes down to b0 + b2 matching 1 + a2: 1.411237
    // against 1.411231.
    expectCoefficients (chain::designGlassy (48000.0f), 1.12145, -0.859103, 0.289787, -0.859103, 0.411231);

    SCOPED_TRACE ("glassy, 44.1 kHz");
    expectCoefficients (chain::designGlassy (44100.0f), 1.1264, -0.752624, 0.260807, -0.752624, 0.387207);
}

TEST (ChainMath, LowPassIsMinusThreeDecibelsAtItsCutoff)
{
    // Fuzz sweeps the cutoff from 5 kHz down to 2.5 kHz; Glassy Cleans pins it at 7 kHz.
    const struct { float fuzz; bool glassy; double cutoff; } cases[] = {
        { 0.0f, false, 5000.0 }, { 5.5f, false, 3750.0 }, { 11.0f, false, 2500.0 }, { 11.0f, true, 7000.0 },
    };

    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& c : cases)
        {
            const auto lp = chain::designLowPass (c.fuzz, c.glassy, (float) rate);
            EXPECT_NEAR (std::abs (response (lp, 0.0, rate)), 1.0, 1.0e-4) << rate;
            // 7 kHz is already well over half of the 11025 Hz Nyquist limit at the lowest rate, so
            // a cutoff that drifted with the sample rate would show up there.
            EXPECT_NEAR (std::abs (response (lp, c.cutoff, rate)), 0.707, 1.0e-3) << rate << " " << c.cutoff;
        }
}

TEST (ChainMath, GlassyPeaksThreeDecibelsAtSevenKilohertz)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 384000.0 })
    {
        const auto g = chain::designGlassy ((float) rate);
        EXPECT_NEAR (std::abs (response (g, 7000.0, rate)), std::pow (10.0, 3.0 / 20.0), 1.0e-4) << rate;
        EXPECT_NEAR (std::abs (response (g, 0.0, rate)), 1.0, 1.0e-5) << rate;
    }
}

TEST (ChainMath, BothFiltersStayStableAtEveryRateFrom8kTo384k)
{
    // At the low end Nyquist is 4 kHz, below the 5 kHz and 7 kHz design frequencies. The designs
    // must still give stable filters there, so this sweep checks stability and broad gain, not the
    // cutoff.
    for (double rate = 8000.0; rate <= 384000.0; rate += 250.0)
    {
        for (bool glassy : { false, true })
            for (float fuzz : { 0.0f, 11.0f })
            {
                const auto lp = chain::designLowPass (fuzz, glassy, (float) rate);
                EXPECT_TRUE (isStable (lp)) << rate;
                // Single-precision coefficients put the DC gain a little off 1 at high rates.
                EXPECT_NEAR (std::abs (response (lp, 0.0, rate)), 1.0, 1.0e-3) << rate;
            }

        const auto g = chain::designGlassy ((float) rate);
        EXPECT_TRUE (isStable (g)) << rate;
        // 0.45 of the rate is 90% of Nyquist: 3600 Hz at 8 kHz. The bound sits just under 1 to
        // leave room for rounding.
        EXPECT_GT (std::abs (response (g, rate * 0.45, rate)), 0.999) << rate; // a boost, never a cut
    }
}

TEST (ChainMath, BeatLength)
{
    // 48000 * 60 / 120 is a whole number, so exact equality holds; 120.5 BPM gives about 23900.41
    // and is compared to within a few units in the last place.
    EXPECT_EQ (chain::beatLength (48000.0f, 120.0f), 24000.0);
    EXPECT_EQ (chain::beatLength (44100.0f, 120.0f), 22050.0);
    EXPECT_DOUBLE_EQ (chain::beatLength (48000.0f, 120.5f), 48000.0 * 60.0 / 120.5);
    // However fast a host says it runs, a beat lasts at least one sample.
    EXPECT_EQ (chain::beatLength (48000.0f, std::numeric_limits<float>::infinity()), 1.0);
    // The plain quotient would be about 2.9e-24 samples, which the lower limit raises to 1.
    EXPECT_EQ (chain::beatLength (48000.0f, 1.0e30f), 1.0);
}

TEST (ChainStages, SoftClipMapsUnitToUnitAndSaturates)
{
    float samples[] = { 1.0f, -1.0f, 0.0f, 100.0f, -100.0f };
    float scratch[vectorMaths::roundedUp (5)];
    chain::softClip<1> ({ samples }, { scratch }, 5, chain::clipNorm());
    EXPECT_EQ (samples[0], 1.0f);
    EXPECT_EQ (samples[1], -1.0f);
    EXPECT_EQ (samples[2], 0.0f);
    // The ceiling is 1 / clipNorm = 1 / 0.9994596, slightly above 1: dividing by the norm makes an
    // input of 1 come out as exactly 1, so louder input ends a little higher.
    EXPECT_NEAR (samples[3], 1.0005407f, 1.0e-6f);
    EXPECT_NEAR (samples[4], -1.0005407f, 1.0e-6f);
}

TEST (ChainStages, GateCutsStrictlyBelowTheThreshold)
{
    const float threshold = chain::gateThreshold (10.0f);
    // The third sample is the largest float below the threshold, which separates a strict
    // comparison from one that also cuts at equality. The negative samples show that magnitude is
    // compared.
    float samples[] = { threshold, -threshold, std::nextafter (threshold, 0.0f), -0.1f, 0.5f };
    chain::gate<1> ({ samples }, 5, threshold);
    EXPECT_EQ (samples[0], threshold);
    EXPECT_EQ (samples[1], -threshold);
    EXPECT_EQ (samples[2], 0.0f);
    EXPECT_EQ (samples[3], 0.0f);
    EXPECT_EQ (samples[4], 0.5f);

    // No magnitude is below 0, so with the knob at 0 even the faintest sample passes unchanged.
    float quiet[] = { 1.0e-30f, -1.0e-30f, 0.0f };
    chain::gate<1> ({ quiet }, 3, chain::gateThreshold (0.0f));
    EXPECT_EQ (quiet[0], 1.0e-30f);
    EXPECT_EQ (quiet[1], -1.0e-30f);
}

TEST (ChainStages, BassAtZeroPassesTheSignalButKeepsFollowing)
{
    float samples[] = { 0.5f, -0.25f, 0.75f };
    chain::ChannelState<float> envelope {};
    chain::bassBlend<1> ({ samples }, 3, chain::bassMix (0.0f), envelope);
    EXPECT_EQ (samples[0], 0.5f);
    EXPECT_EQ (samples[1], -0.25f);
    EXPECT_EQ (samples[2], 0.75f);
    // The follower's state moves on although the mix is 0, so raising Bass later blends in an
    // envelope that already tracks the signal instead of one starting from zero.
    EXPECT_GT (envelope[0], 0.0f);
}
