// The LV2 plug-in, loaded through lilv as LV2 hosts load it, against the VST3
// module: the same processor stands behind both, so for the same signal and
// knobs they must give the same bits, however an LV2 host gives its values:
// on the ports before activating, only with the first run, or while playing.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "HostedInstance.h"
#include "Lv2Host.h"
#include "core/FactoryPresets.h"

using namespace moduleHost;

namespace
{
constexpr auto pluginUri = "urn:pellworth:gravelhound";
constexpr int blocks = 94; // a second at 48 kHz

// Knobs by ID, at plain values whose normalised form is exact, so that both
// formats hand the processor the same float.
using Knobs = std::vector<std::pair<std::string, float>>;

struct Setting
{
    const char* name;
    Knobs knobs;
    int fromBlock; // 0: given before playing; later: turned while playing
};

const Setting settings[] = {
    { "defaults", {}, 0 },
    { "full fuzz with Glassy Cleans", { { "Fuzz", 11.0f }, { "GlassyCleans", 1.0f } }, 0 },
    { "tone, bass, gate and bias", { { "Tone", 8.25f }, { "Bass", 5.5f }, { "Gate", 2.75f }, { "Bias", 7.5f } }, 0 },
    { "fuzz turned up in the second run", { { "Fuzz", 8.25f } }, 1 },
    { "fuzz turned up while playing", { { "Fuzz", 8.25f } }, 40 },
};

class Lv2Format : public BuiltModule
{
protected:
    void SetUp() override
    {
        BuiltModule::SetUp();
        ASSERT_NE (bundle.plugin(), nullptr) << pluginUri << " is not in " << GRAVELHOUND_BUILT_LV2;
        for (const auto& port : bundle.parameters())
            lv2Parameters[port.symbol] = port;
    }

    // The VST3 controller's parameters, in its order.
    std::vector<Vst::ParameterInfo> vst3Parameters (HostedInstance& instance)
    {
        std::vector<Vst::ParameterInfo> result (instance.controller->getParameterCount());
        for (int32 i = 0; i < (int32) result.size(); ++i)
            instance.controller->getParameterInfo (i, result[(size_t) i]);
        return result;
    }

    // Knobs reach the VST3 while it plays, in the block the setting names, or
    // through its controller before it is switched on, as a host that opens
    // a project sets them.
    enum class Vst3Knobs { whilePlaying, beforeSwitchingOn };

    std::vector<StereoBlock> renderVst3 (const Knobs& knobs, Vst3Knobs when, int fromBlock, double rate,
                                         int length = blocks)
    {
        HostedInstance instance (factory(), hostApplication);
        EXPECT_TRUE (instance.isComplete());
        const auto info = vst3Parameters (instance);
        const auto normalised = [&] (const std::string& symbol, float plain)
        {
            const auto& port = lv2Parameters.at (symbol);
            return (plain - port.minimum) / (port.maximum - port.minimum);
        };

        instance.startProcessing ([&]
        {
            if (when == Vst3Knobs::beforeSwitchingOn)
                for (const auto& [symbol, plain] : knobs)
                    instance.controller->setParamNormalized (vst3Id (info, symbol), normalised (symbol, plain));
        }, rate);

        std::vector<StereoBlock> output;
        for (int block = 0; block < length; ++block)
        {
            ParameterChanges changes;
            if (block == fromBlock && when == Vst3Knobs::whilePlaying)
                for (const auto& [symbol, plain] : knobs)
                    changes.set (vst3Id (info, symbol), normalised (symbol, plain));
            output.push_back (instance.process (pluckedNotes (block), &changes));
        }
        return output;
    }

    // The VST3's ID for a parameter, found by its name.
    Vst::ParamID vst3Id (const std::vector<Vst::ParameterInfo>& info, const std::string& symbol)
    {
        for (const auto& parameter : info)
            if (fromUtf16 (parameter.title) == lv2Parameters.at (symbol).name)
                return parameter.id;
        ADD_FAILURE() << "the VST3 has no " << symbol;
        return 0;
    }

    // The VST3 as an LV2 host would hear it for this setting.
    std::vector<StereoBlock> expectedVst3 (const Setting& setting, double rate, int length = blocks)
    {
        return renderVst3 (setting.knobs, setting.fromBlock == 0 ? Vst3Knobs::beforeSwitchingOn : Vst3Knobs::whilePlaying,
                           setting.fromBlock, rate, length);
    }

    enum class FirstValues { beforeActivating, withTheFirstRun };

    std::vector<StereoBlock> renderLv2 (const Setting& setting, double rate,
                                        FirstValues first = FirstValues::beforeActivating, int length = blocks)
    {
        lv2Host::Instance instance (bundle, rate);
        EXPECT_TRUE (instance.isValid());
        if (first == FirstValues::withTheFirstRun)
            instance.activate();

        std::vector<StereoBlock> output;
        for (int block = 0; block < length; ++block)
        {
            if (block == setting.fromBlock)
                for (const auto& [symbol, plain] : setting.knobs)
                    instance.set (symbol, plain);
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
    std::map<std::string, lv2Host::ControlPort> lv2Parameters;
};

TEST_F (Lv2Format, HasAPortForEachParameterWithTheVst3sNamesOrderRangesAndDefaults)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    const auto vst3 = vst3Parameters (instance);
    const auto ports = bundle.parameters();

    // Every parameter but the VST3 client's own bypass, in the same order.
    ASSERT_EQ (ports.size() + 1, vst3.size());
    for (size_t i = 0; i < ports.size(); ++i)
    {
        const auto& port = ports[i];
        const auto& info = vst3[i];
        SCOPED_TRACE (port.symbol);
        EXPECT_EQ (port.name, fromUtf16 (info.title));

        // The VST3 shows its ranges as text at either end.
        const auto textAt = [&] (Vst::ParamValue normalised)
        {
            Vst::String128 text {};
            instance.controller->getParamStringByValue (info.id, normalised, text);
            return fromUtf16 (text);
        };
        if (info.stepCount == 1)
        {
            EXPECT_TRUE (port.toggled);
            EXPECT_EQ (port.minimum, 0.0f);
            EXPECT_EQ (port.maximum, 1.0f);
        }
        else
        {
            EXPECT_FALSE (port.toggled);
            EXPECT_EQ (port.minimum, std::stof (textAt (0.0))) << textAt (0.0);
            EXPECT_EQ (port.maximum, std::stof (textAt (1.0))) << textAt (1.0);
            // Whole numbers only for the tempo; the VST3 client states no
            // steps for it, so that is checked by name.
            EXPECT_EQ (port.integer, port.symbol == "BPM");
        }
        EXPECT_EQ ((port.defaultValue - port.minimum) / (port.maximum - port.minimum),
                   (float) info.defaultNormalizedValue);
    }

    // The host's own controls: its bypass and its tempo, each by its designation.
    std::map<std::string, std::string> designated;
    for (const auto& port : bundle.controls())
        if (! port.designation.empty())
            designated[port.designation] = port.symbol;
    EXPECT_EQ (designated, (std::map<std::string, std::string> {
                               { "http://lv2plug.in/ns/lv2core#enabled", "enabled" },
                               { "http://lv2plug.in/ns/ext/time#beatsPerMinute", "host_tempo" } }));
}

TEST_F (Lv2Format, RendersTheVst3ModulesBitsAtEachRate)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& setting : settings)
        {
            SCOPED_TRACE (std::string (setting.name) + " at " + std::to_string ((int) rate) + " Hz");
            EXPECT_EQ (firstDifference (renderLv2 (setting, rate), expectedVst3 (setting, rate)), -1);
        }
}

TEST_F (Lv2Format, ValuesGivenOnlyWithTheFirstRunSettleAsIfGivenBeforeActivating)
{
    // Some hosts connect and fill the control ports only for the first run.
    // That run settles the chain once with them, so the first block sounds
    // as the VST3's given the knobs before it is switched on.
    for (const auto* setting : { &settings[1], &settings[2] })
    {
        SCOPED_TRACE (setting->name);
        EXPECT_EQ (firstDifference (renderLv2 (*setting, 48000.0, FirstValues::withTheFirstRun),
                                    expectedVst3 (*setting, 48000.0)), -1);
    }
}

TEST_F (Lv2Format, ARunOfAnyLengthSoundsAsTheSameSignalInShortRuns)
{
    // A host that states no bound on its runs may hand over any length.
    lv2Host::Instance longRuns (bundle, 48000.0), shortRuns (bundle, 48000.0);
    for (auto* instance : { &longRuns, &shortRuns })
        instance->set ("Fuzz", 9.0f);

    lv2Host::Stereo signal;
    for (int block = 0; block < 40; ++block)
        for (size_t c = 0; c < 2; ++c)
        {
            const auto notes = pluckedNotes (block);
            signal[c].insert (signal[c].end(), notes.channels[c].begin(), notes.channels[c].end());
        }

    const auto whole = longRuns.run (signal);
    lv2Host::Stereo pieces;
    for (size_t start = 0; start < signal[0].size(); start += 256)
    {
        lv2Host::Stereo piece;
        for (size_t c = 0; c < 2; ++c)
            piece[c].assign (signal[c].begin() + (long) start, signal[c].begin() + (long) (start + 256));
        const auto out = shortRuns.run (piece);
        for (size_t c = 0; c < 2; ++c)
            pieces[c].insert (pieces[c].end(), out[c].begin(), out[c].end());
    }
    EXPECT_TRUE (whole == pieces);
}

TEST_F (Lv2Format, TheHostsBypassPassesTheInputAsItIs)
{
    lv2Host::Instance instance (bundle, 48000.0);
    instance.set ("Fuzz", 11.0f);
    instance.set ("enabled", 0.0f);
    const auto input = pluckedNotes (3).channels;
    EXPECT_TRUE (instance.run (input) == input);

    instance.set ("enabled", 1.0f);
    EXPECT_FALSE (instance.run (input) == input);
}

TEST_F (Lv2Format, PlaysAlikeWhicheverOutputBuffersTheHostGivesItsInputs)
{
    // LV2 lets a host connect any input to any output's buffer. Each wiring
    // must play what separate buffers play, bypassed or not. A sine on the
    // left and silence on the right show a channel leaking into the other.
    enum Buffer { own, output0, output1 };
    const struct { const char* name; Buffer input0, input1; } wirings[] = {
        { "in place",                          output0, output1 },
        { "crossed",                           output1, output0 },
        { "left input on the right output",    output1, own },
        { "right input on the left output",    own,     output0 },
        { "both inputs on the left output",    output0, output0 },
        { "both inputs on the right output",   output1, output1 },
    };

    constexpr uint32_t samples = 4800;
    lv2Host::Stereo input { std::vector<float> (samples), std::vector<float> (samples) };
    for (uint32_t n = 0; n < samples; ++n)
        input[0][n] = 0.5f * std::sin (2.0f * 3.14159265f * 220.0f * (float) n / 48000.0f);

    for (const float enabled : { 1.0f, 0.0f })
    {
        for (const auto& wiring : wirings)
        {
            // Both inputs on one buffer carry one signal.
            auto signal = input;
            if (wiring.input0 == wiring.input1 && wiring.input0 != own)
                signal[1] = signal[0];

            const auto play = [&] (Buffer in0, Buffer in1)
            {
                lv2Host::Instance instance (bundle, 48000.0);
                instance.set ("Fuzz", 8.25f);
                instance.set ("enabled", enabled);
                instance.activate();

                lv2Host::Stereo inputs = signal, outputs { std::vector<float> (samples, 9.0f), std::vector<float> (samples, 9.0f) };
                const float* in[2];
                for (size_t c = 0; c < 2; ++c)
                {
                    const auto where = c == 0 ? in0 : in1;
                    if (where == own)
                        in[c] = inputs[c].data();
                    else
                    {
                        auto& shared = outputs[where == output0 ? 0 : 1];
                        shared = signal[c];
                        in[c] = shared.data();
                    }
                }
                float* out[] = { outputs[0].data(), outputs[1].data() };
                instance.prepareRun (in, out);
                instance.runPrepared (samples);
                return outputs;
            };

            const auto separate = play (own, own);
            const auto shared = play (wiring.input0, wiring.input1);
            EXPECT_TRUE (shared == separate) << wiring.name << (enabled > 0.5f ? "" : ", bypassed");
        }
    }
}

TEST_F (Lv2Format, BpmAutoModeFollowsTheHostsTempoPortAndTheBpmKnobWithoutIt)
{
    // 375 runs of 512 samples at 48 kHz: exactly ten beats at 150 BPM and
    // four at 60, wherever the count stood when they began.
    const struct { const char* name; float autoMode, hostTempo; int beats; } cases[] {
        { "the host's tempo", 1.0f, 150.0f, 10 },
        { "a host that gives no tempo", 1.0f, 0.0f, 4 },
        { "BPM Auto Mode off", 0.0f, 150.0f, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        lv2Host::Instance instance (bundle, 48000.0);
        instance.set ("BPM", 60.0f);
        instance.set ("BPM_Host", c.autoMode);
        instance.set ("host_tempo", c.hostTempo);
        const auto silence = StereoBlock (blockSize).channels;
        instance.run (silence);
        const auto before = instance.get ("beats");
        for (int run = 0; run < 375; ++run)
            instance.run (silence);
        EXPECT_EQ (instance.get ("beats") - before, (float) c.beats);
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

TEST_F (Lv2Format, EachFactoryPresetAppliedThroughLilvPlaysAsTheVst3GivenItsValues)
{
    std::map<std::string, std::string> presetUris;
    for (const auto& preset : bundle.presets())
        presetUris[preset.label] = preset.uri;
    ASSERT_EQ (presetUris.size(), factory::presets.size());

    lv2Host::UridMap urids;
    for (const auto& preset : factory::presets)
    {
        const std::string name (preset.name);
        SCOPED_TRACE (name);
        ASSERT_EQ (presetUris.count (name), 1u);

        // A host applies a preset to the ports, before playing or between runs.
        lv2Host::Instance instance (bundle, 48000.0);
        ASSERT_TRUE (instance.applyPreset (presetUris.at (name), urids));
        Knobs knobs;
        for (const auto& setting : preset.settings)
        {
            const std::string id (setting.parameterId);
            EXPECT_EQ (instance.get (id), setting.value) << id;
            knobs.emplace_back (id, setting.value);
        }

        std::vector<StereoBlock> played;
        for (int block = 0; block < blocks; ++block)
        {
            StereoBlock result (blockSize);
            result.channels = instance.run (pluckedNotes (block).channels);
            played.push_back (result);
        }
        EXPECT_EQ (firstDifference (played, renderVst3 (knobs, Vst3Knobs::beforeSwitchingOn, 0, 48000.0)), -1);
    }
}
}
