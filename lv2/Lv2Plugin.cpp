#include "Lv2Plugin.h"

#include <algorithm>
#include <cstring>

namespace
{
    // The processor ignores the size a host prepares it for: its chain
    // works through any run in pieces of its own, so a host that states no
    // bound on its runs needs nothing more.
    constexpr int nominalBlockSize = 1024;
}

Lv2Plugin::Lv2Plugin (double rate)
    : sampleRate (rate),
      processor (static_cast<GravelhoundAudioProcessor*> (createPluginFilter())),
      values (*processor)
{
    processor->setPlayHead (&playHead);
}

Lv2Plugin::~Lv2Plugin()
{
    processor->setPlayHead (nullptr);
}

void Lv2Plugin::connect (std::uint32_t port, void* data)
{
    if (port == lv2Ports::audioIn[0] || port == lv2Ports::audioIn[1])
        inputs[port - lv2Ports::audioIn[0]] = static_cast<const float*> (data);
    else if (port == lv2Ports::audioOut[0] || port == lv2Ports::audioOut[1])
        outputs[port - lv2Ports::audioOut[0]] = static_cast<float*> (data);
    else if (lv2Ports::isParameter (port))
        parameterPorts[port - lv2Ports::firstParameter] = static_cast<const float*> (data);
    else if (port == lv2Ports::enabled)
        enabledPort = static_cast<const float*> (data);
    else if (port == lv2Ports::latency)
        latencyPort = static_cast<float*> (data);
    else if (port == lv2Ports::hostTempo)
        hostTempoPort = static_cast<const float*> (data);
    else if (port == lv2Ports::beats)
        beatsPort = static_cast<float*> (data);
}

bool Lv2Plugin::applyPortValues()
{
    bool moved = false;
    for (std::uint32_t i = 0; i < lv2Ports::parameterCount; ++i)
        if (parameterPorts[i] != nullptr && values.set (i, *parameterPorts[i]))
            moved = true;
    return moved;
}

void Lv2Plugin::activate()
{
    // Values a host set before activating are there for the warm-up.
    applyPortValues();
    processor->setRateAndBufferSizeDetails (sampleRate, nominalBlockSize);
    processor->prepareToPlay (sampleRate, nominalBlockSize);
    active = firstRun = true;
}

void Lv2Plugin::deactivate()
{
    active = false;
    processor->releaseResources();
}

void Lv2Plugin::bringInputsToOutputs (std::uint32_t frames)
{
    // The processor works in place, on the outputs, so each input is copied
    // to its channel's output first. A host may hand any input the buffer of
    // any output, the other channel's included: each is then read before
    // that output is written, and when the two channels' buffers are crossed
    // they trade places.
    const auto bytes = sizeof (float) * frames;
    if (inputs[0] == outputs[1] && inputs[1] == outputs[0] && outputs[0] != outputs[1])
    {
        std::swap_ranges (outputs[0], outputs[0] + frames, outputs[1]);
        return;
    }

    const auto bring = [&] (size_t c) {
        if (inputs[c] == nullptr)
            std::memset (outputs[c], 0, bytes);
        else if (inputs[c] != outputs[c])
            std::memmove (outputs[c], inputs[c], bytes);
    };

    // Channel 1 first when its input lies in channel 0's output.
    const size_t first = inputs[1] == outputs[0] ? 1 : 0;
    bring (first);
    bring (1 - first);
}

void Lv2Plugin::run (std::uint32_t frames)
{
    if (latencyPort != nullptr)
        *latencyPort = 0.0f;
    if (! active || outputs[0] == nullptr || outputs[1] == nullptr)
        return;

    // Values that first arrive with the first run settle the chain as if
    // they had been there at activation: once, and never again.
    if (applyPortValues() && firstRun)
        processor->settleInPlace();
    firstRun = false;

    playHead.setTempo (hostTempoPort);

    bringInputsToOutputs (frames);

    // Bypassed, the input passes as it is and the processor does not run.
    if (enabledPort != nullptr && *enabledPort < 0.5f)
        return;

    juce::AudioBuffer<float> buffer (outputs.data(), 2, (int) frames);
    processor->processBlock (buffer, noMidi);

    if (beatsPort != nullptr)
        *beatsPort = (float) (processor->beatCounter.load (std::memory_order_relaxed) & lv2Ports::beatsMask);
}
