// The fuzz chain: the beat clock step, then six stages run one after another
// over every channel of a block, in place.

#include "plugin/ChainStages.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

void GravelhoundAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    advanceBeatClock (numSamples);

    // Only mono and stereo layouts are accepted, so a host never hands over a
    // third channel; should one arrive anyway it has no state and is left alone.
    const int numChannels = std::min (buffer.getNumChannels(), maxChannels);

    // Hosts turn the knobs while playing and restore a project's state after
    // preparing, so the low-pass follows Fuzz and Glassy Cleans from the block
    // in which they change, as the drive does, and keeps its state. A block
    // with both unchanged costs two compares.
    const float fuzz = handles.fuzz->load();
    const bool glassyCleans = isSwitchOn (handles.glassyCleans->load());
    if (fuzz != lowPassFuzz || glassyCleans != lowPassGlassyCleans)
        designLowPass (fuzz, glassyCleans);

    const float drive = chain::drive (fuzz);
    const float biasOffset = chain::biasOffset (handles.bias->load());

    for (int c = 0; c < numChannels; ++c)
        chain::fuzzCore (buffer.getWritePointer (c), numSamples, drive, biasOffset, sampleRate,
                  lowPass, preShaperDc[(size_t) c], postShaperDc[(size_t) c],
                  lowPassZ1[(size_t) c], lowPassZ2[(size_t) c]);

    if (glassyCleans)
        for (int c = 0; c < numChannels; ++c)
            chain::glassyPeak (buffer.getWritePointer (c), numSamples, glassy,
                        glassyX1[(size_t) c], glassyX2[(size_t) c], glassyY1[(size_t) c], glassyY2[(size_t) c]);

    const float toneMix = chain::toneMix (handles.tone->load());
    for (int c = 0; c < numChannels; ++c)
        chain::toneBlend (buffer.getWritePointer (c), numSamples, toneMix, toneLowPass[(size_t) c]);

    for (int c = 0; c < numChannels; ++c)
        chain::softClip (buffer.getWritePointer (c), numSamples);

    const float bassMix = chain::bassMix (handles.bass->load());
    for (int c = 0; c < numChannels; ++c)
        chain::bassBlend (buffer.getWritePointer (c), numSamples, bassMix, bassEnvelope[(size_t) c]);

    const float gateThreshold = chain::gateThreshold (handles.gate->load());
    for (int c = 0; c < numChannels; ++c)
        chain::gate (buffer.getWritePointer (c), numSamples, gateThreshold);

    // A NaN or infinity from the host poisons every recursive state it reaches,
    // and the tone stage always takes one in. Finite input never does, so a
    // finite state proves the whole block finite and this costs a few compares
    // per channel and block. A poisoned channel is silenced where it went bad
    // and starts the next block from clean state.
    for (int c = 0; c < numChannels; ++c)
    {
        if (! channelStateIsFinite (c))
        {
            chain::replaceNonFiniteWithSilence (buffer.getWritePointer (c), numSamples);
            resetChannelState (c);
        }
    }
}

void GravelhoundAudioProcessor::designLowPass (float fuzz, bool glassyCleans)
{
    lowPass = chain::designLowPass (fuzz, glassyCleans, sampleRateFloat);
    lowPassFuzz = fuzz;
    lowPassGlassyCleans = glassyCleans;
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
