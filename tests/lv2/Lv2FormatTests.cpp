// The LV2 plug-in, loaded through lilv as LV2 hosts load it, against the VST3
// module: the same processor stands behind both, so for the same signal and
// knobs they must give the same bits, and an LV2 host's saved state must bring
// a new instance back to the same sound.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "HostedInstance.h"
#include "Lv2Host.h"

using namespace moduleHost;

namespace
{
constexpr auto pluginUri = "urn:pellworth:gravelhound";
constexpr int blocks = 94; // a second at 48 kHz

// Knobs by the names both formats show, at plain values whose normalised
// form is exact, so that both formats hand the processor the same float.
using Knobs = std::vector<std::pair<std::string, float>>;

struct Setting
{
    const char* name;
    Knobs knobs;
    int fromBlock; // where the knobs move, as a user turns them while playing
};

const Setting settings[] = {
    { "defaults", {}, 0 },
    { "full fuzz with Glassy Cleans", { { "Fuzz", 11.0f }, { "Glassy Cleans", 1.0f } }, 0 },
    { "tone, bass, gate and bias", { { "Tone", 8.25f }, { "Bass", 5.5f }, { "Gate", 2.75f }, { "Bias", 7.5f } }, 0 },
    { "fuzz turned up while playing", { { "Fuzz", 8.25f } }, 40 },
};

class Lv2Format : public BuiltModule
{
protected:
    void SetUp() override
    {
        BuiltModule::SetUp();
        ASSERT_NE (bundle.plugin(), nullptr) << pluginUri << " is not in " << GRAVELHOUND_BUILT_LV2;
        for (const auto& parameter : bundle.parameters())
            lv2Parameters[parameter.label] = parameter;
    }

    // The VST3 controller's parameters by title.
    std::map<std::string, Vst::ParameterInfo> vst3Parameters (HostedInstance& instance)
    {
        std::map<std::string, Vst::ParameterInfo> result;
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            instance.controller->getParameterInfo (i, info);
            result[fromUtf16 (info.title)] = info;
        }
        return result;
    }

    // Knobs reach the VST3 while it plays, in the block the setting names, or
    // through its controller before it is switched on, as a host that opens
    // a project sets them.
    enum class Vst3Knobs { whilePlaying, beforeSwitchingOn };

    std::vector<StereoBlock> renderVst3 (const Setting& setting, double rate,
                                         Vst3Knobs when = Vst3Knobs::whilePlaying, int length = blocks)
    {
        HostedInstance instance (factory(), hostApplication);
        EXPECT_TRUE (instance.isComplete());
        const auto ids = vst3Parameters (instance);
        const auto normalised = [&] (const std::string& name, float plain)
        {
            const auto& range = lv2Parameters.at (name);
            return (plain - range.minimum) / (range.maximum - range.minimum);
        };

        instance.startProcessing ([&]
        {
            if (when == Vst3Knobs::beforeSwitchingOn)
                for (const auto& [name, plain] : setting.knobs)
                    instance.controller->setParamNormalized (ids.at (name).id, normalised (name, plain));
        }, rate);

        std::vector<StereoBlock> output;
        for (int block = 0; block < length; ++block)
        {
            ParameterChanges changes;
            if (block == setting.fromBlock && when == Vst3Knobs::whilePlaying)
                for (const auto& [name, plain] : setting.knobs)
                    changes.set (ids.at (name).id, normalised (name, plain));
            output.push_back (instance.process (pluckedNotes (block), &changes));
        }
        return output;
    }

    std::vector<StereoBlock> renderLv2 (lv2Host::Instance& instance, const Setting& setting, int length = blocks)
    {
        std::vector<StereoBlock> output;
        for (int block = 0; block < length; ++block)
        {
            if (block == setting.fromBlock)
                for (const auto& [name, plain] : setting.knobs)
                    instance.set (lv2Parameters.at (name).uri, plain);
            StereoBlock result (blockSize);
            result.channels = instance.run (pluckedNotes (block).channels);
            output.push_back (result);
        }
        return output;
    }

    // The first block whose bits differ, or -1.
    static int firstDifference (const std::vector<StereoBlock>& a, const std::vector<StereoBlock>& b)
    {
        for (size_t block = 0; block < std::min (a.size(), b.size()); ++block)
            for (size_t channel = 0; channel < 2; ++channel)
                if (std::memcmp (a[block].channels[channel].data(), b[block].channels[channel].data(),
                                 sizeof (float) * (size_t) blockSize) != 0)
                    return (int) block;
        return a.size() == b.size() ? -1 : (int) std::min (a.size(), b.size());
    }

    lv2Host::Bundle bundle { GRAVELHOUND_BUILT_LV2, pluginUri };
    lv2Host::UridMap urids;
    std::map<std::string, lv2Host::Parameter> lv2Parameters;
};

TEST_F (Lv2Format, ShowsTheKnobsWithTheVst3sNamesRangesAndDefaults)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    const auto vst3 = vst3Parameters (instance);

    // Every parameter but the host's own bypass, which LV2 hosts provide themselves.
    EXPECT_EQ (lv2Parameters.size() + 1, vst3.size());
    for (const auto& [label, parameter] : lv2Parameters)
    {
        SCOPED_TRACE (label);
        ASSERT_EQ (vst3.count (label), 1u);
        const auto& info = vst3.at (label);

        // The VST3 shows its ranges as text at either end.
        const auto textAt = [&] (Vst::ParamValue normalised)
        {
            Vst::String128 text {};
            instance.controller->getParamStringByValue (info.id, normalised, text);
            return fromUtf16 (text);
        };
        const auto lowest = textAt (0.0), highest = textAt (1.0);

        if (parameter.toggled)
        {
            EXPECT_EQ (info.stepCount, 1);
            EXPECT_EQ (parameter.minimum, 0.0f);
            EXPECT_EQ (parameter.maximum, 1.0f);
        }
        else
        {
            EXPECT_EQ (parameter.minimum, std::stof (lowest)) << lowest;
            EXPECT_EQ (parameter.maximum, std::stof (highest)) << highest;
        }

        // The Turtle writes six significant digits.
        EXPECT_NEAR ((parameter.defaultValue - parameter.minimum) / (parameter.maximum - parameter.minimum),
                     info.defaultNormalizedValue, 1e-6);
    }
}

TEST_F (Lv2Format, RendersTheVst3ModulesBitsAtEachRate)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& setting : settings)
        {
            SCOPED_TRACE (std::string (setting.name) + " at " + std::to_string ((int) rate) + " Hz");
            lv2Host::Instance lv2 (bundle, urids, rate, blockSize);
            ASSERT_TRUE (lv2.isValid());

            EXPECT_EQ (firstDifference (renderLv2 (lv2, setting), renderVst3 (setting, rate)), -1);
        }
}

TEST_F (Lv2Format, KnobsSentInTheFirstRunSettleToTheSoundOfKnobsSetBeforeSwitchingOn)
{
    // An LV2 host cannot set a knob before the plug-in runs: jalv's -c values
    // and a new instance's first settings arrive as patch:Set in the very
    // first run after instantiation and activation. The framework's LV2
    // client prepares the processor when it is instantiated, so the warm-up
    // has run at the defaults by then, and the knobs take hold from the first
    // sample of a chain that settles from there (the test above holds those
    // bits to the VST3's given the knobs in its first block). A VST3 given
    // the knobs before it is switched on warms up with them instead. The two
    // starts differ by as much as the DC trackers' step (1.6 at Bias 7.5) and
    // meet within three seconds, once those 1 Hz trackers have caught up.
    constexpr int settled = 282, length = 376; // 3 s and 4 s at 48 kHz
    for (const auto* setting : { &settings[1], &settings[2] })
    {
        SCOPED_TRACE (setting->name);
        lv2Host::Instance lv2 (bundle, urids, 48000.0, blockSize);
        ASSERT_TRUE (lv2.isValid());
        const auto sentInFirstRun = renderLv2 (lv2, *setting, length);
        const auto setBefore = renderVst3 (*setting, 48000.0, Vst3Knobs::beforeSwitchingOn, length);

        float largest = 0.0f;
        for (int block = settled; block < length; ++block)
            for (size_t channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    largest = std::max (largest, std::abs (sentInFirstRun[(size_t) block].channels[channel][(size_t) i]
                                                           - setBefore[(size_t) block].channels[channel][(size_t) i]));
        EXPECT_LT (largest, 1.0e-4f);
    }
}

TEST_F (Lv2Format, NamesItsMakerWithoutAddresses)
{
    // The maker has neither web site nor e-mail address; an empty one in the
    // Turtle would read as the address of the Turtle file itself.
    const auto text = [] (LilvNode* node)
    {
        std::string result = node != nullptr ? lilv_node_as_string (node) : "(none)";
        lilv_node_free (node);
        return result;
    };
    EXPECT_EQ (text (lilv_plugin_get_author_name (bundle.plugin())), "Pellworth");
    EXPECT_EQ (text (lilv_plugin_get_author_email (bundle.plugin())), "(none)");
    EXPECT_EQ (text (lilv_plugin_get_author_homepage (bundle.plugin())), "(none)");
}

TEST_F (Lv2Format, StateSavedFromOneInstanceRestoresIntoAnother)
{
    const auto& setting = settings[2];
    lv2Host::Instance first (bundle, urids, 48000.0, blockSize);
    ASSERT_TRUE (first.isValid());
    renderLv2 (first, setting);
    const auto saved = first.saveState();
    ASSERT_FALSE (saved.empty());

    // A project reopened: a fresh instance, which the LV2 client prepares as
    // it is made, given the saved state and played without touching a knob,
    // must sound from its first sample like the VST3 given those values
    // before it was switched on: settled, as a restore settles the chain.
    lv2Host::Instance reopened (bundle, urids, 48000.0, blockSize);
    ASSERT_TRUE (reopened.restoreState (saved));
    const auto restored = renderLv2 (reopened, settings[0]);
    EXPECT_EQ (firstDifference (restored, renderVst3 (setting, 48000.0, Vst3Knobs::beforeSwitchingOn)), -1);

    lv2Host::Instance untouched (bundle, urids, 48000.0, blockSize);
    EXPECT_NE (firstDifference (restored, renderLv2 (untouched, settings[0])), -1);

    // It tells its host the knobs' restored values, for the host's own
    // controls to show, and saves again what it was given.
    for (const auto& [name, plain] : setting.knobs)
    {
        const auto& uri = lv2Parameters.at (name).uri;
        ASSERT_EQ (reopened.reportedValues().count (uri), 1u) << name;
        EXPECT_EQ (reopened.reportedValues().at (uri), plain) << name;
    }
    EXPECT_EQ (reopened.saveState(), saved);
}
}
