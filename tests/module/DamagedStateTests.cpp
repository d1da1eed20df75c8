// Damaged projects meet the module the way they meet it in a host: several
// instances of one loaded module, in one process, each restored from what the
// host's project file holds.

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "CanaryState.h"
#include "NestedState.h"
#include "HostedInstance.h"

using namespace moduleHost;

namespace
{
    constexpr Vst::ParamID toneId = 2612626;

    // Damaged states a long fuzzing run found, kept in the fuzzer's seeds.
    std::vector<char> seedState (const std::string& name)
    {
        std::ifstream file (std::string (GRAVELHOUND_STATE_SEEDS) + "/" + name, std::ios::binary);
        EXPECT_TRUE (file.good()) << name;
        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }

    std::vector<double> parameterValues (HostedInstance& instance)
    {
        std::vector<double> values;
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            instance.controller->getParameterInfo (i, info);
            values.push_back (instance.controller->getParamNormalized (info.id));
        }
        return values;
    }
}

TEST_F (BuiltModule, ADamagedStateSpoilsNoOtherInstancesSave)
{
    const auto canaryBlob = canary::stateBlob();

    HostedInstance first (factory(), hostApplication), second (factory(), hostApplication),
                   third (factory(), hostApplication);
    ASSERT_TRUE (first.isComplete() && second.isComplete() && third.isComplete());

    first.restoreState (seedState ("poison-first.state"));
    second.restoreState (seedState ("poison-second.state"));
    third.restoreState ({ canaryBlob.begin(), canaryBlob.end() });
    EXPECT_NEAR (third.controller->getParamNormalized (toneId), 9.0 / 11.0, 1e-7);

    for (auto* instance : { &second, &third })
    {
        // What an instance saves, a fresh one restores to the same values and
        // saves again unchanged.
        const auto saved = instance->saveState();
        HostedInstance reread (factory(), hostApplication);
        ASSERT_TRUE (reread.isComplete());
        reread.restoreState (saved);

        EXPECT_EQ (parameterValues (reread), parameterValues (*instance));
        EXPECT_EQ (reread.saveState(), saved);
    }
}

namespace
{
    void putBigEndian (std::vector<char>& bytes, size_t at, uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.at (at + (size_t) i) = (char) (value >> (24 - 8 * i));
    }

    void putLittleEndian (std::vector<char>& bytes, size_t at, uint64 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.at (at + (size_t) i) = (char) (value >> (8 * i));
    }

    uint64 readLittleEndian (const std::vector<char>& bytes, size_t at)
    {
        uint64 value = 0;
        for (int i = 8; --i >= 0;)
            value = value << 8 | (uint8) bytes.at (at + (size_t) i);
        return value;
    }

    void appendLittleEndian (std::vector<char>& bytes, uint64 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back ((char) (value >> (8 * i)));
    }

    void appendText (std::vector<char>& bytes, const std::string& text)
    {
        for (const auto c : text)
            bytes.push_back (c);
    }

    // A .vstpreset as a host that passes the whole file would: the header,
    // the component's state as its one chunk, and the chunk list.
    std::vector<char> presetFileAround (const std::vector<char>& componentState)
    {
        std::vector<char> file;
        appendText (file, "VST3");
        appendLittleEndian (file, 1, 4);
        appendText (file, std::string (32, '0'));
        appendLittleEndian (file, 48 + componentState.size(), 8);
        for (const auto c : componentState)
            file.push_back (c);
        appendText (file, "List");
        appendLittleEndian (file, 1, 4);
        appendText (file, "Comp");
        appendLittleEndian (file, 48, 8);
        appendLittleEndian (file, componentState.size(), 8);
        return file;
    }
}

// The wrappers a VST2-compatible state comes in state their own lengths and
// offsets, and so does the client's private data at the end of the plug-in's
// state; damaged ones once sent the module reading past the state's end,
// and the host that opened the project crashed.
TEST_F (BuiltModule, ADamagedStateWrapperIsRefusedAndChangesNothing)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    const auto canaryBlob = canary::stateBlob();
    instance.restoreState ({ canaryBlob.begin(), canaryBlob.end() });
    const auto good = instance.saveState();
    ASSERT_GE (good.size(), 176u);
    ASSERT_EQ (std::string (good.data(), 4), "VstW");

    auto hugeHeader = good;
    putBigEndian (hugeHeader, 4, 0x7ffffff0u);
    auto headerPastTheEnd = good;
    putBigEndian (headerPastTheEnd, 4, (uint32) good.size());
    auto shortBank = good;
    shortBank.resize (16 + 100);
    auto negativeChunk = good;
    putBigEndian (negativeChunk, 16 + 156, 0x80000000u);
    auto presetListPastTheEnd = presetFileAround (good);
    putLittleEndian (presetListPastTheEnd, 40, 0x7fffff00u, 8);
    auto presetChunkBefore = presetFileAround (good);
    putLittleEndian (presetChunkBefore, presetChunkBefore.size() - 16, (uint64) -40, 8);
    // The client's private data ends the plug-in's state inside the bank,
    // its length in the 8 bytes before its 15-byte name.
    const auto privateLengthAt = good.size() - 15 - 8;
    ASSERT_EQ (std::string (good.data() + good.size() - 15, 15), "JUCEPrivateData");
    auto privateDataTooLong = good;
    putLittleEndian (privateDataTooLong, privateLengthAt, 0x10000000000ull, 8);
    // The private data is a ValueTree: its type, "JUCEPrivateData" and a
    // zero, then its count of properties, which the client loops over.
    const auto privateStart = privateLengthAt - (size_t) readLittleEndian (good, privateLengthAt);
    ASSERT_EQ (std::string (good.data() + privateStart, 15), "JUCEPrivateData");
    auto millionsOfProperties = good;
    for (const auto [offset, byte] : { std::pair { 16, 0x03 }, { 17, 0xff }, { 18, 0xff }, { 19, 0x7f } })
        millionsOfProperties.at (privateStart + (size_t) offset) = (char) byte;
    // Trees inside the private data's tree, each the type "a", no property
    // and one child, the last none; the client writes a tree of properties.
    std::vector<char> nestedPrivateData (canaryBlob.begin(), canaryBlob.end());
    const auto privateDataAt = nestedPrivateData.size();
    appendText (nestedPrivateData, std::string ("JUCEPrivateData") + '\0' + '\0' + "\x01\x01");
    for (int level = 0; level < 100000; ++level)
        appendText (nestedPrivateData, level + 1 < 100000 ? std::string ("a\0\0\x01\x01", 6) : std::string ("a\0\0\0", 4));
    appendLittleEndian (nestedPrivateData, nestedPrivateData.size() - privateDataAt, 8);
    appendText (nestedPrivateData, "JUCEPrivateData");
    // Two empty binary values under one name, which the client's reader
    // compares by handing null to memcmp.
    std::vector<char> propertyTwice (canaryBlob.begin(), canaryBlob.end());
    appendLittleEndian (propertyTwice, 0, 8);
    const auto twiceAt = propertyTwice.size();
    appendText (propertyTwice, std::string ("JUCEPrivateData\0\x01\x02p\0\x01\x01\x08p\0\x01\x01\x08\0", 29));
    appendLittleEndian (propertyTwice, propertyTwice.size() - twiceAt, 8);
    appendText (propertyTwice, "JUCEPrivateData");
    std::vector<char> bareTooLong (canaryBlob.begin(), canaryBlob.end());
    bareTooLong.insert (bareTooLong.end(), good.begin() + (long) privateLengthAt, good.end());
    putLittleEndian (bareTooLong, bareTooLong.size() - 15 - 8, 0x7fffffffffffull, 8);

    const std::pair<const char*, std::vector<char>> cases[] {
        { "a header length of 2 GB", hugeHeader },
        { "a header length past the end", headerPastTheEnd },
        { "a bank cut inside its header", shortBank },
        { "a negative chunk size", negativeChunk },
        { "VstW and nothing more", { 'V', 's', 't', 'W', 0 } },
        { "a bank of four bytes", { 'C', 'c', 'n', 'K' } },
        { "a preset file whose chunk list lies past its end", presetListPastTheEnd },
        { "a preset file whose chunk starts before the file", presetChunkBefore },
        { "private data longer than the bank's state", privateDataTooLong },
        { "private data longer than a bare state", bareTooLong },
        { "private data stating millions of properties", millionsOfProperties },
        { "private data nesting trees 100,000 deep", nestedPrivateData },
        { "private data naming a property twice", propertyTwice },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        auto copy = bytes;
        auto stream = owned (new MemoryStream (copy.data(), (TSize) copy.size()));
        EXPECT_EQ (instance.component->setState (stream), kResultFalse);
        EXPECT_EQ (instance.saveState(), good);
    }

    // A sound preset file, passed whole as some hosts do, still loads.
    HostedInstance fresh (factory(), hostApplication);
    ASSERT_TRUE (fresh.isComplete());
    auto whole = presetFileAround (good);
    auto stream = owned (new MemoryStream (whole.data(), (TSize) whole.size()));
    EXPECT_EQ (fresh.component->setState (stream), kResultTrue);
    EXPECT_EQ (fresh.saveState(), good);
}

// A well-formed state nested tens of thousands deep overflowed the stack of
// the framework's XML reader in every host that opened it. The component
// leaves it unread, and the controller, handed it after, shows the values
// the instance kept.
TEST_F (BuiltModule, AStateNestedDeeperThanThePluginWritesChangesNothing)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    const auto canaryBlob = canary::stateBlob();
    instance.restoreState ({ canaryBlob.begin(), canaryBlob.end() });
    const auto good = instance.saveState();
    const auto values = parameterValues (instance);

    const auto deep = nestedState::blob (30000);
    instance.restoreState ({ deep.begin(), deep.end() });
    EXPECT_EQ (instance.saveState(), good);
    EXPECT_EQ (parameterValues (instance), values);
}
