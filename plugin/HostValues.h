#pragma once

// A host's parameter values on their way to the chain, as our own format
// clients (the CLAP and the LV2) deliver them, so that every format hands the
// processor the same float for the same knob.
//
// A value reaches the chain without a lock: from the audio thread, the
// parameter and the raw value the chain reads are set directly. The
// framework's listeners (an editor's knob) and the tree the state is saved
// from hear of it later, when the client publishes on the message thread.

#include <array>
#include <atomic>
#include <cstdint>

#include "plugin/PluginProcessor.h"

class HostValues
{
public:
    explicit HostValues (GravelhoundAudioProcessor& processor);

    static constexpr std::uint32_t count = 9;

    juce::RangedAudioParameter& parameter (std::uint32_t index) const   { return *parameters[index]; }

    // The plain value the chain reads now.
    double value (std::uint32_t index) const   { return raw[index]->load(); }

    // Sets a plain value as a host sends it, without locking, allocating or
    // posting: on the audio thread, or on another while nothing processes.
    // A value that is no number changes nothing. Whether the parameter moved.
    bool set (std::uint32_t index, double plain);

    // On the message thread: the framework's listeners and the saved tree
    // catch up with what the host set. While they do, publishing() is true,
    // so that a client does not send those values back.
    void publish();
    bool publishing() const   { return isPublishing; }

private:
    GravelhoundAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, count> parameters {};
    std::array<std::atomic<float>*, count> raw {};
    std::array<std::atomic<bool>, count> setByHost {};
    bool isPublishing = false;
};
