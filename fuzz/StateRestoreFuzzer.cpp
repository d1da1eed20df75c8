// libFuzzer harness: any bytes a host or a damaged project file could hand to
// setStateInformation. Besides crashes and sanitizer reports, it stops on a
// restore that leaves a parameter outside [0, 1], on state that does not
// survive being saved and restored again unchanged, and on any input after
// which a fixed canary state no longer saves as it did at the start: a host
// loads every instance into one process, so damage that outlives an input is
// damage done to the user's other instances.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/PluginProcessor.h"
#include "tests/CanaryState.h"

namespace
{
    const juce::MemoryBlock* canaryAtStart = nullptr;
    GravelhoundAudioProcessor* canaryInstance = nullptr;
    const juce::MemoryBlock* plainState = nullptr;

    // Another instance in the same host restores the canary and saves it, then
    // goes back to a plain state, so that it holds none of the canary's names.
    juce::MemoryBlock savedCanary()
    {
        const auto blob = canary::stateBlob();
        canaryInstance->setStateInformation (blob.data(), (int) blob.size());

        juce::MemoryBlock saved;
        canaryInstance->getStateInformation (saved);
        canaryInstance->setStateInformation (plainState->getData(), (int) plainState->getSize());
        return saved;
    }

    // The framework pools every element and attribute name it reads, keeps a
    // name there while anything uses it, and drops the unused ones now and
    // then. Dropping them after every canary means its names meet each input
    // afresh, instead of being found in the pool from the first run on.
    void forgetUnusedNames()
    {
        juce::StringPool::getGlobalPool().garbageCollect();
    }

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
    canaryInstance = new GravelhoundAudioProcessor();
    plainState = [] { auto* state = new juce::MemoryBlock(); canaryInstance->getStateInformation (*state); return state; }();
    canaryAtStart = new juce::MemoryBlock (savedCanary());
    forgetUnusedNames();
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

    if (savedCanary() != *canaryAtStart)
        __builtin_trap();

    forgetUnusedNames();
    return 0;
}
