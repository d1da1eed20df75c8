// What a VST3 host learns from the built module, asked through the VST3
// interfaces alone: no framework on this side, only the SDK's interface headers.
//
// Where the module's answer comes from the framework release it is built with
// rather than from the plug-in, the expectation says so: those values change
// with the framework, not with this project's code.

#include <fstream>
#include <iterator>
#include <string>

#include "pluginterfaces/base/iplugincompatibility.h"
#include "pluginterfaces/vst/ivstunits.h"

#include "HostedInstance.h"
#include "ModuleInfoJson.h"

using namespace moduleHost;

namespace
{
    // The class IDs in the order a host prints them.
    constexpr auto componentId  = "56 53 54 47 48 4E 44 67 72 61 76 65 6C 68 6F 75";
    // Differs from the component's ID in the third byte alone, so a mix-up of the two is easy to
    // miss by eye.
    constexpr auto controllerId = "56 53 45 47 48 4E 44 67 72 61 76 65 6C 68 6F 75";
    constexpr auto compatibilityId = "AB CD EF 01 C0 DE F0 0D 50 4C 57 54 47 48 4E 44";

    // The client's version of the VST3 SDK. The framework release this module
    // is built with bundles SDK 3.7.2 and writes its version string into every
    // class; a newer framework writes a newer one.
    constexpr auto sdkVersion = "VST 3.7.2";

    // Hosts address parameters by these IDs, not by position or title, so a changed ID cuts
    // existing automation off from its parameter.
    constexpr Vst::ParamID fuzzId = 2201711, bpmModeId = 809547778, bpmId = 65983, bpmHostId = 1489133640,
                           glassyId = 1086401095, bypassId = 0x62797073;

    // Brings the spaced IDs above into the unbroken form that moduleInfoJson::classId is compared
    // in.
    std::string withoutSpaces (std::string text)
    {
        text.erase (std::remove (text.begin(), text.end(), ' '), text.end());
        return text;
    }

    // A big-endian 32-bit field of the stored chunk.
    uint32 bigEndianAt (const std::vector<char>& bytes, size_t offset)
    {
        uint32 value = 0;
        // Each step moves the earlier bytes up by eight bits, so 00 01 00 00 reads as 0x10000. The
        // cast to uint8 keeps a char above 0x7F from being sign-extended over the bytes already
        // read, and at() throws on a chunk that is too short instead of reading past it.
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | (uint8) bytes.at (offset + i);
        return value;
    }

    uint32 littleEndianAt (const std::vector<char>& bytes, size_t offset)
    {
        uint32 value = 0;
        // Runs from the last byte to the first, so 10 02 00 00 reads as 0x210, or 528. The test
        // and decrement in one expression let the unsigned index stop after 0 without wrapping.
        for (size_t i = 4; i-- > 0;)
            value = (value << 8) | (uint8) bytes.at (offset + i);
        return value;
    }

    // The array of five takes exactly four characters and their terminator. The first character
    // lands in the highest byte, so "GHND" gives 0x47484E44, the value bigEndianAt returns for the
    // same text in a chunk.
    constexpr uint32 fourCharacters (const char (&code)[5])
    {
        return ((uint32) code[0] << 24) | ((uint32) code[1] << 16) | ((uint32) code[2] << 8) | (uint32) code[3];
    }

}

TEST_F (BuiltModule, FactoryNamesThePluginsVendor)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory().getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Pellworth");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Compared as a whole value, so an additional flag fails as surely as a missing kUnicode.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST_F (BuiltModule, EveryGetPluginFactoryCallReturnsAFactoryOfItsOwn)
{
    using GetFactory = IPluginFactory* (PLUGIN_API*)();
    const auto getFactory = reinterpret_cast<GetFactory> (module.findExport ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);

    // Each call hands its caller one reference, which the two release calls below give back.
    auto* first = getFactory();
    auto* second = getFactory();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_NE (first, second);
    EXPECT_NE (first, &factory());
    EXPECT_NE (second, &factory());

    // Each goes when its own reference does, while the others, and an
    // instance made by the one released, carry on.
    HostedInstance instance (*first, hostApplication);
    ASSERT_TRUE (instance.isComplete());
    // A count of 0 also shows that the instance made from this factory holds no reference to it.
    // The pointer is dead from here on, while the instance must still start and process.
    EXPECT_EQ (first->release(), 0u);

    instance.startProcessing();
    const auto output = instance.process (StereoBlock (blockSize, 196.0f));
    EXPECT_TRUE (std::all_of (output.channels[0].begin(), output.channels[0].end(), [] (float s) { return std::isfinite (s); }));

    EXPECT_EQ (second->countClasses(), 3);
    EXPECT_EQ (second->release(), 0u);
    EXPECT_EQ (factory().countClasses(), 3);
}

TEST_F (BuiltModule, ClassesDescribeTheComponentTheControllerAndTheCompatibilityList)
{
    struct Expected { const char* category; const char* id; const char* subCategories; };
    // Listed in the factory's own order, because the loop below uses one index for both; the
    // compatibility test likewise relies on that class being at index 2.
    const Expected classes[] { { kVstAudioEffectClass, componentId, "Fx" },
                               { kVstComponentControllerClass, controllerId, "Fx" },
                               { kPluginCompatibilityClass, compatibilityId, "" } };

    // These smart pointers query the factory for its newer interfaces and are null if it lacks
    // them, which the assertion below turns into a failure before any use. They release their
    // references when the test ends.
    FUnknownPtr<IPluginFactory2> factory2 (&factory());
    FUnknownPtr<IPluginFactory3> factory3 (&factory());
    ASSERT_TRUE (factory2 && factory3);
    ASSERT_EQ (factory().countClasses(), 3);

    for (int32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (classes[i].category);

        PClassInfo basic {};
        ASSERT_EQ (factory().getClassInfo (i, &basic), kResultOk);
        EXPECT_STREQ (basic.category, classes[i].category);
        EXPECT_EQ (moduleInfoJson::classId (basic.cid), withoutSpaces (classes[i].id));
        EXPECT_STREQ (basic.name, "Gravelhound");
        EXPECT_EQ (basic.cardinality, PClassInfo::kManyInstances);

        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_STREQ (info.category, classes[i].category);
        EXPECT_EQ (moduleInfoJson::classId (info.cid), withoutSpaces (classes[i].id));
        EXPECT_STREQ (info.name, "Gravelhound");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, classes[i].subCategories);
        EXPECT_STREQ (info.vendor, "Pellworth");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.sdkVersion, sdkVersion);

        // The wide structure holds its name, vendor and version strings in UTF-16, which fromUtf16
        // turns into ASCII for comparison; category and subCategories remain 8-bit and are
        // compared directly.
        PClassInfoW wide {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        EXPECT_STREQ (wide.category, classes[i].category);
        EXPECT_EQ (moduleInfoJson::classId (wide.cid), withoutSpaces (classes[i].id));
        EXPECT_EQ (fromUtf16 (wide.name), "Gravelhound");
        EXPECT_EQ (wide.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_EQ (fromUtf16 (wide.vendor), "Pellworth");
        EXPECT_EQ (fromUtf16 (wide.version), "1.0.0");
        EXPECT_EQ (fromUtf16 (wide.sdkVersion), sdkVersion);
        EXPECT_STREQ (wide.subCategories, classes[i].subCategories);
    }

    // A host counting past the end is told so rather than read beyond the list.
    for (const int32 outside : { -1, 3 })
    {
        PClassInfo basic {};
        PClassInfo2 info {};
        PClassInfoW wide {};
        // With three classes the valid indices are 0 to 2, so -1 and 3 test the nearest value
        // beyond each end, for all three generations of the call.
        EXPECT_EQ (factory().getClassInfo (outside, &basic), kInvalidArgument);
        EXPECT_EQ (factory2->getClassInfo2 (outside, &info), kInvalidArgument);
        EXPECT_EQ (factory3->getClassInfoUnicode (outside, &wide), kInvalidArgument);
    }
}

TEST_F (BuiltModule, CompatibilityClassSaysThePluginReplacesNoOther)
{
    FUnknownPtr<IPluginFactory2> factory2 (&factory());
    PClassInfo2 info {};
    ASSERT_EQ (factory2->getClassInfo2 (2, &info), kResultOk);
    ASSERT_STREQ (info.category, kPluginCompatibilityClass);

    IPluginCompatibility* compatibility = nullptr;
    ASSERT_EQ (factory().createInstance (info.cid, IPluginCompatibility::iid, (void**) &compatibility), kResultOk);
    ASSERT_NE (compatibility, nullptr);

    MemoryStream json;
    EXPECT_EQ (compatibility->getCompatibilityJSON (&json), kResultTrue);
    // Built from pointer and size, since the stream's bytes need not end in a null. An empty JSON
    // array is the whole answer expected.
    EXPECT_EQ (std::string (json.getData(), (size_t) json.getSize()), "[]");
    EXPECT_EQ (compatibility->getCompatibilityJSON (nullptr), kInvalidArgument);
    // createInstance gave the test the only reference, so releasing it must bring the count to 0.
    EXPECT_EQ (compatibility->release(), 0u);

    // Its instance is nothing but that list.
    void* component = &info;
    // component starts out pointing at info, so the null check after this call proves that the
    // factory cleared it on refusal.
    EXPECT_EQ (factory().createInstance (info.cid, Vst::IComponent::iid, &component), kNoInterface);
    EXPECT_EQ (component, nullptr);
}

TEST_F (BuiltModule, BundlesModuleInfoDescribesWhatItsFactoryReports)
{
    // The Windows bundle carries the description written from the Linux
    // module: each platform's factory must agree with the file it ships.
    std::ifstream file (bundleUnderTest() + "/Contents/Resources/moduleinfo.json", std::ios::binary);
    // Stops here if the file is missing, which would otherwise read as an empty string and show up
    // only as a confusing text mismatch.
    ASSERT_TRUE (file.is_open());
    // The additional parentheses around the first iterator keep this from being parsed as a
    // function declaration. The stream is opened in binary mode, so line endings count in the
    // comparison too.
    const std::string stored ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    // Compares the complete text with one generated from the live factory, so any change to the
    // class list, names or version needs the shipped file regenerated. The two searches below pin
    // the empty compatibility list and its class ID independently of the generator.
    EXPECT_EQ (stored, moduleInfoJson::describe (factory(), "Gravelhound", GRAVELHOUND_VERSION));
    EXPECT_NE (stored.find ("\"Compatibility\": [],"), std::string::npos);
    EXPECT_NE (stored.find ("\"CID\": \"" + withoutSpaces (compatibilityId) + "\""), std::string::npos);
}

TEST_F (BuiltModule, ComponentNamesItsControllerAndSharesItsProcessor)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());

    // controllerClass was filled in by the HostedInstance constructor from the component's own
    // answer, and the controller was then created from it.
    EXPECT_EQ (moduleInfoJson::classId (instance.controllerClass), withoutSpaces (controllerId));

    // The controller reaches the component's processor through this interface.
    const TUID sharedProcessor = INLINE_UID (0x0101ABAB, 0xABCDEF01, fourCharacters ("PLWT"), fourCharacters ("GHND"));
    FUnknown* shared = nullptr;
    EXPECT_EQ (instance.component->queryInterface (sharedProcessor, (void**) &shared), kResultOk);
    ASSERT_NE (shared, nullptr);
    // A successful query adds a reference, which has to be returned here or the component would
    // outlive its instance.
    shared->release();
}

TEST_F (BuiltModule, BusesAreOneStereoInputAndOutputWithoutEvents)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    auto& component = *instance.component;

    // No event bus in either direction: a host has nowhere to send notes to this effect and
    // nothing to collect from it.
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    struct Expected { Vst::BusDirection direction; const char* name; };
    for (const auto& bus : { Expected { Vst::kInput, "Input" }, Expected { Vst::kOutput, "Output" } })
    {
        SCOPED_TRACE (bus.name);
        ASSERT_EQ (component.getBusCount (Vst::kAudio, bus.direction), 1);

        Vst::BusInfo info {};
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, bus.direction, 0, info), kResultOk);
        EXPECT_EQ (fromUtf16 (info.name), bus.name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, Vst::kMain);
        // The flag asks hosts to switch the bus on by default. startProcessing activates bus 0 in
        // both directions without looking at it, so only this line would notice its absence.
        EXPECT_TRUE (info.flags & Vst::BusInfo::kDefaultActive);

        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ (instance.processor->getBusArrangement (bus.direction, 0, arrangement), kResultOk);
        EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
    }

    EXPECT_EQ (instance.processor->canProcessSampleSize (Vst::kSample32), kResultTrue);
    // Only 32-bit samples are accepted, which is why ProcessCall and startProcessing set up
    // kSample32 buffers.
    EXPECT_EQ (instance.processor->canProcessSampleSize (Vst::kSample64), kResultFalse);
    // Zero latency means a host has no delay to compensate, and kNoTail that it need not keep
    // calling once the input has gone silent.
    EXPECT_EQ (instance.processor->getLatencySamples(), 0u);
    EXPECT_EQ (instance.processor->getTailSamples(), Vst::kNoTail);
}

TEST_F (BuiltModule, AcceptsOnlyMatchingMonoOrStereoArrangements)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());

    struct Case { Vst::SpeakerArrangement in, out; tresult expected; };
    // Equal layouts alone are not enough: 5.1 matches on both sides and is still refused, as is
    // mono into stereo.
    const Case cases[] { { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, kResultTrue },
                         { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, kResultTrue },
                         { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, kResultFalse },
                         { Vst::SpeakerArr::k51, Vst::SpeakerArr::k51, kResultFalse } };

    // Taken by value because setBusArrangements wants pointers to non-const arrangements, and the
    // table is const. The cases share one instance that has not been activated, the state in which
    // a host negotiates its buses.
    for (auto c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "in " << c.in << " out " << c.out);
        EXPECT_EQ (instance.processor->setBusArrangements (&c.in, 1, &c.out, 1), c.expected);
    }
}

TEST_F (BuiltModule, ControllerListsTheNineParametersThenBypass)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());

    // Until it meets its component the controller has no processor to describe.
    EXPECT_EQ (instance.parametersBeforeConnecting, 0);

    // The framework gives a host steps only for parameters that say they are
    // discrete: its switches do, its integer parameter does not.
    struct Expected { Vst::ParamID id; const char* title; int32 steps; double normalisedDefault; int32 flags; };
    // The defaults are divided in float and then widened to double, as the exact comparisons below
    // require. For BPM, 120.0f / 500.0f gives about 0.239999995, so writing 0.24 as a double would
    // fail. A step count of 1 marks a two-state switch and 0 a continuous range.
    const Expected expected[] {
        { fuzzId,     "Fuzz",          0, 0.0,                   Vst::ParameterInfo::kCanAutomate },
        { bpmModeId,  "BPM Mode",      1, 0.0,                   Vst::ParameterInfo::kCanAutomate },
        { bpmId,      "BPM",           0, 120.0f / 500.0f,       Vst::ParameterInfo::kCanAutomate },
        { bpmHostId,  "BPM Auto Mode", 1, 0.0,                   Vst::ParameterInfo::kCanAutomate },
        { 2612626,    "Tone",          0, 4.46f / 11.0f,         Vst::ParameterInfo::kCanAutomate },
        { 2063103,    "Bass",          0, 0.0,                   Vst::ParameterInfo::kCanAutomate },
        { 2212075,    "Gate",          0, 0.0,                   Vst::ParameterInfo::kCanAutomate },
        { 2070233,    "Bias",          0, 2.6f / 10.0f,          Vst::ParameterInfo::kCanAutomate },
        { glassyId,   "Glassy Cleans", 1, 0.0,                   Vst::ParameterInfo::kCanAutomate },
        { bypassId,   "Bypass",        1, 0.0,                   Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass },
    };

    auto& controller = *instance.controller;
    // Fatal, because the loop below asks for exactly these ten entries by index.
    ASSERT_EQ (controller.getParameterCount(), 10);

    for (int32 i = 0; i < 10; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.title);

        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (info.id, e.id);
        EXPECT_EQ (fromUtf16 (info.title), e.title);
        EXPECT_EQ (fromUtf16 (info.units), "");
        EXPECT_EQ (info.stepCount, e.steps);
        EXPECT_EQ (info.defaultNormalizedValue, e.normalisedDefault);
        EXPECT_EQ (info.flags, e.flags);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
        // Asked by ID instead of index: a new controller must hold the default as its current
        // value as well as report it.
        EXPECT_EQ (controller.getParamNormalized (e.id), e.normalisedDefault);
    }
}

TEST_F (BuiltModule, OneProgramListWithOneUnnamedProgram)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());

    FUnknownPtr<Vst::IUnitInfo> units (instance.controller);
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getUnitCount(), 1);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.programCount, 1);

    Vst::String128 name {};
    // Filled beforehand so that the empty name below proves the call wrote a terminator, and did
    // not merely leave the zeroed buffer alone.
    name[0] = 'x';
    EXPECT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_EQ (fromUtf16 (name), "");
}

TEST_F (BuiltModule, ProcessesAudioAndFollowsAutomation)
{
    // Two instances get the same input and differ only in the automation point, so any difference
    // in their output comes from Fuzz.
    HostedInstance automated (factory(), hostApplication), untouched (factory(), hostApplication);
    ASSERT_TRUE (automated.isComplete() && untouched.isComplete());
    automated.startProcessing();
    untouched.startProcessing();

    const StereoBlock input (blockSize, 196.0f);
    ParameterChanges fullFuzz;
    fullFuzz.set (fuzzId, 1.0);

    const auto fuzzed = automated.process (input, &fullFuzz);
    const auto plain = untouched.process (input);

    // Has to accompany the comparisons below: NaN is unequal to everything, itself included, so
    // broken output would otherwise pass as "different".
    for (const auto* block : { &fuzzed, &plain })
        for (const auto& channel : block->channels)
            EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float s) { return std::isfinite (s); }));

    EXPECT_FALSE (fuzzed == plain);
    // Even at its default settings the plug-in shapes the sound, so this catches a processor that
    // merely copies its input.
    EXPECT_FALSE (plain == input);
}

TEST_F (BuiltModule, StoredStateIsTheProcessorsBlobInsideTheVst2CompatibleChunk)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    instance.startProcessing();

    ParameterChanges changes;
    changes.set (fuzzId, 1.0);
    changes.set (glassyId, 1.0);
    // Silence is enough, since the call serves to deliver the changes. The controller is told
    // nothing, so the saved values can only have come through the processor.
    instance.process (StereoBlock (blockSize), &changes);

    const auto state = instance.saveState();
    // Fatal because the offsets below depend on it: 16 bytes of outer header and 160 of bank
    // header come before the blob. A shorter state would make the unsigned subtraction for
    // blobSize wrap round.
    ASSERT_GT (state.size(), 176u);

    // The header of the VST2-compatible chunk: its size, version 1 and the
    // client's bypass switch.
    EXPECT_EQ (bigEndianAt (state, 0), fourCharacters ("VstW"));
    // Counts the two four-byte fields that follow it, at offsets 8 and 12.
    EXPECT_EQ (bigEndianAt (state, 4), 8u);
    EXPECT_EQ (bigEndianAt (state, 8), 1u);
    EXPECT_EQ (bigEndianAt (state, 12), 0u);

    // The fxb bank header of an opaque chunk, 160 bytes.
    const auto blobSize = state.size() - 176;
    EXPECT_EQ (bigEndianAt (state, 16), fourCharacters ("CcnK"));
    // The size leaves out the bank's first two fields, 8 of its 160 header bytes. A blob of 1000
    // bytes would therefore give 1152 here, exactly what remains of the state from offset 24.
    EXPECT_EQ (bigEndianAt (state, 20), 152u + blobSize);
    EXPECT_EQ (bigEndianAt (state, 24), fourCharacters ("FBCh"));
    EXPECT_EQ (bigEndianAt (state, 28), 2u);
    EXPECT_EQ (bigEndianAt (state, 32), fourCharacters ("GHND"));
    EXPECT_EQ (bigEndianAt (state, 36), 0x10000u);
    // This framework release leaves the bank's program count at zero.
    EXPECT_EQ (bigEndianAt (state, 40), 0u);
    // The 128 bytes from offset 44 up to the blob's size field at 172 must stay zero.
    EXPECT_TRUE (std::all_of (state.begin() + 44, state.begin() + 172, [] (char c) { return c == 0; }));
    EXPECT_EQ (bigEndianAt (state, 172), blobSize);

    // Then the processor's own blob: the framework's binary XML wrapper around
    // the parameter tree, followed by the client's private data.
    EXPECT_EQ (std::string (state.begin() + 176, state.begin() + 180), "VC2!");
    // This length is little-endian, unlike the chunk fields before it. It occupies offsets 180 to
    // 183, so the XML text starts at 184.
    const auto xmlSize = littleEndianAt (state, 180);
    // Must hold before the string below is cut out, or a wrong length would send its end iterator
    // past the state.
    ASSERT_LE (184 + xmlSize, state.size());
    const std::string xml (state.begin() + 184, state.begin() + 184 + xmlSize);
    EXPECT_NE (xml.find ("<PARAMETERS>"), std::string::npos) << xml;
    // The tree stores the parameter's real value, not the host's normalised one: the 1.0 sent
    // above appears as 11.0, the top of Fuzz's range.
    EXPECT_NE (xml.find (R"(<PARAM id="Fuzz" value="11.0"/>)"), std::string::npos) << xml;
    EXPECT_NE (xml.find (R"(<PARAM id="GlassyCleans" value="1.0"/>)"), std::string::npos) << xml;
    const std::string trailer = "JUCEPrivateData";
    // Measured back from the end, so the check holds whatever the length of the XML or of the
    // private data before this marker.
    EXPECT_EQ (std::string (state.end() - (long) trailer.size(), state.end()), trailer);

    // A fresh instance restored from it stores the same bytes and shows the
    // restored values to the host.
    HostedInstance restored (factory(), hostApplication);
    ASSERT_TRUE (restored.isComplete());
    // Restored without startProcessing, so loading a state must not depend on the instance being
    // set up or active.
    restored.restoreState (state);
    // Byte equality covers both headers, the XML and the trailer, so anything lost or reordered in
    // a round trip shows.
    EXPECT_EQ (restored.saveState(), state);
    EXPECT_EQ (restored.controller->getParamNormalized (fuzzId), 1.0);
    EXPECT_EQ (restored.controller->getParamNormalized (glassyId), 1.0);
    // BPM was never changed; its default has to survive the restore next to the two altered
    // values.
    EXPECT_EQ (restored.controller->getParamNormalized (bpmId), 120.0f / 500.0f);
}

TEST_F (BuiltModule, BypassPassesAudioUnchangedAndLeavesTheChainWhereItWas)
{
    // A bypassed instance against one that never saw the bypassed blocks: if
    // the chain ran while bypassed, its filters would have moved on.
    HostedInstance bypassed (factory(), hostApplication), reference (factory(), hostApplication);
    ASSERT_TRUE (bypassed.isComplete() && reference.isComplete());
    bypassed.startProcessing();
    reference.startProcessing();

    const StereoBlock first (blockSize, 110.0f), skipped (blockSize, 220.0f), last (blockSize, 330.0f);
    // Sets the baseline: equal input gives bit-identical output from two new instances. Without
    // that, the exact comparison at the end would say nothing about bypass.
    EXPECT_EQ (bypassed.process (first), reference.process (first));

    ParameterChanges bypassOn;
    bypassOn.set (bypassId, 1.0);
    // The block that carries the switch must itself come out untouched from its first sample,
    // which leaves no room for a fade.
    EXPECT_EQ (bypassed.process (skipped, &bypassOn), skipped);
    // Sent without changes, to show that bypass holds across blocks until it is switched off.
    EXPECT_EQ (bypassed.process (skipped), skipped);
    // Offset 12 is the bypass field of the outer header, which the stored-state test finds at 0
    // while bypass is off.
    EXPECT_EQ (bigEndianAt (bypassed.saveState(), 12), 1u);

    ParameterChanges bypassOff;
    bypassOff.set (bypassId, 0.0);
    const auto resumed = bypassed.process (last, &bypassOff);
    // Rules out a bypass that is still on, so the match with the reference below compares
    // processed audio.
    EXPECT_FALSE (resumed == last);
    // The reference goes straight from first to last, two blocks fewer than the bypassed instance
    // was given. Exact equality therefore needs the filter state to have stood still since first.
    EXPECT_EQ (resumed, reference.process (last));
}
