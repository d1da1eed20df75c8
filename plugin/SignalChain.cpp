// The fuzz chain: the beat clock step, then the six stages run one after
// another over each piece of a block, both channels together, in place.

#include "core/ChainStages.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

void GravelhoundAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    advanceBeatClock (buffer.getNumSamples());
    runStages (buffer, *this, scratch);
}

void GravelhoundAudioProcessor::runStages (juce::AudioBuffer<float>& buffer, chain::State& state, Scratch& work)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    // Only mono and stereo layouts are accepted, so a host never hands over a
    // third channel; should one arrive anyway it has no state and is left alone.
    const int numChannels = std::min (buffer.getNumChannels(), maxChannels);

    // Hosts turn the knobs while playing and restore a project's state after
    // preparing, so the low-pass follows Fuzz and Glassy Cleans from the block
    // in which they change, as the drive does, and keeps its state. A block
    // with both unchanged costs two compares.
    const float fuzz = handles.fuzz->load();
    const bool glassyCleans = isSwitchOn (handles.glassyCleans->load());
    if (fuzz != state.lowPassFuzz || glassyCleans != state.lowPassGlassyCleans)
        designLowPass (state, fuzz, glassyCleans);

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
            processPiece<2> ({ buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) }, length, values, state, work);
        else if (numChannels == 1)
            processPiece<1> ({ buffer.getWritePointer (0, start) }, length, values, state, work);
    }

    // A NaN or infinity from the host poisons every recursive state it reaches,
    // and the tone stage always takes one in. Finite input never does, so a
    // finite state proves the whole block finite and this costs a few compares
    // per channel and block. A poisoned channel is silenced where it went bad
    // and starts the next block from clean state.
    for (int c = 0; c < numChannels; ++c)
    {
        if (! channelStateIsFinite (state, c))
        {
            chain::replaceNonFiniteWithSilence (buffer.getWritePointer (c), numSamples);
            resetChannelState (state, c);
        }
    }
}

template <size_t Channels>
void GravelhoundAudioProcessor::processPiece (const chain::Piece<Channels>& samples, int length, const PieceValues& v,
                                              chain::State& state, Scratch& room)
{
    chain::Piece<Channels> work;
    for (size_t c = 0; c < Channels; ++c)
        work[c] = room[c].data();

    chain::drive<Channels> (samples, work, length, v.biasOffset);
    chain::blockDc<Channels> (work, length, v.trackerAlpha, state.preShaperDc);
    chain::shape<Channels> (work, length, v.shaperGain, v.shaperNorm);

    const chain::ShapedToToneValues toTone { v.trackerAlpha, state.lowPass, chain::dryGain (v.drive), v.drive,
                                             state.glassy, v.glassyGain, v.toneMix };
    const chain::ShapedToToneState toneState { state.postShaperDc, state.lowPassZ1, state.lowPassZ2,
                                               state.glassyX1, state.glassyX2, state.glassyY1, state.glassyY2,
                                               state.toneLowPass };
    if (v.glassyCleans)
        chain::shapedToTone<Channels, true> (work, samples, length, toTone, toneState);
    else
        chain::shapedToTone<Channels, false> (work, samples, length, toTone, toneState);

    chain::softClip<Channels> (samples, work, length, v.clipNorm);
    chain::bassBlend<Channels> (samples, length, v.bassMix, state.bassEnvelope);
    chain::gate<Channels> (samples, length, v.gateThreshold);
}

void GravelhoundAudioProcessor::designLowPass (chain::State& state, float fuzz, bool glassyCleans)
{
    state.lowPass = chain::designLowPass (fuzz, glassyCleans, sampleRateFloat);
    state.lowPassFuzz = fuzz;
    state.lowPassGlassyCleans = glassyCleans;
}

bool GravelhoundAudioProcessor::channelStateIsFinite (const chain::State& s, int channel)
{
    const auto c = (size_t) channel;

    // Sums of finite values can only overflow far beyond anything these states
    // reach, so one finite sum per width stands for all of its terms.
    return std::isfinite (s.preShaperDc[c] + s.postShaperDc[c])
        && std::isfinite (s.lowPassZ1[c] + s.lowPassZ2[c] + s.toneLowPass[c] + s.bassEnvelope[c]
                          + s.glassyX1[c] + s.glassyX2[c] + s.glassyY1[c] + s.glassyY2[c]);
}

void GravelhoundAudioProcessor::resetChannelState (chain::State& s, int channel)
{
    const auto c = (size_t) channel;

    // Start from where silence would have settled the channel: the DC tracker
    // before the shaper sits on the biased drive stage's constant output, so
    // the bias does not come through as a thump.
    s.preShaperDc[c] = (double) (vectorMaths::tanh (chain::biasOffset (handles.bias->load()) * 5.4859505f) * 6.44f);
    s.postShaperDc[c] = 0.0;
    s.lowPassZ1[c] = s.lowPassZ2[c] = 0.0f;
    s.toneLowPass[c] = 0.0f;
    s.bassEnvelope[c] = 0.0f;
    s.glassyX1[c] = s.glassyX2[c] = s.glassyY1[c] = s.glassyY2[c] = 0.0f;
}
