// The fuzz chain: the beat clock step, then the six stages run one after
// another over each piece of a block, both channels together, in place.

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
    const PieceValues values { drive,
                               chain::biasOffset (handles.bias->load()),
                               chain::preGain (drive),
                               chain::atanNorm(),
                               (double) chain::trackerAlpha (sampleRate),
                               glassyCleans,
                               chain::glassyGain(),
                               chain::toneMix (handles.tone->load()),
                               chain::clipNorm(),
                               chain::bassMix (handles.bass->load()),
                               chain::gateThreshold (handles.gate->load()) };

    for (int start = 0; start < numSamples; start += chain::pieceLength)
    {
        const int length = std::min (chain::pieceLength, numSamples - start);

        if (numChannels == 2)
            processPiece<2> ({ buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) }, length, values);
        else if (numChannels == 1)
            processPiece<1> ({ buffer.getWritePointer (0, start) }, length, values);
    }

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

template <size_t Channels>
void GravelhoundAudioProcessor::processPiece (const chain::Piece<Channels>& samples, int length, const PieceValues& v)
{
    chain::Piece<Channels> work;
    for (size_t c = 0; c < Channels; ++c)
        work[c] = scratch[c].data();

    chain::drive<Channels> (samples, work, length, v.biasOffset);
    chain::blockDc<Channels> (work, length, v.trackerAlpha, preShaperDc);
    chain::shape<Channels> (work, length, v.shaperGain, v.shaperNorm);

    const chain::ShapedToToneValues toTone { v.trackerAlpha, lowPass, chain::dryGain (v.drive), v.drive,
                                             glassy, v.glassyGain, v.toneMix };
    const chain::ShapedToToneState toneState { postShaperDc, lowPassZ1, lowPassZ2,
                                               glassyX1, glassyX2, glassyY1, glassyY2, toneLowPass };
    if (v.glassyCleans)
        chain::shapedToTone<Channels, true> (work, samples, length, toTone, toneState);
    else
        chain::shapedToTone<Channels, false> (work, samples, length, toTone, toneState);

    chain::softClip<Channels> (samples, work, length, v.clipNorm);
    chain::bassBlend<Channels> (samples, length, v.bassMix, bassEnvelope);
    chain::gate<Channels> (samples, length, v.gateThreshold);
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
    preShaperDc[c] = (double) (vectorMaths::tanh (chain::biasOffset (handles.bias->load()) * 5.4859505f) * 6.44f);
    postShaperDc[c] = 0.0;
    lowPassZ1[c] = lowPassZ2[c] = 0.0f;
    toneLowPass[c] = 0.0f;
    bassEnvelope[c] = 0.0f;
    glassyX1[c] = glassyX2[c] = glassyY1[c] = glassyY2[c] = 0.0f;
}
