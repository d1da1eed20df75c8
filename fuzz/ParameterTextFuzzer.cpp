// libFuzzer harness: any text typed into a host's parameter field. Every
// parameter must turn it into a normalised value within [0, 1], and the text
// it shows for that value must read back to the same value, within the one
// decimal place the float parameters show.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "plugin/PluginProcessor.h"

namespace
{
    GravelhoundAudioProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never torn down: libFuzzer ends the process from exit handlers, after
    // the framework's own statics are gone.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    processor = new GravelhoundAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Hosts hand over text as UTF-16, which the framework turns into valid
    // UTF-8; anything else never reaches the parameters.
    const auto* chars = reinterpret_cast<const char*> (data);
    if (! juce::CharPointer_UTF8::isValidString (chars, (int) size))
        return 0;

    const auto text = juce::String::fromUTF8 (chars, (int) size);

    for (auto* parameter : processor->getParameters())
    {
        const auto value = parameter->getValueForText (text);
        if (! (value >= 0.0f && value <= 1.0f))
            __builtin_trap();

        const auto shown = parameter->getText (value, 1024);
        const auto readBack = parameter->getValueForText (shown);
        if (std::abs (readBack - value) > 0.0051f)
            __builtin_trap();
    }

    return 0;
}
