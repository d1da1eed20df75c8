// The core alone, built as the browser's build will build it: for Highway's
// one static target, with neither the framework nor Highway's library. What
// it plays must be what the plug-in plays, bit for bit.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "RecordedSound.h"
#include "core/FuzzChain.h"
#include "core/ParameterTable.h"

namespace
{
    // A knob's plain value where the chain reads it, as the processor puts it.
    void set (chain::Knobs& knobs, std::string_view id, float plain)
    {
        if (id == ParameterIDs::fuzz)              knobs.fuzz = plain;
        else if (id == ParameterIDs::bias)         knobs.bias = plain;
        else if (id == ParameterIDs::tone)         knobs.tone = plain;
        else if (id == ParameterIDs::bass)         knobs.bass = plain;
        else if (id == ParameterIDs::gate)         knobs.gate = plain;
        else if (id == ParameterIDs::glassyCleans) knobs.glassyCleans = parameterTable::isSwitchOn (plain);
        else FAIL() << "no knob of the chain's is " << id;
    }

    chain::Knobs defaultKnobs()
    {
        chain::Knobs knobs {};
        for (const auto& entry : parameterTable::entries)
            if (entry.id != ParameterIDs::bpmMode && entry.id != ParameterIDs::bpm && entry.id != ParameterIDs::bpmHost)
                set (knobs, entry.id, entry.defaultValue);
        return knobs;
    }
}

TEST (CoreAlone, KeepsEveryBitOfTheChainsSound)
{
    constexpr float tempo = 120.0f;
    for (const auto& [channels, digest] : recordedSound::digests)
    {
        const auto chain = std::make_unique<chain::FuzzChain>();
        auto knobs = defaultKnobs();

        // Prepared in stereo, as the processor's default layout prepares it.
        const auto rendered = recordedSound::render (
            channels,
            [&] (double sampleRate) { chain->prepare (sampleRate, 2, knobs, tempo); },
            [&] (const char* id, float plain) { set (knobs, id, plain); },
            [&] (float* const* block, int numChannels, int numSamples)
            { chain->processChain (block, numChannels, numSamples, knobs, tempo); });

        EXPECT_EQ (rendered, digest) << channels << " channel(s): 0x" << std::hex << rendered;
    }
}
