// The fuzz chain: six stages run one after another over every channel of a
// block, in place. Each stage keeps its running state in locals while it loops
// and stores it back afterwards, so the compiler can hold it in registers.

#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

namespace
{
    // Stage 1: tanh drive with bias, DC blocker, polynomial and arctangent
    // shaper, DC blocker, low-pass, and a drive-weighted blend with the dry input.
    void fuzzCore (float* samples, int numSamples, float drive, float biasOffset, double sampleRate,
                   const chain::BiquadCoefficients& lp, double& preDc, double& postDc, float& z1, float& z2)
    {
        const float preGain = chain::preGain (drive);
        const float atanNorm = chain::atanNorm();
        const float dryGain = chain::dryGain (drive);
        const auto alpha = (double) chain::trackerAlpha (sampleRate);

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];

            const float a = std::tanh ((x + biasOffset) * 5.4859505f) * 6.44f;

            const float hp1 = (float) ((double) a - preDc);
            preDc = ((double) a - preDc) * alpha + preDc;

            const float poly = ((hp1 * 20.0f) * hp1) * hp1 + ((hp1 * 10.0f) * hp1 + hp1);
            const float shaped = std::atan ((poly * preGain) * 0.397f) / atanNorm;

            const float hp2 = (float) ((double) shaped - postDc);
            postDc = ((double) shaped - postDc) * alpha + postDc;

            const float y = lp.b0 * hp2 + z1;
            z1 = (lp.b1 * hp2 + z2) - lp.a1 * y;
            z2 = lp.b2 * hp2 - lp.a2 * y;

            samples[i] = dryGain * x + y * drive;
        }
    }

    // Stage 2: the +3 dB peaking filter around 7 kHz (direct form I), then a
    // fixed output level.
    void glassyPeak (float* samples, int numSamples, const chain::BiquadCoefficients& g,
                     float& x1, float& x2, float& y1, float& y2)
    {
        const float gain = chain::glassyGain();

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float y = x1 * g.b1 + x * g.b0 + x2 * g.b2 - y1 * g.a1 - y2 * g.a2;

            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;

            samples[i] = (y * 0.353f) * gain;
        }
    }

    // Stage 3: blends the signal with a fixed one-pole low-pass of itself.
    void toneBlend (float* samples, int numSamples, float toneMix, float& lowPassed)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            lowPassed = (x - lowPassed) * 0.05f + lowPassed;
            samples[i] = (1.0f - toneMix) * x + toneMix * lowPassed;
        }
    }

    // Stage 4: tanh soft clip, normalised so that +-1 passes as +-1.
    void softClip (float* samples, int numSamples)
    {
        const float norm = chain::clipNorm();

        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::tanh (samples[i] * 4.108f) / norm;
    }

    // Stage 5: blends in a half-wave rectified envelope of the signal.
    void bassBlend (float* samples, int numSamples, float bassMix, float& envelope)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            envelope = std::max (x, 0.0f) * 0.01f + envelope * 0.99f;
            samples[i] = (1.0f - bassMix) * x + envelope * bassMix;
        }
    }

    // Stage 6: silences every sample below the threshold, one sample at a time.
    void gate (float* samples, int numSamples, float threshold)
    {
        for (int i = 0; i < numSamples; ++i)
            if (std::abs (samples[i]) < threshold)
                samples[i] = 0.0f;
    }

    void replaceNonFiniteWithSilence (float* samples, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

void GravelhoundAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    advanceBeatClock (numSamples);

    // Only mono and stereo layouts are accepted, so a host never hands over a
    // third channel; should one arrive anyway it has no state and is left alone.
    const int numChannels = std::min (buffer.getNumChannels(), maxChannels);

    const float drive = chain::drive (handles.fuzz->load());
    const float biasOffset = chain::biasOffset (handles.bias->load());

    for (int c = 0; c < numChannels; ++c)
        fuzzCore (buffer.getWritePointer (c), numSamples, drive, biasOffset, sampleRate,
                  lowPass, preShaperDc[(size_t) c], postShaperDc[(size_t) c],
                  lowPassZ1[(size_t) c], lowPassZ2[(size_t) c]);

    if (isSwitchOn (handles.glassyCleans->load()))
        for (int c = 0; c < numChannels; ++c)
            glassyPeak (buffer.getWritePointer (c), numSamples, glassy,
                        glassyX1[(size_t) c], glassyX2[(size_t) c], glassyY1[(size_t) c], glassyY2[(size_t) c]);

    const float toneMix = chain::toneMix (handles.tone->load());
    for (int c = 0; c < numChannels; ++c)
        toneBlend (buffer.getWritePointer (c), numSamples, toneMix, toneLowPass[(size_t) c]);

    for (int c = 0; c < numChannels; ++c)
        softClip (buffer.getWritePointer (c), numSamples);

    const float bassMix = chain::bassMix (handles.bass->load());
    for (int c = 0; c < numChannels; ++c)
        bassBlend (buffer.getWritePointer (c), numSamples, bassMix, bassEnvelope[(size_t) c]);

    const float gateThreshold = chain::gateThreshold (handles.gate->load());
    for (int c = 0; c < numChannels; ++c)
        gate (buffer.getWritePointer (c), numSamples, gateThreshold);

    // A NaN or infinity from the host poisons every recursive state it reaches,
    // and the tone stage always takes one in. Finite input never does, so a
    // finite state proves the whole block finite and this costs a few compares
    // per channel and block. A poisoned channel is silenced where it went bad
    // and starts the next block from clean state.
    for (int c = 0; c < numChannels; ++c)
    {
        if (! channelStateIsFinite (c))
        {
            replaceNonFiniteWithSilence (buffer.getWritePointer (c), numSamples);
            resetChannelState (c);
        }
    }
}

bool GravelhoundAudioProcessor::channelStateIsFinite (int channel) const
{
    const auto c = (size_t) channel;

    // Sums of finite values can only overflow far beyond anything these states
    // reach, so one finite sum per width stands for all of its terms.
    return std::isfinite (preShaperDc[c] + postShaperDc[c])
        && std::isfinite (lowPassZ1[c] + lowPassZ2[c] + toneLowPass[c] + bassEnvelope[c]
                          + glassyX1[c] + glassyX2[c] + glassyY1[c] + glassyY2[c]);
}

void GravelhoundAudioProcessor::resetChannelState (int channel)
{
    const auto c = (size_t) channel;

    // Start from where silence would have settled the channel: the DC tracker
    // before the shaper sits on the biased drive stage's constant output, so
    // the bias does not come through as a thump.
    preShaperDc[c] = (double) (std::tanh (chain::biasOffset (handles.bias->load()) * 5.4859505f) * 6.44f);
    postShaperDc[c] = 0.0;
    lowPassZ1[c] = lowPassZ2[c] = 0.0f;
    toneLowPass[c] = 0.0f;
    bassEnvelope[c] = 0.0f;
    glassyX1[c] = glassyX2[c] = glassyY1[c] = glassyY2[c] = 0.0f;
}
