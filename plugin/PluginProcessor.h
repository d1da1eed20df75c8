#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/FuzzChain.h"

// The plug-in as the host drives it: buses, parameters, lifecycle and saved
// state, over the framework-free chain (core/FuzzChain.h), which the
// processor is: its state, beat clock, warm-up and settling. The processor
// hands the chain the parameters' values and the host's tempo.
class GravelhoundAudioProcessor final : public juce::AudioProcessor,
                                        public chain::FuzzChain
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

    // The chain's own (core/FuzzChain.h), with the values set now: for a
    // client whose host gives its first values only with its first block.
    void settleInPlace();

    // The chain's whole audio path, with this block's values and tempo.
    void processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    juce::AudioProcessorValueTreeState parameters;

private:
    // The parameters' values as the chain reads them, for this block.
    chain::Knobs knobs() const;

    // The tempo the beat clock counts at, from the host's transport or the
    // BPM knob.
    float chooseTempo();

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
