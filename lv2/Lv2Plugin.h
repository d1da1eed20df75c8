#pragma once

// One instance of the plug-in as an LV2 host drives it: the same processor
// the VST3 and CLAP modules wrap, behind plain ports. Each parameter is a
// control input that the host owns; the run reads them all at its start and
// a value applies from its first sample, the rule every format follows so
// that all of them sound the same, bit for bit.
//
// Activation prepares the processor with whatever the ports hold then, so a
// host that sets its values first starts settled. A host that gives its
// values only with the first run has that run settle once more before it
// plays. Past that, a run allocates nothing, takes no lock and posts nothing.

#include <array>
#include <memory>

#include <lv2/core/lv2.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2MessageThread.h"
#include "Lv2PlayHead.h"
#include "Lv2Ports.h"
#include "plugin/HostValues.h"
#include "plugin/PluginProcessor.h"

class Lv2Plugin
{
public:
    // Needs no host feature at all.
    explicit Lv2Plugin (double sampleRate);
    ~Lv2Plugin();

    Lv2Plugin (const Lv2Plugin&) = delete;
    Lv2Plugin& operator= (const Lv2Plugin&) = delete;

    void connect (std::uint32_t port, void* data);
    void activate();
    void run (std::uint32_t frames);
    void deactivate();

private:
    // The ports' values, applied to the processor; whether any parameter
    // moved.
    bool applyPortValues();

    // Each input, wherever the host keeps it, copied to its own output.
    void bringInputsToOutputs (std::uint32_t frames);

    // The framework's message thread, which its timers need.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<Lv2MessageThread> messageThread;

    const double sampleRate;
    std::unique_ptr<GravelhoundAudioProcessor> processor;
    HostValues values;
    Lv2PlayHead playHead;
    juce::MidiBuffer noMidi;

    std::array<const float*, 2> inputs {};
    std::array<float*, 2> outputs {};
    std::array<const float*, lv2Ports::parameterCount> parameterPorts {};
    const float* enabledPort = nullptr;
    float* latencyPort = nullptr;
    float* beatsPort = nullptr;
    const float* hostTempoPort = nullptr;
    bool active = false, firstRun = false;
};
