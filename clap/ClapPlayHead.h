#pragma once

// The host's transport, as the processor asks for it, from the CLAP process
// call it came with.

#include <clap/events.h>

#include <juce_audio_processors/juce_audio_processors.h>

class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    // For the length of one process call; nullptr when the host sent none.
    void setTransport (const clap_event_transport_t* current)   { transport = current; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (transport == nullptr)
            return {};

        PositionInfo info;
        if ((transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0)
            info.setBpm (transport->tempo);
        if ((transport->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
            info.setTimeSignature (TimeSignature { transport->tsig_num, transport->tsig_denom });
        if ((transport->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
            info.setPpqPosition ((double) transport->song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
        if ((transport->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
            info.setTimeInSeconds ((double) transport->song_pos_seconds / (double) CLAP_SECTIME_FACTOR);
        info.setIsPlaying ((transport->flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setIsRecording ((transport->flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        info.setIsLooping ((transport->flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
        return info;
    }

private:
    const clap_event_transport_t* transport = nullptr;
};
