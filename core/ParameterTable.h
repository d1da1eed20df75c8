#pragma once

// The nine parameters as data: IDs, names, kinds, ranges and defaults, with
// no framework in sight. The processor's parameter layout is made from this
// table, and so is everything a format describes outside the code, such as
// the LV2 bundle's Turtle, so that the two can never disagree.

#include <array>
#include <string_view>

// The one vocabulary by which the chain, the editor, host automation and the
// saved state refer to parameters. Hosts and saved projects key on these
// strings, so they never change.
namespace ParameterIDs
{
    inline constexpr auto fuzz         = "Fuzz";
    inline constexpr auto bpmMode      = "BPMMode";
    inline constexpr auto bpm          = "BPM";
    inline constexpr auto bpmHost      = "BPM_Host";
    inline constexpr auto tone         = "Tone";
    inline constexpr auto bass         = "Bass";
    inline constexpr auto gate         = "Gate";
    inline constexpr auto bias         = "Bias";
    inline constexpr auto glassyCleans = "GlassyCleans";
}

namespace parameterTable
{
    enum class Kind
    {
        knob,     // continuous, with one decimal place in its text
        toggle,   // off or on
        whole     // whole numbers only
    };

    // What the number counts, for formats that can name a unit. The
    // framework's parameters keep an empty label whatever this says.
    enum class Unit { none, beatsPerMinute };

    struct Entry
    {
        std::string_view id, name;
        Kind kind;
        float minimum, maximum, defaultValue;   // plain values, in the knob's units
        Unit unit = Unit::none;
    };

    // A switch parameter counts as on strictly above the middle of its range.
    constexpr bool isSwitchOn (float rawValue) noexcept { return rawValue > 0.5f; }

    // In the order hosts list them. "Fuzz", "Tone", "Bass" and "Gate" end at
    // 11; "Bias" at 10. The two odd defaults are the floats nearest 4.46 and 2.6.
    inline constexpr std::array<Entry, 9> entries { {
        { ParameterIDs::fuzz,         "Fuzz",          Kind::knob,   0.0f,  11.0f, 0.0f },
        { ParameterIDs::bpmMode,      "BPM Mode",      Kind::toggle, 0.0f,   1.0f, 0.0f },
        { ParameterIDs::bpm,          "BPM",           Kind::whole,  0.0f, 500.0f, 120.0f, Unit::beatsPerMinute },
        { ParameterIDs::bpmHost,      "BPM Auto Mode", Kind::toggle, 0.0f,   1.0f, 0.0f },
        { ParameterIDs::tone,         "Tone",          Kind::knob,   0.0f,  11.0f, 4.46f },
        { ParameterIDs::bass,         "Bass",          Kind::knob,   0.0f,  11.0f, 0.0f },
        { ParameterIDs::gate,         "Gate",          Kind::knob,   0.0f,  11.0f, 0.0f },
        { ParameterIDs::bias,         "Bias",          Kind::knob,   0.0f,  10.0f, 2.6f },
        { ParameterIDs::glassyCleans, "Glassy Cleans", Kind::toggle, 0.0f,   1.0f, 0.0f },
    } };
}
