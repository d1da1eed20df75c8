/*
 * Checks the processor's parameters as a host meets them: their order and ranges, the text shown
 * for a value, the value read from typed text, and the factory presets that set them. Two scales
 * run through it. Hosts set and read normalised values from 0 to 1, while getRawParameterValue
 * gives the plain value, so typed text passes through getValueForText and setValueNotifyingHost
 * before the plain result is compared. Tests that need a processor build their own, so a value
 * changed in one does not reach another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "core/FactoryPresets.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

namespace
{
    // Selects which framework class and step count the list test demands: a float without steps,
    // an int of 501 steps or a bool of 2.
    enum class Kind { knob, integer, toggle };

    struct Expected
    {
        const char* id;
        const char* name;
        Kind kind;
        // The first three are plain values. The last is the default's place in a linear range from
        // 0 to 1: for BPM 120 / 500 = 0.24, for Bias 2.6 / 10 = 0.26.
        float minimum, maximum, defaultValue, normalisedDefault;
    };

    // The parameter list as hosts see it, in order.
    const Expected expectedParameters[] = {
        { "Fuzz",         "Fuzz",          Kind::knob,    0.0f, 11.0f, 0.0f,   0.0f },
        { "BPMMode",      "BPM Mode",      Kind::toggle,  0.0f, 1.0f,  0.0f,   0.0f },
        { "BPM",          "BPM",           Kind::integer, 0.0f, 500.0f, 120.0f, 0.24f },
        { "BPM_Host",     "BPM Auto Mode", Kind::toggle,  0.0f, 1.0f,  0.0f,   0.0f },
        { "Tone",         "Tone",          Kind::knob,    0.0f, 11.0f, 4.46f,  4.46f / 11.0f },
        { "Bass",         "Bass",          Kind::knob,    0.0f, 11.0f, 0.0f,   0.0f },
        { "Gate",         "Gate",          Kind::knob,    0.0f, 11.0f, 0.0f,   0.0f },
        { "Bias",         "Bias",          Kind::knob,    0.0f, 10.0f, 2.6f,   0.26f },
        { "GlassyCleans", "Glassy Cleans", Kind::toggle,  0.0f, 1.0f,  0.0f,   0.0f },
    };

    // Lets a float be compared with a hex constant bit for bit. The copy through memcpy avoids
    // reading the float through a pointer of another type, which C++ leaves undefined.
    std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    // The reference points into the processor, so p has to outlive it.
    juce::RangedAudioParameter& parameter (GravelhoundAudioProcessor& p, const char* id)
    {
        auto* found = p.parameters.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }
}

TEST (Parameters, HostsSeeTheNineInOrderWithTheirRangesAndDefaults)
{
    GravelhoundAudioProcessor processor;
    const auto& list = processor.getParameters();
    // Stops the test on any other count, because the loop uses the list's index to read the
    // nine-row table.
    ASSERT_EQ (list.size(), 9);

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);

        // The list holds pointers to the base class, which has neither a parameter id nor a range.
        // The assertion below guards the uses that follow.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), e.id);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        // The 100 is a length limit well above the longest name, so nothing is cut off.
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());

        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, e.minimum);
        EXPECT_EQ (range.end, e.maximum);
        EXPECT_EQ (range.skew, 1.0f);

        // The normalised default comes from a division, such as 4.46 / 11 for Tone, so a few units
        // in the last place are allowed. The plain value below must match exactly.
        EXPECT_FLOAT_EQ (ranged->getDefaultValue(), e.normalisedDefault);
        EXPECT_EQ (processor.parameters.getRawParameterValue (e.id)->load(), e.defaultValue);

        switch (e.kind)
        {
            case Kind::knob:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                EXPECT_EQ (range.interval, 0.0f);
                break;
            case Kind::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr);
                // Both ends count: 0 to 500 in whole steps makes 501 values.
                EXPECT_EQ (ranged->getNumSteps(), 501);
                break;
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                EXPECT_EQ (ranged->getNumSteps(), 2);
                break;
        }
    }
}

TEST (Parameters, DefaultsAreTheExactSinglePrecisionValues)
{
    GravelhoundAudioProcessor processor;
    // 4.46 has no exact single-precision form. These bits are the nearest float, about 4.46000004;
    // those for 2.6 are about 2.5999999.
    EXPECT_EQ (bitsOf (processor.parameters.getRawParameterValue ("Tone")->load()), 0x408EB852u);
    EXPECT_EQ (bitsOf (processor.parameters.getRawParameterValue ("Bias")->load()), 0x40266666u);
}

// The last row allows two characters yet expects the four of "10.5": the limit is ignored, as a
// shortened number would read as another value. Rounding can reach the range's end, as 10.96 does
// in giving "11.0".
TEST (Parameters, KnobTextHasExactlyOneDecimalAndIsNeverShortened)
{
    GravelhoundAudioProcessor processor;

    const struct { const char* id; float plain; int maxLength; const char* text; } cases[] = {
        { "Fuzz", 0.0f,   100, "0.0" },
        { "Fuzz", 0.04f,  100, "0.0" },
        { "Tone", 4.46f,  100, "4.5" },
        { "Gate", 10.96f, 100, "11.0" },
        { "Bass", 11.0f,  100, "11.0" },
        { "Bias", 2.6f,   100, "2.6" },
        { "Fuzz", 10.5f,  2,   "10.5" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), c.maxLength), c.text) << c.id << " " << c.plain;
    }
}

// The text function hands 12 on unchanged, and Fuzz then stops it at 11 and Bias at 10. NaN
// already becomes 0 in the text function, while infinity ends at Tone's maximum.
TEST (Parameters, TypedKnobValuesAreClampedByTheParameterNotTheTextFunction)
{
    EXPECT_EQ (floatValueFromText ("12"), 12.0f);
    EXPECT_EQ (floatValueFromText ("-3"), -3.0f);
    EXPECT_EQ (floatValueFromText ("NaN"), 0.0f);

    GravelhoundAudioProcessor processor;

    const struct { const char* id; const char* text; float plain; } cases[] = {
        { "Fuzz", "12",      11.0f },
        { "Fuzz", "-3",      0.0f },
        { "Bias", "12",      10.0f },
        { "Fuzz", "no number", 0.0f },
        { "Gate", "nan",       0.0f },
        { "Tone", "inf",       11.0f },
        { "Fuzz", "7.25",    7.25f },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        p.setValueNotifyingHost (p.getValueForText (c.text));
        // 7.25 is divided by 11 and multiplied back on its way, so the last bits may differ.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.plain) << c.id << " '" << c.text << "'";
    }
}

TEST (Parameters, ExponentsOfAnyLengthReadAsTheirValue)
{
    // The framework's reader overflows an int on exponents of ten or more
    // digits; such an exponent can only mean infinity or zero.
    const struct { const char* text; float value; } cases[] = {
        { "2.5e1",                 25.0f },
        { " -7.5E-0001x",          -0.75f },
        { "3e0000000000000000002", 300.0f },
        { "27013.E010022220523",   std::numeric_limits<float>::infinity() },
        { "-4e+99999999999",       -std::numeric_limits<float>::infinity() },
        { "5e-12345678901",        0.0f },
        { "e99999999999",          0.0f },
    };

    // Leading zeros do not make an exponent large: 3e0000000000000000002 is still 300. Without
    // digits before the exponent the value is 0, however large the exponent.
    for (const auto& c : cases)
        EXPECT_EQ (floatValueFromText (c.text), c.value) << c.text;
}

TEST (Parameters, TypingTheToneDefaultGivesExactlyTheDefault)
{
    GravelhoundAudioProcessor processor;
    auto& tone = parameter (processor, "Tone");
    // Moves the knob away first; otherwise the final comparison would hold even if typing changed
    // nothing.
    tone.setValueNotifyingHost (0.0f);
    tone.setValueNotifyingHost (tone.getValueForText ("4.46"));
    EXPECT_EQ (tone.getValue(), tone.getDefaultValue());
}

TEST (Parameters, IntegerAndSwitchesUseTheFrameworkTexts)
{
    GravelhoundAudioProcessor processor;

    auto& bpm = parameter (processor, "BPM");
    EXPECT_EQ (bpm.getText (bpm.getDefaultValue(), 100), "120");
    // 87 comes back from the normalised 87 / 500 = 0.174 as a whole step, so exact equality is
    // right here.
    EXPECT_EQ (bpm.convertFrom0to1 (bpm.getValueForText ("87")), 87.0f);

    auto& glassy = parameter (processor, "GlassyCleans");
    EXPECT_EQ (glassy.getText (0.0f, 100), "Off");
    EXPECT_EQ (glassy.getText (1.0f, 100), "On");
    EXPECT_EQ (glassy.getValueForText ("on"), 1.0f);
}

TEST (Parameters, SwitchIsOnOnlyAboveHalf)
{
    // Exactly 0.5 counts as off; the comparison is strict.
    EXPECT_FALSE (isSwitchOn (0.0f));
    EXPECT_FALSE (isSwitchOn (0.5f));
    EXPECT_TRUE (isSwitchOn (0.50001f));
    EXPECT_TRUE (isSwitchOn (1.0f));
}

TEST (FactoryPresets, EachGivesEveryParameterInOrderAValueItsRangeHolds)
{
    GravelhoundAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_GE (parameters.size(), 9);

    // insert reports false in second when the name is already there, which is how a duplicate
    // shows.
    std::set<std::string_view> names;
    for (const auto& preset : factory::presets)
    {
        SCOPED_TRACE (std::string (preset.name));
        EXPECT_TRUE (names.insert (preset.name).second) << "named twice";
        // Looks the name up in capitals and compares addresses, so the search must ignore case and
        // return this very preset, not an equal one.
        EXPECT_EQ (factory::presetNamed (juce::String (preset.name.data(), preset.name.size()).toUpperCase().toStdString()), &preset);
        EXPECT_FALSE (preset.sound.empty());

        for (size_t i = 0; i < preset.settings.size(); ++i)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
            ASSERT_NE (parameter, nullptr);
            const auto& setting = preset.settings[i];
            // Settings match parameters by position, so the id at each index must be the same in
            // both.
            EXPECT_EQ (juce::String (setting.parameterId.data(), setting.parameterId.size()), parameter->getParameterID());

            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (setting.value, range.start) << setting.parameterId;
            EXPECT_LE (setting.value, range.end) << setting.parameterId;
            // Switches and BPM take whole values only.
            if (range.interval >= 1.0f)
            {
                EXPECT_EQ (setting.value, std::round (setting.value)) << setting.parameterId;
            }

            // The one named for the pedal is the pedal as it comes.
            if (preset.name == "Gravelhound")
            {
                EXPECT_EQ (setting.value, range.convertFrom0to1 (parameter->getDefaultValue())) << setting.parameterId;
            }
        }
    }
    // An unknown name gives null rather than some fallback preset.
    EXPECT_EQ (factory::presetNamed ("No Such Sound"), nullptr);
}
