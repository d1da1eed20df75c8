#pragma once

// The LV2 plug-in's ports, by index: what the Turtle describes and the
// client and its editor connect. Hosts store a project's values by the
// ports' symbols, so symbols never change; indices change only with the
// Turtle that states them.

#include <cstdint>

#include "core/ParameterTable.h"

namespace lv2Ports
{
    // Stereo in and out.
    inline constexpr std::uint32_t audioIn[] { 0, 1 };
    inline constexpr std::uint32_t audioOut[] { 2, 3 };

    // One control input for each parameter, in the table's order, named by
    // its ID.
    inline constexpr std::uint32_t firstParameter = 4;
    inline constexpr std::uint32_t parameterCount = (std::uint32_t) parameterTable::entries.size();

    // The host's bypass: 1 plays through the chain, 0 passes the input on.
    inline constexpr std::uint32_t enabled = firstParameter + parameterCount;

    // Always 0: the chain adds no delay.
    inline constexpr std::uint32_t latency = enabled + 1;

    // The host's tempo, for "BPM Auto Mode": a control port designated
    // time:beatsPerMinute, which hosts that know it keep at their
    // transport's tempo. (An atom port for the transport would shut out
    // hosts that speak only audio and control ports.)
    inline constexpr std::uint32_t hostTempo = latency + 1;

    // Beats counted so far, so that the editor's picture show keeps the beat
    // in hosts that give an editor no access to the plug-in itself.
    inline constexpr std::uint32_t beats = hostTempo + 1;

    inline constexpr std::uint32_t count = beats + 1;

    // The beat count travels as a float, exact below 2^24; the picture show
    // needs only to see it change.
    inline constexpr std::int32_t beatsMask = (1 << 24) - 1;

    inline constexpr bool isParameter (std::uint32_t port)
    {
        return port >= firstParameter && port < firstParameter + parameterCount;
    }
}
