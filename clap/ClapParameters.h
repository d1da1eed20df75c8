#pragma once

// The processor's nine parameters and the client's bypass as a CLAP host sees
// them: plain values in each parameter's own units and range, the names,
// defaults and texts the parameters themselves give, and the VST3 module's
// numbers for them. Values reach the chain by the path every client of ours
// shares (HostValues).

#include <array>
#include <cstdint>
#include <optional>

#include <clap/ext/params.h>

#include "plugin/HostValues.h"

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

    // On the message thread: what the host set reaches the framework's
    // listeners and the saved tree (HostValues::publish).
    void publishHostValues()   { values.publish(); }
    bool publishing() const   { return values.publishing(); }

    // The plain value of a processor's parameter for its 0 to 1 value, as the
    // framework's listeners report it.
    double plainValue (int parameterIndex, float normalised) const;

private:
    static_assert (HostValues::count == bypassIndex);

    HostValues values;
    std::array<clap_id, count> ids {};
    // The VST3 client's own bypass, for its name and texts.
    juce::AudioParameterBool bypassSwitch { juce::ParameterID { "byps", 0 }, "Bypass", false };
    juce::RangedAudioParameter& bypass = bypassSwitch;
};
