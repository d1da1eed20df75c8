#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ChainState.h"

// The plug-in as the host drives it: buses, parameters, lifecycle and saved
// state. The arithmetic lives in ChainMath.h; the audio path in SignalChain.cpp
// and BeatClock.cpp; the chain's memories in ChainState.h, which the processor
// is, and of which it keeps a second, settled after a restore.
class GravelhoundAudioProcessor final : public juce::AudioProcessor,
                                        public chain::State
{
public:
    GravelhoundAudioProcessor();
    ~GravelhoundAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Restores as setStateInformation does, and says whether the data was
    // adopted: false for data that could not be read, which changed nothing.
    bool adoptState (const void* data, int sizeInBytes);

    // For a client whose host gives its first values only with its first
    // block: warms the chain up again, in place, with the values set now, so
    // that the block starts as settled as if they had been there when
    // playback was prepared. On the audio thread, after prepareToPlay and
    // with no restore beside it; it allocates nothing and takes no lock, and
    // costs one warm-up.
    void settleInPlace();

    // The whole audio path: beat clock, then the six stages, in place.
    void processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // The per-channel state holds two channels: mono and stereo are the only
    // layouts the processor accepts.
    static constexpr int maxChannels = (int) chain::maxChannels;
    template <typename T> using PerChannel = chain::ChannelState<T>;

    //==========================================================================
    // The processor's record. Members are public so the editor and the tests
    // can read them; only prepareToPlay and processChain write the DSP state
    // (the chain's memories and coefficients, inherited from chain::State).

    juce::AudioProcessorValueTreeState parameters;

    // Beats counted since construction; the editor's picture show polls it.
    std::atomic<std::int32_t> beatCounter { 0 };
    double beatSampleAccumulator = 0.0;

    double sampleRate = 44100.0;
    float sampleRateFloat = 44100.0f;

private:
    // What every piece of one block shares, worked out once per block.
    struct PieceValues
    {
        float drive, biasOffset, shaperGain, shaperNorm;
        double trackerAlpha;
        bool glassyCleans;
        float glassyGain, toneMix, clipNorm, bassMix, gateThreshold;
    };

    // Room for the intermediate signals of one piece, in whole vectors.
    using Scratch = PerChannel<std::array<float, (size_t) vectorMaths::roundedUp (chain::pieceLength)>>;

    // The six stages over a buffer, from and into the given state, with
    // flush-to-zero; the beat clock is not theirs.
    void runStages (juce::AudioBuffer<float>& buffer, chain::State& state, Scratch& work);

    template <size_t Channels>
    void processPiece (const chain::Piece<Channels>& samples, int length, const PieceValues& values,
                       chain::State& state, Scratch& work);

    void advanceBeatClock (int numSamples);
    float chooseTempo();

    void designLowPass (chain::State& state, float fuzz, bool glassyCleans);
    void resetChannelState (chain::State& state, int channel);
    static bool channelStateIsFinite (const chain::State& state, int channel);

    // The state warmUpSamples of silence leave under the current values, from
    // cleared memories. Both channels hear the same silence and end alike, so
    // one is warmed and copied to the other.
    void warmUp (chain::State& state, Scratch& work);

    // A restore after preparing warms `settled` with the restored values on
    // the restoring thread, and the audio thread takes it over at the start
    // of its next block. The hand-over is a flag the audio thread only tries
    // to flip, never waits on: `settled` belongs to the restoring thread
    // while empty or writing, and to the audio thread while taking.
    void settleAfterRestore();
    void takeSettledState();

    enum HandOver { empty, writing, ready, taking };
    std::atomic<int> handOver { empty };
    chain::State settled;

    alignas (32) Scratch scratch {};           // the audio thread's
    alignas (32) Scratch settlingScratch {};   // the thread that prepares or restores

    // Made in prepareToPlay, so a restore allocates nothing; empty until the
    // first prepare, when a restore leaves the warm-up to come. Restores and
    // prepares take turns on `settling`, which the audio thread never takes.
    juce::AudioBuffer<float> warmUpBuffer;
    int warmUpChannels = 0;
    std::mutex settling;

    // Direct handles on the parameter values, so the audio thread never
    // searches the tree by name.
    struct ParameterHandles
    {
        std::atomic<float>* fuzz;
        std::atomic<float>* bpmHost;
        std::atomic<float>* tone;
        std::atomic<float>* bass;
        std::atomic<float>* gate;
        std::atomic<float>* bias;
        std::atomic<float>* glassyCleans;
        juce::AudioParameterInt* bpm;
    };
    const ParameterHandles handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GravelhoundAudioProcessor)
};
