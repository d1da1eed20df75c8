// libFuzzer harness: any bytes a host or a damaged project file could hand to
// setStateInformation. Besides crashes and sanitizer reports, it stops on a
// restore that leaves a parameter outside [0, 1], and on state that does not
// survive being saved and restored again unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/PluginProcessor.h"

namespace
{

    std::vector<float> valuesOf (GravelhoundAudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never torn down: libFuzzer ends the process from exit handlers, after
    // the framework's own statics are gone.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    GravelhoundAudioProcessor restored;
    restored.setStateInformation (data, (int) size);

    const auto values = valuesOf (restored);
    for (const auto v : values)
        if (! (v >= 0.0f && v <= 1.0f))
            __builtin_trap();

    juce::MemoryBlock saved;
    restored.getStateInformation (saved);

    GravelhoundAudioProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());

    if (valuesOf (again) != values)
        __builtin_trap();

    return 0;
}
