#pragma once

// The factory presets: named sounds spread over the pedal's range, each
// giving every one of the nine parameters its plain value. Every format's
// preset files, the app's menu and the renderer's --preset come from this
// one table. The plug-in itself keeps its single unnamed program: presets
// are files and menu entries beside it, never programs.

#include <array>
#include <string_view>

namespace factory
{
    struct Setting
    {
        std::string_view parameterId;
        float value;   // plain: the knob's units, 0 or 1 for a switch
    };

    struct Preset
    {
        std::string_view name;   // as hosts show it, and its files are named
        std::string_view sound;  // what it does to a guitar, in a line
        std::array<Setting, 9> settings;   // in the parameters' order
    };

    // Chosen by rendering the demo riff through each and measuring its level,
    // brightness and how much of it the gate silences (README, Presets).
    inline constexpr std::array<Preset, 8> presets { {
        { "Clean Boost", "a touch of level and sparkle, still clean",
          { { { "Fuzz", 0.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f }, { "BPM_Host", 0.0f }, { "Tone", 6.5f },
              { "Bass", 1.5f }, { "Gate", 0.0f }, { "Bias", 0.5f }, { "GlassyCleans", 0.0f } } } },
        { "Gravelhound", "the pedal as it comes: a gritty, compressed crunch",
          { { { "Fuzz", 0.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f }, { "BPM_Host", 0.0f }, { "Tone", 4.46f },
              { "Bass", 0.0f }, { "Gate", 0.0f }, { "Bias", 2.6f }, { "GlassyCleans", 0.0f } } } },
        { "Gated Sputter", "hard fuzz that chokes off between notes",
          { { { "Fuzz", 9.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f }, { "BPM_Host", 0.0f }, { "Tone", 5.0f },
              { "Bass", 2.0f }, { "Gate", 7.0f }, { "Bias", 8.0f }, { "GlassyCleans", 0.0f } } } },
        { "Glass Lead", "a singing lead with a glassy top",
          { { { "Fuzz", 7.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f }, { "BPM_Host", 0.0f }, { "Tone", 7.5f },
              { "Bass", 1.0f }, { "Gate", 1.0f }, { "Bias", 2.6f }, { "GlassyCleans", 1.0f } } } },
        { "Dark Wall", "all the fuzz, bass up and treble down: a wall of low end",
          { { { "Fuzz", 11.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f }, { "BPM_Host", 0.0f }, { "Tone", 1.5f },
              { "Bass", 9.0f }, { "Gate", 2.0f }, { "Bias", 3.0f }, { "GlassyCleans", 0.0f } } } },
        { "Starved Bias", "a dying battery: thin, quiet and broken up",
          { { { "Fuzz", 6.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f }, { "BPM_Host", 0.0f }, { "Tone", 5.0f },
              { "Bass", 3.0f }, { "Gate", 0.0f }, { "Bias", 9.5f }, { "GlassyCleans", 0.0f } } } },
        { "Tempo Show", "a thick rhythm fuzz whose pictures step with the host's beat",
          { { { "Fuzz", 8.0f }, { "BPMMode", 1.0f }, { "BPM", 120.0f }, { "BPM_Host", 1.0f }, { "Tone", 6.0f },
              { "Bass", 4.0f }, { "Gate", 1.5f }, { "Bias", 2.6f }, { "GlassyCleans", 0.0f } } } },
        { "Full Gravel", "everything up and glassy: the brightest, loudest fuzz",
          { { { "Fuzz", 11.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f }, { "BPM_Host", 0.0f }, { "Tone", 8.0f },
              { "Bass", 5.0f }, { "Gate", 0.5f }, { "Bias", 2.6f }, { "GlassyCleans", 1.0f } } } },
    } };

    // The preset a name gives, in any case, or null.
    constexpr const Preset* presetNamed (std::string_view name)
    {
        auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
        for (const auto& preset : presets)
        {
            if (preset.name.size() != name.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i)
                same = lower (preset.name[i]) == lower (name[i]);
            if (same)
                return &preset;
        }
        return nullptr;
    }
}
