#pragma once

// The processor and the framework-free state of core/PluginState.h, taken
// through the same steps, for the tests and the fuzzer that hold the one to
// the other: a host's values, a restore of a blob, the values after it, and
// what each saves then. Values compare by their bits.
//
// The framework reads names and white space by the C library's classes, which
// the framework-free state answers as a UTF-8 locale does: callers run in
// C.UTF-8.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/PluginState.h"
#include "plugin/PluginProcessor.h"

namespace stateComparison
{
    // A host's plain values, each set as the VST3 client hands a host's
    // change to the parameter: only a normalised value that moves.
    using HostValues = std::vector<std::pair<std::size_t, float>>;

    struct Outcome
    {
        bool adopted = false;
        std::vector<float> plain, normalised;
        std::vector<std::uint8_t> saved;

        bool operator== (const Outcome& other) const
        {
            const auto sameBits = [] (const std::vector<float>& a, const std::vector<float>& b)
            {
                return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
            };
            return adopted == other.adopted && sameBits (plain, other.plain)
                && sameBits (normalised, other.normalised) && saved == other.saved;
        }
    };

    inline std::string describe (const Outcome& o)
    {
        std::string text = o.adopted ? "adopted;" : "refused;";
        for (std::size_t i = 0; i < o.plain.size(); ++i)
            text += " " + std::to_string (o.plain[i]) + "/" + std::to_string (o.normalised[i]);
        return text + "\n" + std::string (o.saved.begin(), o.saved.end());
    }

    class Native
    {
    public:
        void set (const HostValues& values)
        {
            for (const auto& [index, plain] : values)
            {
                auto* parameter = static_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) index]);
                const auto normalised = parameter->convertTo0to1 (plain);
                if (parameter->getValue() != normalised)
                    parameter->setValueNotifyingHost (normalised);
            }
        }

        Outcome restore (const std::vector<std::uint8_t>& blob)
        {
            Outcome outcome;
            outcome.adopted = processor.adoptState (blob.data(), (int) blob.size());
            for (auto* parameter : processor.getParameters())
            {
                const auto& id = static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
                outcome.plain.push_back (processor.parameters.getRawParameterValue (id)->load());
                outcome.normalised.push_back (parameter->getValue());
            }
            outcome.saved = save();
            return outcome;
        }

        std::vector<std::uint8_t> save()
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto* bytes = static_cast<const std::uint8_t*> (saved.getData());
            return { bytes, bytes + saved.getSize() };
        }

    private:
        GravelhoundAudioProcessor processor;
    };

    class FrameworkFree
    {
    public:
        void set (const HostValues& values)
        {
            for (const auto& [index, plain] : values)
                instance.set (index, plain);
        }

        Outcome restore (const std::vector<std::uint8_t>& blob)
        {
            Outcome outcome;
            const auto adoption = instance.adoptBlob (blob.data(), blob.size());
            outcome.adopted = adoption == pluginState::Instance::Adoption::adopted;
            for (std::size_t i = 0; i < parameterTable::entries.size(); ++i)
            {
                outcome.plain.push_back (instance.value (i));
                outcome.normalised.push_back (instance.normalised (i));
            }
            outcome.saved = save();
            return outcome;
        }

        std::vector<std::uint8_t> save()   { return instance.saveBlob(); }

    private:
        pluginState::Instance instance;
    };

    // Both sides from new, with the host's values, then flushed into their
    // trees as a host's timer would (`settled`) or not, restoring the blob;
    // then, if they agree, the blob each saved restored into each again.
    // What each side ended with.
    inline std::pair<Outcome, Outcome> restoreBoth (const std::vector<std::uint8_t>& blob,
                                                    const HostValues& before, bool settled)
    {
        FrameworkFree frameworkFree;
        frameworkFree.set (before);
        if (settled)
            frameworkFree.save();
        auto frameworkFreeOutcome = frameworkFree.restore (blob);

        Native native;
        native.set (before);
        if (settled)
            native.save();
        auto nativeOutcome = native.restore (blob);

        // What each saved, restored over what it holds.
        if (nativeOutcome == frameworkFreeOutcome)
        {
            nativeOutcome = native.restore (nativeOutcome.saved);
            frameworkFreeOutcome = frameworkFree.restore (frameworkFreeOutcome.saved);
        }
        return std::pair { nativeOutcome, frameworkFreeOutcome };
    }
}
