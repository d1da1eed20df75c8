#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/ChainStages.h"

// The plug-in as the host drives it: buses, parameters, lifecycle and saved
// state. The arithmetic lives in ChainMath.h; the audio path in SignalChain.cpp
// and BeatClock.cpp.
class GravelhoundAudioProcessor final : public juce::AudioProcessor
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

    // The whole audio path: beat clock, then the six stages, in place.
    void processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // The per-channel state holds two channels: mono and stereo are the only
    // layouts the processor accepts.
    static constexpr int maxChannels = (int) chain::maxChannels;
    template <typename T> using PerChannel = chain::ChannelState<T>;

    //==========================================================================
    // The processor's record. Members are public so the editor and the tests
    // can read them; only prepareToPlay and processChain write the DSP state.

    juce::AudioProcessorValueTreeState parameters;

    // Beats counted since construction; the editor's picture show polls it.
    std::atomic<std::int32_t> beatCounter { 0 };
    double beatSampleAccumulator = 0.0;

    PerChannel<float> bassEnvelope {};
    double sampleRate = 44100.0;
    PerChannel<double> preShaperDc {};
    PerChannel<double> postShaperDc {};
    chain::BiquadCoefficients lowPass;
    // The knob values lowPass was designed for.
    float lowPassFuzz = 0.0f;
    bool lowPassGlassyCleans = false;
    PerChannel<float> lowPassZ1 {};
    PerChannel<float> lowPassZ2 {};
    PerChannel<float> toneLowPass {};
    chain::BiquadCoefficients glassy;
    PerChannel<float> glassyX1 {};
    PerChannel<float> glassyX2 {};
    PerChannel<float> glassyY1 {};
    PerChannel<float> glassyY2 {};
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

    template <size_t Channels>
    void processPiece (const chain::Piece<Channels>& samples, int length, const PieceValues& values);

    // Room for the intermediate signals of one piece, in whole vectors.
    alignas (32) PerChannel<std::array<float, (size_t) vectorMaths::roundedUp (chain::pieceLength)>> scratch {};

    void advanceBeatClock (int numSamples);
    float chooseTempo();

    void designLowPass (float fuzz, bool glassyCleans);
    void resetChannelState (int channel);
    bool channelStateIsFinite (int channel) const;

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
