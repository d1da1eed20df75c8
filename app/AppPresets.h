#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/FactoryPresets.h"

// The factory presets in the app: one chosen from the Options menu sets all
// nine parameters, as a user turning each knob would, so the app keeps it
// with the rest of its state. The menu ticks the preset the knobs stand at,
// so a preset chosen before a restart is ticked after it, and none once a
// knob has moved away from it.
namespace appPresets
{
    void apply (juce::AudioProcessor& processor, const factory::Preset& preset);

    // The index of the preset every parameter stands at, if any.
    std::optional<size_t> current (juce::AudioProcessor& processor);
}
