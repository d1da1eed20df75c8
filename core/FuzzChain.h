#pragma once

// The fuzz chain as a format's processor drives it, with no framework: the
// beat clock and the six stages over a block of channels in place, the
// warm-up that preparing runs, and the state settled after a restore and
// taken over by the audio thread without a lock. A processor owns the
// parameters and the host's transport, and hands over their values.

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "core/BeatClock.h"
#include "core/ChainState.h"

namespace chain
{
    // The chain runs over this many silent samples whenever playback is
    // prepared or a state restored, so that the first block the host hears
    // starts from settled filters (2.56 s at 48 kHz).
    constexpr int warmUpSamples = 122880;

    // The values a block runs with, read once at its start: the knobs' plain
    // values, and Glassy Cleans as the switch reads.
    struct Knobs
    {
        float fuzz, bias, tone, bass, gate;
        bool glassyCleans;
    };

    // The chain is its own state (ChainState.h), the one the audio thread
    // runs, and its beat clock. Members are public so that an editor and the
    // tests can read them; only prepare, the settling calls and processChain
    // write them.
    class FuzzChain : public State,
                      public BeatClock
    {
    public:
        // Off the audio thread, with no block running: takes the sample rate
        // and the channel count, counts the warm-up's beats like any block's
        // and warms the chain up. Hosts have been seen to prepare at 0 Hz: a
        // rate the chain cannot run at is ignored, and the last usable one
        // (44.1 kHz before any) stays in force. The warm-up's room is made
        // here, so nothing later allocates.
        void prepare (double newSampleRate, int numChannels, const Knobs& knobs, float tempo);

        // After a restore, on the restoring thread: warms a second state with
        // the restored values, which the audio thread takes over at the start
        // of its next block. Before the first prepare there is nothing to
        // settle: the prepare's warm-up will do.
        void settleAfterRestore (const Knobs& knobs);

        // The same hand-over for a state another chain settled, prepared at
        // this chain's rate and layout with the restored values: for a client
        // whose audio thread has no thread of its own beside it to settle on
        // (a browser's audio worklet, whose page settles instead).
        void offerSettledState (const State& state);

        // For a client whose host gives its first values only with its first
        // block: warms the chain up again, in place, so that the block starts
        // as settled as if they had been there when playback was prepared. On
        // the audio thread, after prepare and with no restore beside it; it
        // allocates nothing and takes no lock, and costs one warm-up.
        void settleInPlace (const Knobs& knobs);

        // At the start of a block, on the audio thread: adopts a state settled
        // after a restore if one is ready, without ever waiting for one.
        void takeSettledState();

        // The whole audio path: beat clock, then the six stages, in place.
        // Only mono and stereo are run; a third channel is left alone.
        void processChain (float* const* channels, int numChannels, int numSamples, const Knobs& knobs, float tempo);

        double sampleRate = 44100.0;
        float sampleRateFloat = 44100.0f;

    private:
        // Room for the intermediate signals of one piece, in whole vectors.
        using Scratch = ChannelState<std::array<float, (size_t) vectorMaths::roundedUp (pieceLength)>>;

        // The six stages over a block, from and into the given state, with
        // flush-to-zero; the beat clock is not theirs.
        void runStages (float* const* channels, int numChannels, int numSamples, const Knobs& knobs,
                        State& state, Scratch& work) const;

        void designLowPass (State& state, float fuzz, bool glassyCleans) const;
        static void resetChannelState (State& state, int channel, float bias);
        static bool channelStateIsFinite (const State& state, int channel);

        // The state warmUpSamples of silence leave under the given values,
        // from cleared memories. Every channel hears the same silence and ends
        // alike, so one is warmed and copied to the others.
        void warmUp (State& state, Scratch& work, const Knobs& knobs);

        // The hand-over of `settled` is a flag the audio thread only tries to
        // flip, never waits on: `settled` belongs to the restoring thread
        // while empty or writing, and to the audio thread while taking.
        enum HandOver { empty, writing, ready, taking };
        std::atomic<int> handOver { empty };
        State settled;

        // Takes `settled` for writing, once the audio thread is not taking it.
        void claimSettled();

        alignas (32) Scratch scratch {};           // the audio thread's
        alignas (32) Scratch settlingScratch {};   // the thread that prepares or restores

        // The warm-up's silence, made by the first prepare: empty until then.
        // Restores and prepares take turns on `settling`, which the audio
        // thread never takes.
        std::vector<float> silence;
        int warmUpChannels = 0;
        std::mutex settling;
    };
}
