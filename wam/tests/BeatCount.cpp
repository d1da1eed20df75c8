// The beats the native chain counts when driven as the Web Audio Module
// drives it, for the module's tests to hold it to: prepared for two channels
// with the parameters' defaults (before a host can give it a value or a
// transport), then FRAMES frames in 128-frame render quanta, each quantum's
// tempo chosen from BPM Auto Mode, the host's tempo and the BPM knob as a
// native client chooses it.
//
//   gravelhound-wam-beat-count RATE FRAMES BPM_HOST HOST_TEMPO BPM
//
// HOST_TEMPO is 0 for a host without a transport. Prints the beat count.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/FuzzChain.h"
#include "core/ParameterTable.h"

namespace
{
    constexpr int quantum = 128;

    float defaultOf (std::string_view id)
    {
        for (const auto& entry : parameterTable::entries)
            if (entry.id == id)
                return entry.defaultValue;
        std::abort();
    }
}

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: gravelhound-wam-beat-count RATE FRAMES BPM_HOST HOST_TEMPO BPM\n");
        return 2;
    }
    const double rate = std::atof (argv[1]);
    const long frames = std::atol (argv[2]);
    const bool followHost = parameterTable::isSwitchOn ((float) std::atof (argv[3]));
    const double hostTempo = std::atof (argv[4]);
    const float bpm = (float) std::atof (argv[5]);

    const chain::Knobs knobs { defaultOf (ParameterIDs::fuzz), defaultOf (ParameterIDs::bias),
                               defaultOf (ParameterIDs::tone), defaultOf (ParameterIDs::bass),
                               defaultOf (ParameterIDs::gate),
                               parameterTable::isSwitchOn (defaultOf (ParameterIDs::glassyCleans)) };

    static chain::FuzzChain fuzzChain;
    fuzzChain.prepare (rate, 2, knobs,
                       chain::beatTempo (parameterTable::isSwitchOn (defaultOf (ParameterIDs::bpmHost)), 0.0,
                                         defaultOf (ParameterIDs::bpm)));

    std::vector<float> left (quantum), right (quantum);
    float* const channels[] = { left.data(), right.data() };
    for (long done = 0; done < frames; done += quantum)
        fuzzChain.processChain (channels, 2, quantum, knobs, chain::beatTempo (followHost, hostTempo, bpm));

    std::printf ("%d\n", (int) fuzzChain.beatCounter.load());
    return 0;
}
