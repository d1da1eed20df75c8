// libFuzzer harness: any bytes as the processor's blob, restored into the
// processor and into the framework-free state (core/PluginState.h) from the
// same values, then what each saved restored into each again. It stops where
// the two end with other values, bit for bit, or save other bytes, and on
// any crash or sanitizer report in either. The input's length picks the
// values they start from, so that the seeds keep their bytes.
//
// Run in a UTF-8 locale, as hosts are, so that the framework's reader asks
// the C library the classes the framework-free state carries.

#include <clocale>
#include <cstddef>
#include <cstdint>

#include "tests/PluginStateComparison.h"

namespace
{
    using stateComparison::HostValues;

    const HostValues startingValues[] {
        {},
        { { 0, 7.5f }, { 1, 0.31f }, { 2, 97.4f }, { 3, 1.0f }, { 4, 9.25f }, { 5, 3.0f }, { 6, 1.5f }, { 7, 8.0f }, { 8, 0.7f } },
        { { 0, 11.0f }, { 2, 500.0f }, { 4, 0.0f }, { 7, 10.0f }, { 8, 1.0f } },
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never torn down: libFuzzer ends the process from exit handlers, after
    // the framework's own statics are gone.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    std::setlocale (LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto& before = startingValues[size % std::size (startingValues)];
    const auto settled = size % 2 == 0;

    const auto [native, frameworkFree] = stateComparison::restoreBoth ({ data, data + size }, before, settled);
    if (! (native == frameworkFree))
        __builtin_trap();
    return 0;
}
