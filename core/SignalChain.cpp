// The fuzz chain: the beat clock step, then the six stages run one after
// another over each piece of a block, both channels together, in place.

#include <algorithm>

#include "core/FuzzChain.h"
#include "core/NoDenormals.h"
#include "core/Subnormals.h"

namespace chain
{
    namespace
    {
        // What every piece of one block shares, worked out once per block.
        struct PieceValues
        {
            float drive, biasOffset, shaperGain, shaperNorm;
            double trackerAlpha;
            bool glassyCleans;
            float glassyGain, toneMix, clipNorm, bassMix, gateThreshold;
        };

        // The knobs as the hardware reads them (Subnormals.h): a subnormal
        // value is a zero.
        Knobs flushed (const Knobs& k)
        {
            return { chain::flushed (k.fuzz), chain::flushed (k.bias), chain::flushed (k.tone),
                     chain::flushed (k.bass), chain::flushed (k.gate), k.glassyCleans };
        }

        template <size_t Channels, bool flushing, typename Scratch>
        void runPiece (const Piece<Channels>& samples, int length, const PieceValues& v, State& state, Scratch& room)
        {
            Piece<Channels> work;
            for (size_t c = 0; c < Channels; ++c)
                work[c] = room[c].data();

            chain::drive<Channels, flushing> (samples, work, length, v.biasOffset);
            chain::blockDc<Channels, flushing> (work, length, v.trackerAlpha, state.preShaperDc);
            chain::shape<Channels, flushing> (work, length, v.shaperGain, v.shaperNorm);

            const ShapedToToneValues toTone { v.trackerAlpha, state.lowPass, chain::dryGain (v.drive), v.drive,
                                              state.glassy, v.glassyGain, v.toneMix };
            const ShapedToToneState toneState { state.postShaperDc, state.lowPassZ1, state.lowPassZ2,
                                                state.glassyX1, state.glassyX2, state.glassyY1, state.glassyY2,
                                                state.toneLowPass };
            if (v.glassyCleans)
                chain::shapedToTone<Channels, true, flushing> (work, samples, length, toTone, toneState);
            else
                chain::shapedToTone<Channels, false, flushing> (work, samples, length, toTone, toneState);

            chain::softClip<Channels, flushing> (samples, work, length, v.clipNorm);
            chain::bassBlend<Channels, flushing> (samples, length, v.bassMix, state.bassEnvelope);
            chain::gate<Channels> (samples, length, v.gateThreshold);
        }

        // Where subnormals are flushed in code, each run is a function of its
        // own: V8 compiles one function holding all four with the register
        // allocator it keeps for huge functions, at four fifths of the speed.
        // (The browser build keeps Binaryen from inlining them again.)
        template <size_t Channels, bool flushing, typename Scratch>
        [[gnu::noinline]] void runPieceApart (const Piece<Channels>& samples, int length, const PieceValues& v,
                                              State& state, Scratch& room)
        {
            runPiece<Channels, flushing> (samples, length, v, state, room);
        }

        // Whether a piece's samples, the chain's memories or the block's
        // values come near the subnormal range (NearSubnormal.h).
        template <size_t Channels>
        bool callsForFlushing (const Piece<Channels>& samples, int length, const PieceValues& v, const State& state)
        {
            bool found = isNearSubnormal (v.bassMix) || isNearSubnormal (v.gateThreshold);
            for (size_t c = 0; c < Channels; ++c)
                found |= holdsNearSubnormal (samples[c], length) || state.holdsNearSubnormal (c, v.glassyCleans);
            return found;
        }

        // Where subnormals are flushed in code, a piece runs in plain
        // arithmetic, at full speed, unless a sample, a memory or a block
        // value it starts from comes near them; and again, from the same start,
        // in flushing arithmetic (at half the speed) if a sample or a memory
        // it ends with does. A plain run that passes both looks gave the
        // flushing run's bits: a memory that went near zero within it would
        // still be there at its end, or its outputs would show it.
        template <size_t Channels, typename Scratch>
        void processPiece (const Piece<Channels>& samples, int length, const PieceValues& v, State& state, Scratch& room)
        {
            if constexpr (flushesInCode)
            {
                if (! callsForFlushing (samples, length, v, state))
                {
                    const State start = state;
                    std::array<std::array<float, pieceLength>, Channels> input;
                    for (size_t c = 0; c < Channels; ++c)
                        std::copy (samples[c], samples[c] + length, input[c].begin());

                    runPieceApart<Channels, false> (samples, length, v, state, room);
                    if (! callsForFlushing (samples, length, v, state))
                        return;

                    state = start;
                    for (size_t c = 0; c < Channels; ++c)
                        std::copy (input[c].begin(), input[c].begin() + length, samples[c]);
                }
                runPieceApart<Channels, true> (samples, length, v, state, room);
            }
            else
            {
                runPiece<Channels, false> (samples, length, v, state, room);
            }
        }
    }

    void FuzzChain::processChain (float* const* channels, int numChannels, int numSamples, const Knobs& knobs, float tempo)
    {
        advanceBeatClock (numSamples, sampleRateFloat, tempo);
        runStages (channels, numChannels, numSamples, knobs, *this, scratch);
    }

    void FuzzChain::runStages (float* const* channels, int numChannels, int numSamples, const Knobs& given,
                               State& state, Scratch& work) const
    {
        const ScopedNoDenormals noDenormals;
        const auto knobs = flushed (given);

        // Only mono and stereo layouts are accepted, so a host never hands over a
        // third channel; should one arrive anyway it has no state and is left alone.
        numChannels = std::min (numChannels, (int) maxChannels);

        // Hosts turn the knobs while playing and restore a project's state after
        // preparing, so the low-pass follows Fuzz and Glassy Cleans from the block
        // in which they change, as the drive does, and keeps its state. A block
        // with both unchanged costs two compares.
        if (knobs.fuzz != state.lowPassFuzz || knobs.glassyCleans != state.lowPassGlassyCleans)
            designLowPass (state, knobs.fuzz, knobs.glassyCleans);

        const float drive = chain::drive (knobs.fuzz);
        const PieceValues values { drive,
                                   chain::biasOffset (knobs.bias),
                                   chain::preGain (drive),
                                   chain::atanNorm(),
                                   (double) chain::trackerAlpha (sampleRate),
                                   knobs.glassyCleans,
                                   chain::glassyGain(),
                                   chain::toneMix (knobs.tone),
                                   chain::clipNorm(),
                                   // the two that a small enough knob takes
                                   // below the normal range
                                   chain::flushed (chain::bassMix (knobs.bass)),
                                   chain::flushed (chain::gateThreshold (knobs.gate)) };

        for (int start = 0; start < numSamples; start += pieceLength)
        {
            const int length = std::min (pieceLength, numSamples - start);

            if (numChannels == 2)
                processPiece<2> ({ channels[0] + start, channels[1] + start }, length, values, state, work);
            else if (numChannels == 1)
                processPiece<1> ({ channels[0] + start }, length, values, state, work);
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
                replaceNonFiniteWithSilence (channels[c], numSamples);
                resetChannelState (state, c, knobs.bias);
            }
        }
    }

    void FuzzChain::designLowPass (State& state, float fuzz, bool glassyCleans) const
    {
        state.lowPass = chain::designLowPass (fuzz, glassyCleans, sampleRateFloat);
        state.lowPassFuzz = fuzz;
        state.lowPassGlassyCleans = glassyCleans;
    }

    bool FuzzChain::channelStateIsFinite (const State& s, int channel)
    {
        const auto c = (size_t) channel;

        // Sums of finite values can only overflow far beyond anything these states
        // reach, so one finite sum per width stands for all of its terms.
        return std::isfinite (s.preShaperDc[c] + s.postShaperDc[c])
            && std::isfinite (s.lowPassZ1[c] + s.lowPassZ2[c] + s.toneLowPass[c] + s.bassEnvelope[c]
                              + s.glassyX1[c] + s.glassyX2[c] + s.glassyY1[c] + s.glassyY2[c]);
    }

    void FuzzChain::resetChannelState (State& s, int channel, float bias)
    {
        const auto c = (size_t) channel;

        // Start from where silence would have settled the channel: the DC tracker
        // before the shaper sits on the biased drive stage's constant output, so
        // the bias does not come through as a thump.
        s.preShaperDc[c] = (double) (vectorMaths::tanh (chain::biasOffset (bias) * 5.4859505f) * 6.44f);
        s.postShaperDc[c] = 0.0;
        s.lowPassZ1[c] = s.lowPassZ2[c] = 0.0f;
        s.toneLowPass[c] = 0.0f;
        s.bassEnvelope[c] = 0.0f;
        s.glassyX1[c] = s.glassyX2[c] = s.glassyY1[c] = s.glassyY2[c] = 0.0f;
    }
}
