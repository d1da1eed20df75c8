// The CLAP plug-in as a CLAP host meets it, held to the VST3 module from the
// same sources: the same parameters, the same sound to the bit, the same
// state, whatever the rate and the block size.

#include <fstream>
#include <iterator>

#include "CanaryState.h"
#include "NestedState.h"
#include "ClapHost.h"

using namespace clapHost;
using namespace moduleHost;

namespace
{
    // One set of ids serves both formats: the parameter test checks that each of the ten carries
    // the same id in the CLAP and in the VST3 module, and the render tests then address either
    // plug-in with the same constant.
    constexpr clap_id fuzzId = 2201711, bpmModeId = 809547778, bpmId = 65983, bpmHostId = 1489133640,
                      toneId = 2612626, bassId = 2063103, gateId = 2212075, biasId = 2070233,
                      glassyId = 1086401095, bypassId = 0x62797073;

    // GoogleTest builds a fresh fixture for each test, so both plug-in files are opened anew every
    // time. Instances made in a test body are destroyed before these members, which they need: the
    // library they came from and the host they talk to must outlive them.
    class BuiltClap : public ::testing::Test
    {
    protected:
        // A failed ASSERT here keeps the test body from running, so the bodies can use the
        // library's entry and factory without asking again whether the files opened.
        void SetUp() override
        {
            ASSERT_TRUE (library.isOpen()) << library.error();
            ASSERT_TRUE (vst3.isOpen()) << vst3.error();
        }

        // The pointer is dereferenced unchecked, so call this only from a test body, once SetUp
        // has found the module open.
        IPluginFactory& vst3Factory()   { return *vst3.getFactory(); }

        ClapLibrary library { clapUnderTest() };
        TestHost host;
        VST3Module vst3 { bundleUnderTest() };
        ConformanceHostApplication hostApplication;
    };

    // A parameter's plain value for its 0 to 1 value: every range is linear.
    double plainValue (Instance& instance, clap_id id, double normalised)
    {
        // The range is looked up by id in the plug-in's own parameter list, not in a table here.
        // Fuzz runs from 0 to 11, so 0.25 gives 0 + 0.25 * 11 = 2.75; Bias runs from 0 to 10, so
        // the same 0.25 gives 2.5.
        for (std::uint32_t i = 0; i < instance.params->count (instance.plugin); ++i)
        {
            clap_param_info_t info {};
            instance.params->get_info (instance.plugin, i, &info);
            if (info.id == id)
                return info.min_value + normalised * (info.max_value - info.min_value);
        }
        // ASSERT cannot be used in a function that returns a value, so an unknown id marks the
        // test as failed and the caller goes on with 0.0.
        ADD_FAILURE() << "no parameter " << id;
        return 0.0;
    }

    std::vector<double> allValues (Instance& instance)
    {
        std::vector<double> values;
        // The order is fixed, so two results can be compared entry by entry. The bypass is among
        // them, which lets the tests of refused and damaged states notice when it alone has moved.
        for (const auto id : { fuzzId, bpmModeId, bpmId, bpmHostId, toneId, bassId, gateId, biasId, glassyId, bypassId })
            values.push_back (instance.value (id));
        return values;
    }

    std::vector<char> seedState (const std::string& name)
    {
        // Opened as binary and read through stream buffer iterators, so no byte is translated or
        // skipped as white space. The check comes before any reading: an empty seed file passes it
        // and gives an empty vector, while a missing one fails the test and gives an empty vector
        // too.
        std::ifstream file (std::string (GRAVELHOUND_STATE_SEEDS) + "/" + name, std::ios::binary);
        EXPECT_TRUE (file.good()) << name;
        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }

    // The processor's blob inside the VST3 module's stored chunk: after the
    // 176 bytes of the VST2-compatible headers, the framework's XML wrapper
    // (its magic, the text's length, the text and a terminating zero), before
    // the client's own private data.
    std::vector<char> blobInsideChunk (const std::vector<char>& chunk)
    {
        // The length is stored lowest byte first at 180 to 183, after the four bytes of the magic,
        // so the loop starts at the highest: 2C 01 00 00 reads as 300. The cast to an unsigned
        // byte matters, as a char of 0x80 or more may be negative and would set the higher bits.
        std::uint32_t textSize = 0;
        for (size_t i = 4; i-- > 0;)
            textSize = (textSize << 8) | (std::uint8_t) chunk.at (180 + i);
        // The blob ends 9 bytes plus the text after it starts: 4 of magic, 4 of length and the
        // terminating zero. A text of 300 bytes makes a blob of 309, from 176 up to but not
        // including 485.
        return { chunk.begin() + 176, chunk.begin() + 185 + (long) textSize };
    }

    // What the CLAP saves: the processor's blob, then the bypass as the tag
    // "byps" and one byte.
    std::vector<char> withBypass (std::vector<char> blob, bool bypassed)
    {
        // The blob comes in by value, so the caller's copy keeps its length. The flag is the very
        // last byte, which is why a test can read the saved bypass with back().
        blob.insert (blob.end(), { 'b', 'y', 'p', 's', (char) (bypassed ? 1 : 0) });
        return blob;
    }

    std::vector<char> processorBlobOf (const std::vector<char>& saved)
    {
        // Takes the last five bytes off, whichever way the flag stands. The tag is compared
        // without the flag: the range ends one byte before the end. Use it on what the CLAP saved
        // or withBypass made, not on a bare processor blob, which has no such tail.
        EXPECT_GE (saved.size(), 5u);
        EXPECT_EQ (std::string (saved.end() - 5, saved.end() - 1), "byps");
        return { saved.begin(), saved.end() - 5 };
    }

    // The same chunk with another blob in its place, its two sizes mended.
    std::vector<char> chunkAround (const std::vector<char>& chunk, const std::vector<char>& blob)
    {
        // The old blob is measured so that whatever follows it, the client's private data, can be
        // carried over unchanged behind the new one. The new blob may be of another length, and it
        // may be damaged, since nothing here reads it.
        const auto old = blobInsideChunk (chunk);
        std::vector<char> result (chunk.begin(), chunk.begin() + 176);
        result.insert (result.end(), blob.begin(), blob.end());
        result.insert (result.end(), chunk.begin() + 176 + (long) old.size(), chunk.end());

        // These header fields store the highest byte first, the opposite of the text length inside
        // the blob: 300 is written as 00 00 01 2C.
        const auto writeBigEndian = [&] (size_t offset, std::uint32_t value)
        {
            for (size_t i = 0; i < 4; ++i)
                result[offset + i] = (char) ((value >> (8 * (3 - i))) & 0xff);
        };
        // Despite its name this counts everything after the 176 header bytes, the private data
        // included. The field at 20 counts all that follows itself, from byte 24 on, hence the 152
        // more. A result of 476 bytes gets 300 at 172 and 452 at 20. Both must be written after
        // the parts are joined, when the final size is known.
        const auto blobSize = (std::uint32_t) (result.size() - 176);
        writeBigEndian (20, 152 + blobSize);
        writeBigEndian (172, blobSize);
        return result;
    }
}

TEST_F (BuiltClap, OffersOnePluginNamedAsTheOtherFormats)
{
    EXPECT_TRUE (clap_version_is_compatible (library.entry->clap_version));
    EXPECT_EQ (library.entry->get_factory ("clap.no-such-factory"), nullptr);
    ASSERT_EQ (library.factory->get_plugin_count (library.factory), 1u);

    const auto* descriptor = library.factory->get_plugin_descriptor (library.factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, "pellworth.gravelhound");
    EXPECT_STREQ (descriptor->name, "Gravelhound");
    EXPECT_STREQ (descriptor->vendor, "Pellworth");
    EXPECT_STREQ (descriptor->version, "1.0.0");

    std::vector<std::string> features;
    // The feature list has no count: it ends at a null pointer. The comparison below is of order
    // as well as content.
    for (auto** feature = descriptor->features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "distortion", "stereo" }));

    // An id the factory does not offer must give null, not the one plug-in it has.
    EXPECT_EQ (library.factory->create_plugin (library.factory, host.get(), "pellworth.other"), nullptr);

    Instance instance (library, host);
    ASSERT_TRUE (instance.isComplete());
    // The bypass test leans on this zero: it compares output with input sample by sample, with no
    // shift.
    EXPECT_EQ (instance.latency->get (instance.plugin), 0u);

    for (const bool input : { true, false })
    {
        ASSERT_EQ (instance.ports->count (instance.plugin, input), 1u);
        clap_audio_port_info_t port {};
        ASSERT_TRUE (instance.ports->get (instance.plugin, 0, input, &port));
        EXPECT_EQ (port.channel_count, 2u);
        EXPECT_STREQ (port.port_type, CLAP_PORT_STEREO);
        EXPECT_NE (port.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
        EXPECT_EQ (port.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0u);
    }
}

TEST_F (BuiltClap, ParametersAreTheVst3ModulesInTheirOwnUnits)
{
    // The table's order is part of the test: row i is held against parameter i of both plug-ins,
    // so a parameter added or moved must be added or moved here at the same place.
    struct Expected { clap_id id; const char* name; double min, max, defaultValue; bool stepped; };
    const Expected expected[] {
        { fuzzId, "Fuzz", 0, 11, 0.0, false },           { bpmModeId, "BPM Mode", 0, 1, 0, true },
        { bpmId, "BPM", 0, 500, 120, true },             { bpmHostId, "BPM Auto Mode", 0, 1, 0, true },
        { toneId, "Tone", 0, 11, 4.46, false },          { bassId, "Bass", 0, 11, 0.0, false },
        { gateId, "Gate", 0, 11, 0.0, false },           { biasId, "Bias", 0, 10, 2.6, false },
        { glassyId, "Glassy Cleans", 0, 1, 0, true },    { bypassId, "Bypass", 0, 1, 0, true },
    };

    Instance instance (library, host);
    ASSERT_TRUE (instance.isComplete());
    HostedInstance module (vst3Factory(), hostApplication);
    ASSERT_TRUE (module.isComplete());

    ASSERT_EQ (instance.params->count (instance.plugin), std::size (expected));
    ASSERT_EQ ((size_t) module.controller->getParameterCount(), std::size (expected));

    for (std::uint32_t i = 0; i < std::size (expected); ++i)
    {
        const auto& e = expected[i];
        clap_param_info_t info {};
        ASSERT_TRUE (instance.params->get_info (instance.plugin, i, &info));
        Vst::ParameterInfo moduleInfo {};
        ASSERT_EQ (module.controller->getParameterInfo ((int32) i, moduleInfo), kResultOk);
        SCOPED_TRACE (e.name);

        EXPECT_EQ (info.id, e.id);
        EXPECT_EQ (info.id, moduleInfo.id);
        EXPECT_STREQ (info.name, e.name);
        EXPECT_EQ (fromUtf16 (moduleInfo.title), e.name);
        EXPECT_EQ (info.min_value, e.min);
        EXPECT_EQ (info.max_value, e.max);
        EXPECT_NEAR (info.default_value, e.defaultValue, 1e-6);
        // The module gives its default on the 0 to 1 scale, so it is stretched to the plain range
        // before comparing. Bias, at 2.6 in a range of 10, comes from about 0.26. The small
        // tolerance allows for rounding on the way.
        EXPECT_NEAR (info.default_value, e.min + moduleInfo.defaultNormalizedValue * (e.max - e.min), 1e-5);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.stepped);
        // The VST3 client steps switches only; whole numbers are stepped here too.
        if (moduleInfo.stepCount > 0)
            EXPECT_NE (info.flags & CLAP_PARAM_IS_STEPPED, 0u);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, e.id == bypassId);
        // A fresh instance must report its default exactly, with no tolerance, before any value
        // has been set.
        EXPECT_EQ (instance.value (e.id), info.default_value);

        // Texts both ways, as the module gives them for the same values.
        for (const auto normalised : { 0.0, 0.25, 0.5, 1.0 })
        {
            // The same point is put to the CLAP in plain units and to the module as 0 to 1: for
            // BPM, 0.25 is 125 in the one and 0.25 in the other. Switches are asked at 0.25 and
            // 0.5 too, so both formats must word values between the steps alike.
            const auto plain = e.min + normalised * (e.max - e.min);
            char text[CLAP_NAME_SIZE] {};
            ASSERT_TRUE (instance.params->value_to_text (instance.plugin, e.id, plain, text, sizeof text));
            Vst::String128 moduleText {};
            ASSERT_EQ (module.controller->getParamStringByValue (e.id, normalised, moduleText), kResultOk);
            EXPECT_EQ (text, fromUtf16 (moduleText)) << plain;

            // Starting at -1, below every range in the table, keeps a call that reports success
            // without writing a result from passing for a real value.
            double back = -1.0;
            ASSERT_TRUE (instance.params->text_to_value (instance.plugin, e.id, text, &back));
            Vst::ParamValue moduleBack = -1.0;
            ASSERT_EQ (module.controller->getParamValueByString (e.id, moduleText, moduleBack), kResultOk);
            // The value read back is held to what the module reads from the same text, not to the
            // value the text was made from, because a text may carry fewer digits than the number
            // did.
            EXPECT_NEAR (back, e.min + moduleBack * (e.max - e.min), 1e-5) << text;
        }
    }

    char text[CLAP_NAME_SIZE] {};
    // An unknown id must be refused by each query. Index 10 is the first past the ten parameters,
    // and its null info pointer means the refusal has to come before anything is written.
    EXPECT_FALSE (instance.params->value_to_text (instance.plugin, 12345, 0.0, text, sizeof text));
    double value = 0.0;
    EXPECT_FALSE (instance.params->get_value (instance.plugin, 12345, &value));
    EXPECT_FALSE (instance.params->get_info (instance.plugin, 10, nullptr));
}

namespace
{
    // Values set before the plug-in is switched on, and knobs turned while it
    // plays, as 0 to 1 values both formats are given exactly.
    struct Turn { int block; clap_id id; double normalised; std::uint32_t offset; };
    // The values in before are given while the plug-in is off; each entry in turns belongs to one
    // numbered block and lands at its offset in samples within it.
    struct Setting
    {
        const char* name;
        std::vector<std::pair<clap_id, double>> before;
        std::vector<Turn> turns;
    };

    // The first entry must stay the plain defaults: the sound test uses its render as the one the
    // others must differ from. The fractions are quarters, which binary floating point holds
    // exactly, and so are their plain values, such as 0.75 * 11 = 8.25, so neither format starts
    // from a rounded number.
    const Setting settings[] {
        { "defaults", {}, {} },
        { "Fuzz 11 with Glassy Cleans and Tone 2.75", { { fuzzId, 1.0 }, { glassyId, 1.0 }, { toneId, 0.25 } }, {} },
        { "Fuzz 5.5, Bass 8.25, Gate 2.75, Bias 5, BPM Mode at 250",
          { { fuzzId, 0.5 }, { bassId, 0.75 }, { gateId, 0.25 }, { biasId, 0.5 }, { bpmModeId, 1.0 }, { bpmId, 0.5 } }, {} },
        { "knobs turned while playing, within blocks", {},
          { { 20, fuzzId, 0.75, 300 }, { 20, glassyId, 1.0, 100 }, { 40, fuzzId, 0.25, 511 }, { 40, biasId, 0.75, 0 },
            { 60, bypassId, 1.0, 17 }, { 70, bypassId, 0.0, 200 } } },
    };

    std::vector<StereoBlock> signalOf (int blocks)
    {
        std::vector<StereoBlock> signal;
        for (int block = 0; block < blocks; ++block)
            signal.push_back (pluckedNotes (block));
        return signal;
    }

    // The module is told which block a turn falls in but not its offset, while playClap sends the
    // offset as well. The renders can therefore match to the bit only if a value's place within
    // the block does not change the sound.
    std::vector<float> playVst3 (HostedInstance& module, const Setting& setting, double rate, const std::vector<StereoBlock>& signal)
    {
        module.startProcessing ([&]
        {
            for (const auto& [id, value] : setting.before)
                module.controller->setParamNormalized (id, value);
        }, rate);

        std::vector<StereoBlock> output;
        for (int block = 0; block < (int) signal.size(); ++block)
        {
            ParameterChanges changes;
            for (const auto& turn : setting.turns)
                if (turn.block == block)
                    changes.set (turn.id, turn.normalised);
            output.push_back (module.process (signal[(size_t) block], &changes));
        }
        return flattened (output);
    }

    std::vector<float> playClap (Instance& instance, const Setting& setting, double rate, const std::vector<StereoBlock>& signal)
    {
        // The flush comes before activation, so these values are in place when the plug-in starts
        // and nothing has to move towards them in the first block.
        std::vector<ParameterEvent> before;
        for (const auto& [id, value] : setting.before)
            before.push_back ({ id, plainValue (instance, id, value) });
        instance.flush (before);
        EXPECT_TRUE (instance.activate (rate, 4096));

        std::vector<StereoBlock> output;
        for (int block = 0; block < (int) signal.size(); ++block)
        {
            std::vector<ParameterEvent> events;
            for (const auto& turn : setting.turns)
                if (turn.block == block)
                    events.push_back ({ turn.id, plainValue (instance, turn.id, turn.normalised), turn.offset });
            // CLAP requires the events of a block in order of time, and the settings do not list
            // them so: in block 20 Fuzz at 300 stands before Glassy Cleans at 100. No two turns of
            // one block share an offset, so it does not matter that the sort may swap equals.
            std::sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.time < b.time; });
            output.push_back (instance.process (signal[(size_t) block], events));
        }
        return flattened (output);
    }
}

TEST_F (BuiltClap, SoundsAsTheVst3ModuleToTheBit)
{
    std::vector<std::vector<float>> renders;
    for (const auto rate : { 44100.0, 48000.0 })
    {
        // About two seconds at either rate, cut down to whole blocks, so the higher rate gets more
        // of them.
        const auto signal = signalOf ((int) (2.0 * rate / blockSize));
        for (const auto& setting : settings)
        {
            // Both plug-ins are made anew for each setting, so no filter state or knob position is
            // left over from the one before.
            SCOPED_TRACE (std::string (setting.name) + " at " + std::to_string ((int) rate));
            HostedInstance module (vst3Factory(), hostApplication);
            ASSERT_TRUE (module.isComplete());
            Instance instance (library, host);
            ASSERT_TRUE (instance.isComplete());

            const auto expected = playVst3 (module, setting, rate, signal);
            const auto played = playClap (instance, setting, rate, signal);
            // The lengths are settled first, so that a missing or extra block is reported as such
            // and not as a difference in sound.
            ASSERT_EQ (played.size(), expected.size());
            EXPECT_TRUE (played == expected);
            renders.push_back (played);
        }
    }

    // Each setting sounds different, so agreeing means something.
    for (size_t i = 1; i < std::size (settings); ++i)
        EXPECT_FALSE (renders[i] == renders[0]) << settings[i].name;
}

TEST_F (BuiltClap, SoundsTheSameWhateverTheHostsBlockSize)
{
    const auto signal = signalOf (188);
    std::vector<std::vector<float>> renders;
    // One frame at a time is the reference the others are held to. 1000 neither divides 512 nor is
    // a multiple of it, so its block edges fall at other places in the signal than those of the
    // rest; 4096 is the most that activate allows below.
    for (const std::uint32_t frames : { 1u, 512u, 4096u, 1000u })
    {
        Instance instance (library, host);
        ASSERT_TRUE (instance.isComplete());
        instance.flush ({ { fuzzId, 8.25 }, { glassyId, 1.0 }, { biasId, 7.5 } });
        ASSERT_TRUE (instance.activate (48000.0, 4096));
        renders.push_back (playInBlocks (instance, signal, frames));
    }

    for (size_t i = 1; i < renders.size(); ++i)
        EXPECT_TRUE (renders[i] == renders[0]) << i;
}

TEST_F (BuiltClap, KeepsTheProcessorsOwnBlobAsTheVst3ModuleAndTheRendererDo)
{
    const auto signal = signalOf (94);

    // Saved from one instance, loaded into a fresh one: the same sound and
    // the same bytes saved again.
    Instance first (library, host);
    ASSERT_TRUE (first.isComplete());
    first.flush ({ { fuzzId, 5.5 }, { toneId, 8.25 }, { glassyId, 1.0 }, { bpmId, 250.0 } });
    const auto saved = first.save();
    ASSERT_GT (saved.size(), 8u);
    // The blob starts with the framework's magic and not with a header of the CLAP's own, which is
    // what lets it travel between the formats.
    EXPECT_EQ (std::string (saved.begin(), saved.begin() + 4), "VC2!");
    EXPECT_EQ (saved, withBypass (processorBlobOf (saved), false));

    Instance second (library, host);
    ASSERT_TRUE (second.isComplete());
    // Loading changes values behind the host's back, so the plug-in must ask it to read them
    // again. The count is taken first because the host object is shared with the instance made
    // earlier.
    const auto rescansBefore = host.valueRescans.load();
    ASSERT_TRUE (second.load (saved));
    EXPECT_GT (host.valueRescans.load(), rescansBefore);
    EXPECT_EQ (allValues (second), allValues (first));
    EXPECT_EQ (second.save(), saved);

    ASSERT_TRUE (first.activate (48000.0, 512));
    ASSERT_TRUE (second.activate (48000.0, 512));
    EXPECT_TRUE (playInBlocks (first, signal, 512) == playInBlocks (second, signal, 512));

    // A value the host set while playing is in what it saves next.
    first.process (StereoBlock (512), { { gateId, 2.75, 0 } });
    // Saved while the instance is still active, so a value that arrived through the audio call has
    // to reach the state without a deactivation in between.
    const auto afterPlaying = first.save();
    Instance third (library, host);
    ASSERT_TRUE (third.load (afterPlaying));
    EXPECT_EQ (third.value (gateId), 2.75);

    // The VST3 module's blob in the CLAP, and the CLAP's in the VST3 module.
    HostedInstance module (vst3Factory(), hostApplication);
    ASSERT_TRUE (module.isComplete());
    // A quarter of the Bias range of 0 to 10 is the 2.5 expected from the CLAP further down.
    module.controller->setParamNormalized (biasId, 0.25);
    module.controller->setParamNormalized (bpmHostId, 1.0);
    const auto moduleChunk = module.saveState();
    const auto moduleBlob = blobInsideChunk (moduleChunk);

    Instance fromModule (library, host);
    ASSERT_TRUE (fromModule.load (moduleBlob));
    EXPECT_EQ (fromModule.value (biasId), 2.5);
    EXPECT_EQ (fromModule.value (bpmHostId), 1.0);
    // The module's blob has no bypass trailer; the CLAP takes it all the same and adds its own
    // when it saves, with the bypass off, as this fresh instance had it.
    EXPECT_EQ (fromModule.save(), withBypass (moduleBlob, false));

    HostedInstance toModule (vst3Factory(), hostApplication);
    ASSERT_TRUE (toModule.isComplete());
    // The VST3 module wants its whole chunk, so the CLAP's blob, without its trailer, goes into
    // one the module itself saved. Fuzz at 5.5 of 11 must then read 0.5.
    toModule.restoreState (chunkAround (moduleChunk, processorBlobOf (saved)));
    EXPECT_EQ (blobInsideChunk (toModule.saveState()), processorBlobOf (saved));
    EXPECT_EQ (toModule.controller->getParamNormalized (fuzzId), 0.5);
}

TEST_F (BuiltClap, AStateLoadedIntoAnActiveInstanceStartsSettled)
{
    // A project opened into an activated instance sounds, over silence and
    // from its first sample, as one given the values before activating.
    const std::vector<ParameterEvent> values { { fuzzId, 11.0 }, { glassyId, 1.0 }, { toneId, 8.25 },
                                               { bassId, 5.5 }, { biasId, 7.5 } };
    Instance source (library, host);
    ASSERT_TRUE (source.isComplete());
    source.flush (values);
    const auto saved = source.save();

    // The two differ only in order: control gets its values and is then activated, opened is
    // activated at its defaults and then loads them. If the load let values glide from the
    // defaults, the outputs could part.
    Instance control (library, host), opened (library, host);
    control.flush (values);
    ASSERT_TRUE (control.activate (48000.0, 512));
    ASSERT_TRUE (opened.activate (48000.0, 512));
    ASSERT_TRUE (opened.load (saved));

    // 282 blocks of 512 are 144,384 samples, about three seconds at 48,000, so a slow drift would
    // show as well as a wrong start. With no input, a difference can come only from what the
    // instances hold inside.
    const std::vector<StereoBlock> silence (282, StereoBlock (512));
    EXPECT_TRUE (playInBlocks (opened, silence, 512) == playInBlocks (control, silence, 512));
}

TEST_F (BuiltClap, KeepsItsBypassForAHostThatKeepsNoValues)
{
    // A project saved bypassed reopens bypassed: silence in, the input out.
    Instance first (library, host);
    ASSERT_TRUE (first.isComplete());
    first.flush ({ { fuzzId, 9.0 }, { bypassId, 1.0 } });
    const auto saved = first.save();
    EXPECT_EQ (saved.back(), 1);

    Instance reopened (library, host);
    ASSERT_TRUE (reopened.load (saved));
    EXPECT_EQ (reopened.value (bypassId), 1.0);
    EXPECT_EQ (reopened.value (fuzzId), 9.0);
    EXPECT_EQ (reopened.save(), saved);
    ASSERT_TRUE (reopened.activate (48000.0, 512));
    const auto signal = signalOf (12);
    // Equal to the bit although Fuzz stands at 9: bypassed, the plug-in passes its input on with
    // no delay and no rounding.
    EXPECT_TRUE (playInBlocks (reopened, signal, 512) == flattened (signal));

    // A bare processor blob, as saved before the bypass was kept, leaves the
    // bypass as the host has it.
    ASSERT_TRUE (reopened.load (processorBlobOf (withBypass (processorBlobOf (saved), false))));
    // Still on from the project loaded above: a state without the trailer does not switch the
    // bypass back to its default.
    EXPECT_EQ (reopened.value (bypassId), 1.0);

    Instance unbypassed (library, host);
    ASSERT_TRUE (unbypassed.load (withBypass (processorBlobOf (saved), false)));
    EXPECT_EQ (unbypassed.value (bypassId), 0.0);
}

TEST_F (BuiltClap, DamagedStatesDoWhatTheyDoInTheVst3ModuleAndSpoilNoOtherInstance)
{
    // Only the wrapping of this chunk is used, its headers and private data, so that any blob can
    // be handed to the module in a form it accepts.
    const auto reference = [&]
    {
        HostedInstance module (vst3Factory(), hostApplication);
        return module.saveState();
    }();

    // Unreadable text changes nothing; what the framework can read of the
    // rest counts as it counts in the VST3 module.
    struct Case { const char* name; bool changesNothing; };
    for (const auto& c : { Case { "poison-first.state", true }, Case { "poison-self.state", true },
                           Case { "not-utf8.state", true }, Case { "length-beyond-the-data.state", true },
                           Case { "empty.state", true }, Case { "poison-second.state", false } })
    {
        SCOPED_TRACE (c.name);
        const auto damaged = seedState (c.name);

        Instance instance (library, host);
        ASSERT_TRUE (instance.isComplete());
        instance.flush ({ { fuzzId, 8.25 }, { toneId, 2.75 }, { glassyId, 1.0 } });
        // Taken after the flush moved three knobs off their defaults, so a load that fell back to
        // the defaults would be seen as a change.
        const auto values = allValues (instance);
        const auto before = instance.save();

        // The result is left unread here because this test is about effects: what counts is the
        // values afterwards, whether or not the load calls itself a success.
        instance.load (damaged);
        if (c.changesNothing)
        {
            EXPECT_EQ (allValues (instance), values);
            EXPECT_EQ (instance.save(), before);
        }

        HostedInstance module (vst3Factory(), hostApplication);
        ASSERT_TRUE (module.isComplete());
        // The module first gets the state the CLAP had before the damage. Otherwise it would start
        // from its defaults, and a blob that changes nothing would leave the two apart.
        module.restoreState (chunkAround (reference, before));
        module.restoreState (chunkAround (reference, damaged));
        EXPECT_EQ (blobInsideChunk (module.saveState()), processorBlobOf (instance.save()));
    }

    // What a damaged project leaves in the framework the process shares, the
    // canary would show in what a later instance saves.
    const auto canaryBlob = canary::stateBlob();
    // All three live at once, and the damaged states are loaded before the canary's, so anything
    // they left behind in the shared framework is there when the canary is read.
    Instance first (library, host), second (library, host), canary (library, host);
    first.load (seedState ("poison-first.state"));
    second.load (seedState ("poison-second.state"));
    ASSERT_TRUE (canary.load ({ canaryBlob.begin(), canaryBlob.end() }));
    EXPECT_EQ (canary.value (toneId), 9.0);

    // What they save must be readable again by a fresh instance and give the same bytes, which a
    // text spoiled on its way out would not.
    for (auto* instance : { &second, &canary })
    {
        const auto saved = instance->save();
        Instance reread (library, host);
        ASSERT_TRUE (reread.load (saved));
        EXPECT_EQ (allValues (reread), allValues (*instance));
        EXPECT_EQ (reread.save(), saved);
    }
}

TEST_F (BuiltClap, AStateItRefusesChangesNothingAndDoesNotCountAsLoaded)
{
    const auto wrapped = [] (const std::string& text)
    {
        const auto blob = canary::wrappedAsState (text);
        return std::vector<char> (blob.begin(), blob.end());
    };

    // Each behind a trailer that switches the bypass on.
    struct Case { const char* name; std::vector<char> blob; };
    const Case cases[] {
        { "59 bytes that are no state", std::vector<char> (59, 'x') },
        { "a state whose XML is damaged", wrapped (R"(<PARAMETERS><PARAM id="Fuzz" value="3.0"></PARAMETERS>)") },
        { "a state nested 30,000 deep", wrapped (nestedState::text (30000)) },
        { "a state that is not UTF-8", seedState ("not-utf8.state") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Instance instance (library, host);
        ASSERT_TRUE (instance.isComplete());
        instance.flush ({ { fuzzId, 8.25 }, { glassyId, 1.0 } });
        const auto values = allValues (instance);
        const auto before = instance.save();

        // The trailer itself is well formed and asks for the bypass, so a plug-in that applied it
        // before judging the blob would fail on the bypass below.
        EXPECT_FALSE (instance.load (withBypass (c.blob, true)));
        EXPECT_EQ (allValues (instance), values);
        EXPECT_EQ (instance.value (bypassId), 0.0);
        EXPECT_EQ (instance.save(), before);
    }

    // What the framework's reader still makes out of a state whose length
    // runs past its end counts as loaded, the bypass with it.
    auto longer = wrapped (R"(<PARAMETERS><PARAM id="Fuzz" value="3.0"/></PARAMETERS>)");
    // Byte 5 is the second lowest of the length, which follows the four bytes of magic. Setting it
    // to 0x10 makes the stated length at least 4096, for a text of 55 characters.
    longer[5] = 0x10;
    Instance lenient (library, host);
    EXPECT_TRUE (lenient.load (withBypass (longer, true)));
    EXPECT_EQ (lenient.value (fuzzId), 3.0);
    EXPECT_EQ (lenient.value (bypassId), 1.0);
}

TEST_F (BuiltClap, SwitchesOnAtAnyRateAndTakesValuesWhileOff)
{
    Instance instance (library, host);
    ASSERT_TRUE (instance.isComplete());

    // While off, a flush sets values at once, and nothing is sent back.
    instance.flush ({ { fuzzId, 3.0 }, { bpmId, 99.0 }, { glassyId, 1.0 }, { 12345, 1.0 } });
    EXPECT_EQ (instance.value (fuzzId), 3.0);
    EXPECT_EQ (instance.value (bpmId), 99.0);
    EXPECT_EQ (instance.value (glassyId), 1.0);
    // Changes that came from the host must not be echoed to it. The id 12345, which no parameter
    // has, is passed over without harm to the three beside it.
    EXPECT_TRUE (instance.sent.empty());

    // Out-of-range values are held to the range, steps to their steps.
    instance.flush ({ { toneId, 40.0 }, { biasId, -3.0 }, { bpmId, 120.4 } });
    EXPECT_EQ (instance.value (toneId), 11.0);
    EXPECT_EQ (instance.value (biasId), 0.0);
    EXPECT_EQ (instance.value (bpmId), 120.0);

    const auto signal = signalOf (20);
    std::vector<float> first;
    // 48,000 stands in the list twice, with other rates between, so the last pass can be compared
    // with the second. The knobs keep the values set above throughout, since nothing sets them
    // again.
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        ASSERT_TRUE (instance.activate (rate, 512));
        const auto played = playInBlocks (instance, signal, 512);
        // The bound is loose on purpose of range: it catches a filter that runs away or yields
        // something that is not a number, at rates where there is no reference to compare with.
        EXPECT_TRUE (std::all_of (played.begin(), played.end(), [] (float s) { return std::isfinite (s) && std::abs (s) < 2.0f; }));

        // Switched on again at a rate it had, it starts again as it did.
        if (rate == 48000.0 && first.empty())
            first = played;
        else if (rate == 48000.0)
            EXPECT_TRUE (played == first);
        // CLAP allows activate only on a plug-in that is off, so the next rate needs this first.
        instance.deactivate();
    }

    // A reset keeps the filters where they are: the processor's reset does
    // nothing, in every format, so playing on sounds as playing straight on.
    Instance straight (library, host), reset (library, host);
    // Both play the same ten blocks first, so their filters hold something when one of them is
    // reset. Without that, a reset that cleared them would go unnoticed.
    for (auto* each : { &straight, &reset })
    {
        each->flush ({ { fuzzId, 11.0 } });
        ASSERT_TRUE (each->activate (48000.0, 512));
        playInBlocks (*each, signalOf (10), 512);
    }
    reset.plugin->reset (reset.plugin);
    EXPECT_TRUE (playInBlocks (straight, signal, 512) == playInBlocks (reset, signal, 512));
}

// A host without timers: the framework's own message thread serves the
// plug-in, which sounds and keeps its state as in any host; on Linux it then
// has no way to serve an editor's window and offers none.
TEST_F (BuiltClap, WorksInAHostWithoutTimers)
{
    const auto signal = signalOf (40);
    // Leaves the instance active, so the caller can go on processing and save while it plays.
    const auto play = [&] (Instance& instance)
    {
        instance.flush ({ { fuzzId, 8.25 }, { glassyId, 1.0 } });
        EXPECT_TRUE (instance.activate (48000.0, 512));
        return playInBlocks (instance, signal, 512);
    };

    // The reference lives in a scope of its own and is gone before the host without timers makes
    // its instance.
    std::vector<float> expected;
    {
        Instance reference (library, host);
        ASSERT_TRUE (reference.isComplete());
        expected = play (reference);
    }

    // Alone in the process, as in such a host.
    TestHost plain (false);
    // Kept outside the scope so that the state outlives the instance that saved it and can be read
    // back under the ordinary host.
    std::vector<char> saved;
    {
        Instance instance (library, plain);
        ASSERT_TRUE (instance.isComplete());
        EXPECT_FALSE (plain.hasTimers());
        EXPECT_TRUE (play (instance) == expected);

        instance.process (StereoBlock (512), { { toneId, 2.75, 10 } });
        saved = instance.save();

       #if defined (_WIN32)
        EXPECT_TRUE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false));
       #else
        EXPECT_FALSE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
       #endif
    }

    // The state crosses from one kind of host to the other: Tone comes from the event sent while
    // playing, Fuzz from the flush before activation.
    Instance reread (library, host);
    ASSERT_TRUE (reread.load (saved));
    EXPECT_EQ (reread.value (toneId), 2.75);
    EXPECT_EQ (reread.value (fuzzId), 8.25);
}
