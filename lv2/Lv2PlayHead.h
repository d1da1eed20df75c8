#pragma once

// The host's tempo, as the processor asks for it, from the control port
// designated time:beatsPerMinute. Hosts that know the designation keep the
// port at their transport's tempo; the port's default, 0, stands for a host
// that gives none, and then the play head reports no position at all.

#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

class Lv2PlayHead final : public juce::AudioPlayHead
{
public:
    // The port's value for one run; nullptr when the port is not connected.
    void setTempo (const float* port)
    {
        tempo = port != nullptr && *port > 0.0f && std::isfinite (*port) ? (double) *port : 0.0;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (tempo <= 0.0)
            return {};
        PositionInfo info;
        info.setBpm (tempo);
        return info;
    }

private:
    double tempo = 0.0;
};
