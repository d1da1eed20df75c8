/*
 * Checks what the processor writes when a host saves its state, and what a restore makes of sound,
 * partial, odd and damaged states. The helpers build a blob by hand or take one from a save, pass
 * it to setStateInformation, and compare the nine parameter values by id before and after. Where a
 * refused blob must be told apart from one that resets, the processor first gets non-default
 * values. The last tests keep several processors alive in one process, since a name taken in by
 * one restore can show up in another instance's save.
 */
#include <gtest/gtest.h>

#include <limits>

#include "CanaryState.h"
#include "NestedState.h"
#include "plugin/PluginProcessor.h"
#include "core/StrictUtf8.h"

namespace
{
    // The snapshots compare only what is listed here, so a parameter left out would go unchecked.
    // A new one also belongs in setNonDefaults, in the table of defaults, and in the child counts
    // of 9 further down.
    const char* const allIds[] = { "Fuzz", "BPMMode", "BPM", "BPM_Host", "Tone",
                                   "Bass", "Gate", "Bias", "GlassyCleans" };

    // Gives the value in the parameter's own units (97 for a BPM of 97), not the 0 to 1 a host
    // sees. The id must exist, because the looked-up pointer is dereferenced unchecked.
    float valueOf (GravelhoundAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    // Goes in through the host's route, which takes 0 to 1, so the plain value is converted first.
    // What valueOf reads afterwards has been through that conversion and back.
    void setPlain (GravelhoundAudioProcessor& p, const char* id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Keyed by id, so two snapshots compare equal only if every value matches exactly as a float,
    // with no tolerance.
    std::map<std::string, float> snapshot (GravelhoundAudioProcessor& p)
    {
        std::map<std::string, float> values;
        for (auto* id : allIds)
            values[id] = valueOf (p, id);
        return values;
    }

    void setAll (GravelhoundAudioProcessor& p, const std::map<std::string, float>& values)
    {
        for (const auto& [id, value] : values)
            setPlain (p, id.c_str(), value);
    }

    // Moves every parameter away from its default, so that "unchanged" and
    // "reset to default" cannot be mistaken for each other.
    void setNonDefaults (GravelhoundAudioProcessor& p)
    {
        // All nine ids are named, and each value differs from the default that the fresh-blob test
        // lists: Tone 9.25 against 4.46, BPM 97 against 120, every switch 1 against 0.
        setAll (p, { { "Fuzz", 7.5f }, { "BPMMode", 1.0f }, { "BPM", 97.0f }, { "BPM_Host", 1.0f },
                     { "Tone", 9.25f }, { "Bass", 3.0f }, { "Gate", 1.5f }, { "Bias", 8.0f },
                     { "GlassyCleans", 1.0f } });
    }

    // The framework's XML state wrapper, built by hand: magic, little-endian
    // length, text, terminating zero. The text is taken as raw bytes, so that
    // it can hold what is not UTF-8.
    juce::MemoryBlock wrapBytes (const std::string& text, std::optional<std::int32_t> lengthField = {},
                                 std::uint32_t magic = 0x21324356)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        // A given length is written as it stands, even if negative or longer than the text, which
        // is how the tests forge a damaged wrapper. Left out, it is the text's size in bytes,
        // without the terminating zero.
        out.writeInt (lengthField.value_or ((std::int32_t) text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // For text that is valid Unicode; a juce::String cannot be relied on to carry stray bytes, so
    // those cases call wrapBytes directly.
    juce::MemoryBlock wrap (const juce::String& xml, std::optional<std::int32_t> lengthField = {},
                            std::uint32_t magic = 0x21324356)
    {
        return wrapBytes (xml.toStdString(), lengthField, magic);
    }

    juce::MemoryBlock save (GravelhoundAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void restore (GravelhoundAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Null if the framework finds no readable XML in the blob.
    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }
}

TEST (State, FreshBlobIsTheWrappedParameterXml)
{
    GravelhoundAudioProcessor processor;
    const auto blob = save (processor);
    const auto* bytes = static_cast<const std::uint8_t*> (blob.getData());
    const auto size = blob.getSize();

    // Eight bytes of magic and length plus one terminating zero make nine around the text. This
    // has to stop the test on failure, since size is unsigned and size - 9 would wrap round in the
    // lines below.
    ASSERT_GT (size, 9u);
    // The magic 0x21324356 in little-endian order, lowest byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), size - 9);
    // A space, not a line break, separates the declaration from the root: the whole document is
    // written on one line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = xmlOf (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getNumChildElements(), 9);

    const std::map<std::string, float> defaults = { { "Fuzz", 0.0f }, { "BPMMode", 0.0f }, { "BPM", 120.0f },
                                                    { "BPM_Host", 0.0f }, { "Tone", 4.46f }, { "Bass", 0.0f },
                                                    { "Gate", 0.0f }, { "Bias", 2.6f }, { "GlassyCleans", 0.0f } };
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute ("id").toStdString();
        // Stops at an unknown id, because defaults.at would throw on it in the next check.
        ASSERT_EQ (defaults.count (id), 1u) << id;
        // The attribute is parsed as a double, and 4.46 as a double is not 4.46f. Narrowing it to
        // float first makes the exact comparison meaningful.
        EXPECT_EQ ((float) child->getDoubleAttribute ("value"), defaults.at (id)) << id;
    }
}

TEST (State, SaveChangeRestoreBringsBackEveryValue)
{
    GravelhoundAudioProcessor processor;
    setNonDefaults (processor);
    // The expected values are read back from the processor rather than taken from the literals, so
    // any rounding on the way in is part of both sides.
    const auto saved = snapshot (processor);
    const auto blob = save (processor);

    // Each of the nine differs from what was saved, so a parameter that the restore passed over
    // would show.
    setAll (processor, { { "Fuzz", 1.0f }, { "BPMMode", 0.0f }, { "BPM", 300.0f }, { "BPM_Host", 0.0f },
                         { "Tone", 0.5f }, { "Bass", 10.0f }, { "Gate", 6.0f }, { "Bias", 0.5f },
                         { "GlassyCleans", 0.0f } });

    restore (processor, blob);
    EXPECT_EQ (snapshot (processor), saved);

    // A second instance has only the blob to go by, which proves that the values travel in it and
    // do not linger in the first processor.
    GravelhoundAudioProcessor fresh;
    restore (fresh, blob);
    EXPECT_EQ (snapshot (fresh), saved);
}

TEST (State, UnreadableBlobsChangeNothing)
{
    const auto valid = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                     "<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.0\"/></PARAMETERS>");

    // Blobs with a readable Fuzz of 3.0 would give themselves away if they were accepted, since
    // Fuzz stands at 7.5 beforehand. The first cases damage the wrapper around sound text: eight
    // bytes, for instance, are the magic and the length with no text behind them. The later ones
    // wrap damaged or refused text correctly.
    const struct { const char* name; juce::MemoryBlock blob; } cases[] = {
        { "empty",             {} },
        { "eight bytes",       juce::MemoryBlock (wrap (valid).getData(), 8) },
        { "other magic",       wrap (valid, {}, 0x21324357) },
        { "zero length",       wrap (valid, 0) },
        { "negative length",   wrap (valid, -5) },
        { "most negative length", wrap (valid, std::numeric_limits<std::int32_t>::min()) },
        { "malformed xml",     wrap ("<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.0\"></PARAMETERS>") },
        { "not xml at all",    wrap ("fuzz all the way") },
        // The framework's parser reads past the end of such text.
        { "text that is not UTF-8", wrapBytes ("<A>\xff") },
        // ...and loops for ever on this.
        { "a processing instruction inside an element, with text after it",
          wrap ("<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.0\"/><?pi?> text</PARAMETERS>") },
        { "an attribute named twice",
          wrap ("<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.0\" value=\"5.0\"/></PARAMETERS>") },
        { "an attribute named twice, another between them",
          wrap ("<PARAMETERS><PARAM value=\"5.0\" id=\"Fuzz\" value=\"3.0\"/></PARAMETERS>") },
        // The framework's pool of names takes it for "L", and would give that
        // spelling to every instance that restores an "L" afterwards.
        { "a name spelt with an overlong sequence",
          wrapBytes ("<PARAMETERS><\xc1\x8c id=\"Fuzz\" value=\"3.0\"/></PARAMETERS>") },
        { "valid XML with a stray byte",
          wrapBytes ("<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.0\"/></PARAMETERS>\xfe") },
        // The plug-in writes a root and its children, nothing below them.
        { "an element one level below a parameter",
          wrap ("<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.0\"><x/></PARAM></PARAMETERS>") },
        // Well-formed, and deep enough to overflow the reader's stack: the
        // project that took hosts down held 30,000 levels in 210 KB.
        { "a million levels, then a parameter", wrapBytes (nestedState::text (1000000)) },
        { "a million levels never closed", wrapBytes (nestedState::text (1000000, "").substr (0, 1000000 * 3)) },
        // The reader expands a document type's entities, markup and all.
        { "30,000 levels inside an entity",
          wrapBytes ("<!DOCTYPE PARAMETERS [<!ENTITY e \"" + nestedState::text (30000, "") + "\">]>"
                     "<PARAMETERS>&e;<PARAM id=\"Fuzz\" value=\"3.0\"/></PARAMETERS>") },
    };

    for (const auto& c : cases)
    {
        GravelhoundAudioProcessor processor;
        setNonDefaults (processor);
        const auto before = snapshot (processor);
        const auto stateBefore = save (processor);

        restore (processor, c.blob);

        EXPECT_EQ (snapshot (processor), before) << c.name;
        // Comparing the saved bytes as well catches what the values cannot show, such as a
        // replaced root or an extra child left in the tree.
        EXPECT_EQ (save (processor), stateBefore) << c.name;
    }
}

TEST (State, RestoreRulesForPartialAndUnusualContent)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        std::map<std::string, float> changed; // everything else keeps its value
    };

    const auto header = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    const auto onlyFuzz = header + "<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.0\"/></PARAMETERS>";

    // In the case with two children for one parameter, Gate is given 2.0 and then nan. The last
    // child counts and nan keeps the current value, so Gate stays at 1.5 from setNonDefaults and
    // does not become 2.0. A child without a value is another matter: Tone goes to its default
    // 4.46 instead of keeping 9.25.
    const Case cases[] = {
        { "only Fuzz named", wrap (onlyFuzz), { { "Fuzz", 3.0f } } },
        { "length past the end is read to the end of the data",
          wrap (onlyFuzz, onlyFuzz.getNumBytesAsUTF8() + 1000), { { "Fuzz", 3.0f } } },
        { "Tone without a value takes its default",
          wrap (header + "<PARAMETERS><PARAM id=\"Tone\"/></PARAMETERS>"), { { "Tone", 4.46f } } },
        { "values are clamped and snapped into range",
          wrap (header + "<PARAMETERS><PARAM id=\"Fuzz\" value=\"20\"/><PARAM id=\"Bias\" value=\"-4\"/>"
                         "<PARAM id=\"BPM\" value=\"99.7\"/><PARAM id=\"BPMMode\" value=\"0.7\"/>"
                         "<PARAM id=\"GlassyCleans\" value=\"0.2\"/></PARAMETERS>"),
          { { "Fuzz", 11.0f }, { "Bias", 0.0f }, { "BPM", 100.0f }, { "BPMMode", 1.0f }, { "GlassyCleans", 0.0f } } },
        { "children are found by id, not order",
          wrap (header + "<PARAMETERS><PARAM id=\"Gate\" value=\"2\"/><PARAM id=\"unknown\" value=\"1\"/>"
                         "<PARAM id=\"Fuzz\" value=\"9\"/></PARAMETERS>"),
          { { "Gate", 2.0f }, { "Fuzz", 9.0f } } },
        { "a value that is not a number keeps the current value; infinities are clamped",
          wrap (header + "<PARAMETERS><PARAM id=\"Gate\" value=\"nan\"/><PARAM id=\"Fuzz\" value=\"inf\"/>"
                         "<PARAM id=\"Bias\" value=\"-inf\"/></PARAMETERS>"),
          { { "Fuzz", 11.0f }, { "Bias", 0.0f } } },
        { "of two children naming a parameter the last counts, and not-a-number still keeps the current value",
          wrap (header + "<PARAMETERS><PARAM id=\"Gate\" value=\"2.0\"/><PARAM id=\"Gate\" value=\"nan\"/>"
                         "<PARAM id=\"Bass\" value=\"nan\"/><PARAM id=\"Bass\" value=\"4.0\"/></PARAMETERS>"),
          { { "Bass", 4.0f } } },
        { "exponents too long to add up read as infinity or zero",
          wrap (header + "<PARAMETERS><PARAM id=\"Fuzz\" value=\"1e99999999999\"/>"
                         "<PARAM id=\"Bias\" value=\"-2e99999999999\"/>"
                         "<PARAM id=\"Gate\" value=\"5e-99999999999\"/></PARAMETERS>"),
          { { "Fuzz", 11.0f }, { "Bias", 0.0f }, { "Gate", 0.0f } } },
    };

    for (const auto& c : cases)
    {
        GravelhoundAudioProcessor processor;
        setNonDefaults (processor);
        // Starts from the values before the restore and overlays only the listed changes, so a
        // parameter the blob should not touch is checked too.
        auto expected = snapshot (processor);
        for (const auto& [id, value] : c.changed)
            expected[id] = value;

        restore (processor, c.blob);
        EXPECT_EQ (snapshot (processor), expected) << c.name;
    }
}

TEST (State, AWideStateIsAdoptedWhateverItsWidth)
{
    // Width costs the reader no depth: a hundred thousand foreign children
    // are kept, as any foreign child is.
    std::string text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>");
    for (int i = 0; i < 100000; ++i)
        text += "<PARAM id=\"x" + std::to_string (i) + "\" value=\"1\"/>";
    text += "<PARAM id=\"Fuzz\" value=\"3.0\"/></PARAMETERS>";

    GravelhoundAudioProcessor processor;
    restore (processor, wrapBytes (text));
    EXPECT_EQ (valueOf (processor, "Fuzz"), 3.0f);
    // The state names only Fuzz among the plug-in's own parameters, yet the save holds all nine
    // beside the 100,000 foreign children. A lost or doubled child would change the sum.
    EXPECT_EQ (xmlOf (save (processor))->getNumChildElements(), 100000 + 9);
}

// A host reads back what it set a switch to, and after a restore what the
// state holds, however far a value it set lay from 0 or 1.
TEST (State, SwitchesHoldExactlyTheirRestoredValue)
{
    // The host values lie on both sides of one half. With 0.628 the switch already rounds to 1, so
    // a restore of "1" that compared rounded values would see nothing to change and leave the host
    // reading 0.628.
    const struct { float hostValue; const char* restored; float expected; } cases[] = {
        { 0.31f,  "0", 0.0f },
        { 0.628f, "1", 1.0f },
        { 0.31f,  "1", 1.0f },
        { 0.628f, "0", 0.0f },
        { 0.628f, "0.7", 1.0f },
    };

    for (const auto& c : cases)
        for (const auto* id : { "BPMMode", "BPM_Host", "GlassyCleans" })
        {
            // A new processor for each pair, because an earlier restore would already have left
            // the switch at an exact 0 or 1.
            GravelhoundAudioProcessor processor;
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (c.hostValue);

            restore (processor, wrap (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS><PARAM id=\"")
                                      + id + "\" value=\"" + c.restored + "\"/></PARAMETERS>"));
            // getValue is what the host reads and valueOf what the processor reads. For a switch
            // both scales run from 0 to 1, so the same number must come out of each.
            EXPECT_EQ (parameter->getValue(), c.expected) << id << " set to " << c.hostValue << ", restored " << c.restored;
            EXPECT_EQ (valueOf (processor, id), c.expected) << id;
        }
}

TEST (State, ForeignRootIsAdoptedAndSavedAgain)
{
    GravelhoundAudioProcessor processor;
    setNonDefaults (processor);
    const auto before = snapshot (processor);

    restore (processor, wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SOMETHINGELSE/>"));
    EXPECT_EQ (snapshot (processor), before);

    const auto xml = xmlOf (save (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SOMETHINGELSE");
    // Every parameter is written back under the adopted root, with its kept value.
    EXPECT_EQ (xml->getNumChildElements(), 9);
    // A parameter with no child in the restored state keeps its value: 7.5 from setNonDefaults,
    // where a reset would give 0.
    EXPECT_EQ ((float) xml->getChildByAttribute ("id", "Fuzz")->getDoubleAttribute ("value"), 7.5f);
}

TEST (State, UnknownChildrenSurviveARoundTrip)
{
    GravelhoundAudioProcessor processor;
    restore (processor, wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                              "<PARAMETERS><PARAM id=\"fromTheFuture\" value=\"42\"/></PARAMETERS>"));

    const auto xml = xmlOf (save (processor));
    ASSERT_NE (xml, nullptr);
    const auto* kept = xml->getChildByAttribute ("id", "fromTheFuture");
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getDoubleAttribute ("value"), 42.0);
}

namespace
{
    // Damaged states a long fuzzing run found, kept in the fuzzer's seeds.
    juce::MemoryBlock seedState (const char* name)
    {
        juce::MemoryBlock block;
        // A file that cannot be read fails the test but still returns an empty block, as the fatal
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE (juce::File (GRAVELHOUND_STATE_SEEDS).getChildFile (name).loadFileAsData (block)) << name;
        return block;
    }

    juce::MemoryBlock canaryState()
    {
        const auto blob = canary::stateBlob();
        // The block takes its own copy of the bytes, so it outlives the local blob.
        return { blob.data(), blob.size() };
    }

    // What a save holds must read back: strictly UTF-8, and restoring it into
    // a fresh instance gives that instance the same values.
    void expectSaveReadsBack (GravelhoundAudioProcessor& p, const char* what)
    {
        const auto saved = save (p);
        // Skips the eight bytes of magic and length and leaves out the terminating zero: of a save
        // of 100 bytes, the 91 in the middle are checked.
        EXPECT_TRUE (text::isStrictUtf8 ({ static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9 }))
            << what << ": " << saved.toString();

        GravelhoundAudioProcessor reread;
        // Without this, a save that could not be read at all would pass whenever p holds the
        // defaults, because a fresh instance holds them too.
        setNonDefaults (reread);
        restore (reread, saved);
        EXPECT_EQ (snapshot (reread), snapshot (p)) << what;
    }
}

// Every instance in a host shares one process and the framework's pool of
// names, so what one damaged project holds must not reach another's save.
TEST (State, ADamagedStateSpoilsNoOtherInstancesSave)
{
    GravelhoundAudioProcessor first, second, third;
    // The order matters: the damaged states go first, so that any bad spelling is already in the
    // shared pool of names when the canary is restored.
    restore (first, seedState ("poison-first.state"));
    restore (second, seedState ("poison-second.state"));
    restore (third, canaryState());

    expectSaveReadsBack (second, "the second instance");
    expectSaveReadsBack (third, "the canary");
    // Shows that the canary was really adopted. Had it been refused, Tone would stand at its
    // default 4.46, and the check above would still pass.
    EXPECT_EQ (valueOf (third, "Tone"), 9.0f);
}

// The seeds hold every kind of damage that has spoiled a save: one once
// restored into a tree that saved a level deeper than the plug-in reads.
TEST (State, ADamagedStateSpoilsNotItsOwnSave)
{
    const auto seeds = juce::File (GRAVELHOUND_STATE_SEEDS).findChildFiles (juce::File::findFiles, false, "*.state");
    // With no seeds found, the loop below would run zero times and the test would pass without
    // checking anything.
    ASSERT_FALSE (seeds.isEmpty());
    for (const auto& seed : seeds)
    {
        GravelhoundAudioProcessor processor;
        // The pointer to the name belongs to a temporary String that lives until the end of this
        // statement, so it must not be kept in a variable for the next one.
        restore (processor, seedState (seed.getFileName().toRawUTF8()));
        expectSaveReadsBack (processor, seed.getFileName().toRawUTF8());
    }
}
