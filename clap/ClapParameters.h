#pragma once

// The processor's nine parameters and the client's bypass as a CLAP host sees
// them: plain values in each parameter's own units and range, the names,
// defaults and texts the parameters themselves give, and the VST3 module's
// numbers for them.
//
// A host's value reaches the chain without a lock: from the audio thread, the
// parameter and the raw value the chain reads are set directly, and the
// framework's listeners (the editor's knob) and the tree the state is saved
// from hear of it later, on the message thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include <clap/ext/params.h>

#include "plugin/PluginProcessor.h"

class ClapParameters
{
public:
    explicit ClapParameters (GravelhoundAudioProcessor& processor);

    static constexpr std::uint32_t count = 10;
    static constexpr std::uint32_t bypassIndex = 9;

    std::optional<std::uint32_t> indexOf (clap_id id) const;
    clap_id idOf (std::uint32_t index) const   { return ids[index]; }

    void describe (std::uint32_t index, clap_param_info_t& info) const;
    double value (std::uint32_t index) const;
    juce::String text (std::uint32_t index, double value) const;
    double valueForText (std::uint32_t index, const juce::String& text) const;

    // Sets a value as the host sends it, without locking, allocating or
    // posting: on the audio thread, or on the main thread while nothing
    // processes.
    void setFromHost (std::uint32_t index, double value);
    bool bypassed() const   { return bypass.getValue() >= 0.5f; }

    // On the message thread: the framework's listeners and the saved tree
    // catch up with what the host set. While they do, publishing() is true,
    // so that the client does not send those values back.
    void publishHostValues();
    bool publishing() const   { return isPublishing; }

    // The plain value of a processor's parameter for its 0 to 1 value, as the
    // framework's listeners report it.
    double plainValue (int parameterIndex, float normalised) const;

private:
    static constexpr std::uint32_t processorCount = count - 1;

    GravelhoundAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, processorCount> parameters {};
    std::array<std::atomic<float>*, processorCount> raw {};
    std::array<clap_id, count> ids {};
    // The VST3 client's own bypass, for its name and texts.
    juce::AudioParameterBool bypassSwitch { juce::ParameterID { "byps", 0 }, "Bypass", false };
    juce::RangedAudioParameter& bypass = bypassSwitch;
    std::array<std::atomic<bool>, processorCount> setByHost {};
    bool isPublishing = false;
};
