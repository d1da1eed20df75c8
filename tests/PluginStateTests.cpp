// The framework-free state (core/PluginState.h) held to the processor itself:
// every state seed and a table of the cases its rules and the framework's
// reader turn on, restored into both from the same values, must leave the
// same values and save the same bytes. Then the pieces it reads and writes
// by, each against the framework's own: its numbers, and the C library's
// classes of characters it carries.

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "CanaryState.h"
#include "PluginStateComparison.h"
#include "core/FrameworkNumbers.h"
#include "core/LocaleCharacters.h"
#include "plugin/Parameters.h"

namespace
{
    using stateComparison::HostValues;

    // The C library's classes as hosts have them, for the framework's reader.
    class InUtf8Locale : public ::testing::Test
    {
    protected:
        // Runs before each test of the fixture. If the locale is not installed, the assertion
        // fails and googletest skips the test body, so no comparison runs under the wrong
        // character classes.
        void SetUp() override
        {
            // A null locale only asks for the current one. The answer is copied into a string
            // because the next setlocale call may overwrite the buffer it points to.
            before = std::setlocale (LC_ALL, nullptr);
            ASSERT_NE (std::setlocale (LC_ALL, "C.UTF-8"), nullptr);
        }

        // The locale belongs to the whole process, so it is put back for tests outside this
        // fixture. TearDown runs even when SetUp failed, and before is set by then.
        void TearDown() override   { std::setlocale (LC_ALL, before.c_str()); }

    private:
        std::string before;
    };

    // Wraps the text as a saved state and copies it into the unsigned bytes that both sides'
    // restore takes.
    std::vector<std::uint8_t> blobOf (const std::string& text)
    {
        const auto blob = canary::wrappedAsState (text);
        return { blob.begin(), blob.end() };
    }

    // Puts the XML declaration and one space, 39 characters in all, before the body. The wrapper
    // test's offsets count on that length.
    std::string declared (const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + body;
    }

    // The values a restore starts from: new; every one moved, a switch left
    // between its states as a host may leave it, BPM between two steps; and
    // at the ends of their ranges.
    const std::vector<std::pair<const char*, HostValues>> startingValues {
        { "new", {} },
        { "moved", { { 0, 7.5f }, { 1, 0.31f }, { 2, 97.4f }, { 3, 1.0f }, { 4, 9.25f },
                     { 5, 3.0f }, { 6, 1.5f }, { 7, 8.0f }, { 8, 0.7f } } },
        { "at the ends", { { 0, 11.0f }, { 2, 500.0f }, { 4, 0.0f }, { 7, 10.0f }, { 8, 1.0f } } },
    };

    // Runs one blob six times, from three sets of starting values, each both just set and already
    // saved. It asks only for agreement: a blob that both sides refuse passes as well as one that
    // both adopt, provided values and saved bytes match too.
    void expectBothAgree (const std::vector<std::uint8_t>& blob, const std::string& name)
    {
        // The number beside each value is the parameter's position in the processor's list, from 0
        // for Fuzz to 8 for GlassyCleans. Positions left out keep their defaults.
        for (const auto& [start, values] : startingValues)
        {
            for (const bool settled : { false, true })
            {
                // restoreBoth returns the processor's outcome first. Both sides are built anew in
                // each call, so nothing carries over between runs.
                const auto [native, frameworkFree] = stateComparison::restoreBoth (blob, values, settled);
                EXPECT_EQ (frameworkFree, native)
                    << name << ", from values " << start << (settled ? " saved" : " just set")
                    << "\nprocessor:      " << stateComparison::describe (native)
                    << "\nframework-free: " << stateComparison::describe (frameworkFree);
            }
        }
    }
}

TEST_F (InUtf8Locale, EveryStateSeedRestoresAndSavesAsTheProcessor)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator (GRAVELHOUND_STATE_SEEDS))
    {
        std::ifstream file (entry.path(), std::ios::binary);
        // Reading through istreambuf_iterator keeps white space and zero bytes, which formatted
        // reading would skip or mangle. The empty braces are the end-of-stream iterator.
        const std::vector<std::uint8_t> blob { std::istreambuf_iterator<char> (file), {} };
        expectBothAgree (blob, entry.path().filename().string());
        ++seeds;
    }
    // Without this, an empty directory would pass with nothing compared.
    EXPECT_GT (seeds, 0);
}

// What the framework's reader makes of a text, the plug-in's rules before it
// and the tree after it, each in a state of its own.
TEST_F (InUtf8Locale, EveryReadingRuleAsTheProcessor)
{
    // The rows state no expected result, since the processor supplies it. Some literals are split,
    // as in the middle dot's row, because a hex escape takes in every hex digit after it: the b
    // that follows \xB7 would otherwise become part of the escape.
    const std::vector<std::pair<const char*, std::string>> cases {
        // The reader's leniency.
        { "a root left open", "<PARAMETERS" },
        { "a root with an attribute, left open", "<PARAMETERS a=\"1\"" },
        { "a quote left open at the end", "<PARAMETERS a=\"" },
        { "an unquoted value ends its element", "<PARAMETERS><PARAM id=Fuzz value=\"3\"/><PARAM id=\"Bass\" value=\"4\"/></PARAMETERS>" },
        { "a close tag of any name", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"3\"></x></y>" },
        { "a gap after the '<'", "< PARAMETERS><  PARAM id=\"Fuzz\" value=\"2\"/></PARAMETERS>" },
        { "spaces round '='", "<PARAMETERS><PARAM id = 'Fuzz' value\t=\n\"5\"/></PARAMETERS>" },
        { "comments, CDATA and text", "<!-- a --><PARAMETERS>text<!--b--><![CDATA[<PARAM id=\"Fuzz\" value=\"9\"/>]]>"
                                      "<PARAM id=\"Gate\" value=\"2\">inside</PARAM> &amp; more</PARAMETERS>" },
        { "a comment among attributes", "<PARAMETERS><PARAM <!-- c --> id=\"Fuzz\" value=\"4\"/></PARAMETERS>" },
        { "whatever follows the root", "<PARAMETERS/><PARAMETERS><PARAM id=\"Fuzz\" value=\"4\"/></PARAMETERS> junk" },
        { "a close tag left open", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"4\"/></PARAMETERS" },
        // The reader's failures.
        { "no root", "" },
        { "only text", "PARAMETERS" },
        { "a tag name missing", "<PARAMETERS>< /></PARAMETERS>" },
        { "no '=' after a name", "<PARAMETERS><PARAM id \"Fuzz\"/></PARAMETERS>" },
        { "an illegal character", "<PARAMETERS><PARAM id=\"Fuzz\" !/></PARAMETERS>" },
        { "an element left open", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"4\">" },
        { "a quote left open", "<PARAMETERS><PARAM id=\"Fuzz value=4/></PARAMETERS>" },
        { "a comment left open", "<PARAMETERS><!-- <PARAM id=\"Fuzz\" value=\"4\"/></PARAMETERS>" },
        { "a CDATA left open", "<PARAMETERS><![CDATA[ </PARAMETERS>" },
        { "a UTF-8 byte order mark", "\xEF\xBB\xBF<PARAMETERS/>" },
        // The plug-in's rules.
        { "a document type", "<!DOCTYPE x [<!ENTITY e \"<PARAM id='Fuzz' value='5'/>\">]><PARAMETERS>&e;</PARAMETERS>" },
        { "an unknown entity", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"&five;\"/></PARAMETERS>" },
        { "an entity cut short", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"&amp\"/></PARAMETERS>" },
        { "a number of no digits", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"&#;\"/></PARAMETERS>" },
        { "a hex number of nine digits", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"&#x000000034;\"/></PARAMETERS>" },
        { "a number of thirteen digits", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"&#0000000000052;\"/></PARAMETERS>" },
        { "a processing instruction inside", "<PARAMETERS><?x?><PARAM id=\"Fuzz\" value=\"4\"/></PARAMETERS>" },
        { "a second declaration", "<?xml version=\"1.0\"?><PARAMETERS/>" },
        { "a child's child", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"4\"><X/></PARAM></PARAMETERS>" },
        { "an attribute named twice", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"4\" value=\"5\"/></PARAMETERS>" },
        { "not UTF-8", "<PARAMETERS a=\"\xC1\x8C\"/>" },
        // References as the framework resolves them.
        { "the five named, in any case", "<PARAMETERS x=\"&amp;&QUOT;&Apos;&lT;&gt;\"><PARAM id=\"F&#117;&#x7A;z\" value=\"&#x34;.5\"/></PARAMETERS>" },
        { "a long s for an s", "<PARAMETERS x=\"&apo\xC5\xBF;\"/>" },
        { "numbers past Unicode", "<PARAMETERS a=\"&#x110000;\" b=\"&#xFFFFFFFF;\" c=\"&#4294967296;\" d=\"&#999999999999;\"/>" },
        { "a number that decodes to nothing", "<PARAMETERS a=\"x&#x400000;y\" b=\"&#0;z\"><PARAM id=\"Fuzz&#x400000;junk\" value=\"6\"/></PARAMETERS>" },
        { "surrogates and controls", "<PARAMETERS a=\"&#xD800;&#1;&#10;&#13;\t\"/>" },
        // Names beyond ASCII, as the C library classes them.
        { "letters and digits in names", "<PARAMETERS \xC3\xA9t\xC3\xA9=\"1\" \xD9\xA3=\"2\"><\xE6\x97\xA5 a=\"1\"/></PARAMETERS>" },
        { "a middle dot ends a name", "<PARAMETERS a\xC2\xB7" "b=\"1\"/>" },
        { "a space beyond ASCII between attributes", "<PARAMETERS\xE3\x80\x80" "a=\"1\"\xE2\x80\x83" "b=\"2\"/>" },
        // The tree and the parameters.
        { "only Fuzz", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"5.5\"/></PARAMETERS>" },
        { "Tone without a value", "<PARAMETERS><PARAM id=\"Tone\"/></PARAMETERS>" },
        { "another root, no children", "<SOMETHING a=\"1\"/>" },
        { "children that name no parameter", "<PARAMETERS><PARAM id=\"Fuzzy\" value=\"1\"/><X/><PARAM value=\"3\"/></PARAMETERS>" },
        { "a child of another type naming one", "<PARAMETERS><FOO id=\"Bass\" value=\"7\" extra=\"e\"/></PARAMETERS>" },
        { "a parameter named twice", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"2\"/><PARAM id=\"Fuzz\" value=\"9\"/><PARAM id=\"Fuzz\"/></PARAMETERS>" },
        { "out of every range", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"20\"/><PARAM id=\"Bias\" value=\"-3\"/><PARAM id=\"BPM\" value=\"1e9\"/>"
                                "<PARAM id=\"BPMMode\" value=\"7\"/><PARAM id=\"GlassyCleans\" value=\"-inf\"/><PARAM id=\"Tone\" value=\"inf\"/></PARAMETERS>" },
        { "BPM between steps", "<PARAMETERS><PARAM id=\"BPM\" value=\"120.5\"/><PARAM id=\"BPMMode\" value=\"0.5\"/><PARAM id=\"BPM_Host\" value=\"0.50001\"/></PARAMETERS>" },
        { "numbers the reader reads oddly", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"  +.5e1x\"/><PARAM id=\"Bass\" value=\"0.0000000000000000000012\"/>"
                                            "<PARAM id=\"Gate\" value=\"123456789012345678901234\"/><PARAM id=\"Tone\" value=\"\xE2\x80\x83" "4.46\"/>"
                                            "<PARAM id=\"Bias\" value=\"-0\"/><PARAM id=\"BPM\" value=\"1e-400\"/></PARAMETERS>" },
        { "numbers that are none", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"nan\"/><PARAM id=\"Bass\" value=\"NaNx\"/><PARAM id=\"Gate\" value=\"e5\"/>"
                                   "<PARAM id=\"Tone\" value=\"\"/><PARAM id=\"Bias\" value=\"-\"/></PARAMETERS>" },
        { "long exponents", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"1e0000000000005\"/><PARAM id=\"Bass\" value=\"1e99999999999\"/>"
                            "<PARAM id=\"Gate\" value=\"1e-99999999999\"/></PARAMETERS>" },
        { "values the tree keeps as doubles", "<PARAMETERS><PARAM id=\"Fuzz\" value=\"3.14159265358979\"/><PARAM id=\"Bass\" value=\"1e-7\"/>"
                                              "<PARAM id=\"Gate\" value=\"10.999999999\"/><PARAM id=\"Bias\" value=\"2.6\"/></PARAMETERS>" },
        { "binary values", "<PARAMETERS base64:blob=\"5.ABCdef+\" base64:=\"0.\" base64:plain=\"no point\">"
                           "<PARAM base64:id=\"3.ABC\" id=\"Fuzz\" base64:value=\"4.AAAAAA\" value=\"7\"/>"
                           "<PARAM id=\"Bass\" base64:value=\"-0.\"/><PARAM base64:base64:x=\"1.A\" base64:x=\"2.B\"/></PARAMETERS>" },
    };

    // The declaration goes in front of each body here, so the row with a declaration of its own
    // has two, and the byte order mark stands in the middle of the text.
    for (const auto& [name, body] : cases)
        expectBothAgree (blobOf (declared (body)), name);
    // The same bodies without the declaration. Now the row of the second declaration has just one,
    // the byte order mark comes first in the text, and the row without a root is an empty text.
    for (const auto& [name, body] : cases)
        expectBothAgree (blobOf (body), std::string (name) + ", undeclared");
}

TEST_F (InUtf8Locale, EveryWrapperAsTheProcessor)
{
    const auto text = declared ("<PARAMETERS><PARAM id=\"Fuzz\" value=\"3\"/></PARAMETERS>");
    // Overwrites the length that the wrapper states and then drops cut bytes from the end, so the
    // stated and the actual length can be set apart.
    const auto withLength = [&] (std::uint32_t length, std::size_t cut = 0)
    {
        auto blob = blobOf (text);
        // The length sits in bytes 4 to 7, after the magic number, lowest byte first. 100000 is
        // 0x186A0, so the bytes become A0, 86, 01, 00.
        for (int i = 0; i < 4; ++i)
            blob[4 + (std::size_t) i] = (std::uint8_t) (length >> (8 * i));
        blob.resize (blob.size() - cut);
        return blob;
    };

    const auto whole = blobOf (text);
    auto otherMagic = whole;
    // Flips a single bit, so the magic number is wrong while length and text stay intact.
    otherMagic[0] ^= 1;
    auto zeroInside = whole;
    // Eight bytes of header, then 40 into the text. The declaration fills positions 0 to 38 and
    // the root's opening bracket is at 39, so the zero replaces the P of PARAMETERS.
    zeroInside[8 + 40] = 0;

    // A stated length of 50 keeps the 39 characters of the declaration and 11 more, which end
    // right after the root's name and leave its tag open. 0x80000000 is the lowest value of a
    // signed 32-bit length. The eight-byte row is a header with no text behind it.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases {
        { "empty", {} },
        { "eight bytes", { whole.begin(), whole.begin() + 8 } },
        { "another magic number", otherMagic },
        { "a length of zero", withLength (0) },
        { "a negative length", withLength (0x80000000u) },
        { "a length past the end", withLength (100000) },
        { "a length cutting the text", withLength (50) },
        { "cut before its end", withLength ((std::uint32_t) text.size(), 20) },
        { "a zero inside the text", zeroInside },
    };
    for (const auto& [name, blob] : cases)
        expectBothAgree (blob, name);
}

TEST_F (InUtf8Locale, NumbersReadAndWrittenAsTheFramework)
{
    // Every double a float parameter's value can be, and doubles of any size.
    std::mt19937 random (7);
    // Chosen by hand for the edges: both zeros, the smallest double above zero (5e-324), infinity,
    // values just beside 1e6 and 1e-5, and float defaults widened to double, which carry more
    // digits than 4.46 or 2.6 show.
    std::vector<double> doubles { 0.0, -0.0, 1.0, 1e6, 999999.9999, 1e-5, 1.00001e-5, 0.1, 1e300, -2.5e-308,
                                  5e-324, std::numeric_limits<double>::infinity(), 4.46f, 2.6f, 123456.5, 0.00123 };
    for (int i = 0; i < 20000; ++i)
    {
        // Taking random bits as a float reaches every exponent, tiny and huge alike, where random
        // numbers from a range would cluster near its top. Infinities stay in and NaNs are left
        // out.
        std::uint32_t bits = random();
        float f;
        std::memcpy (&f, &bits, sizeof f);
        if (! std::isnan (f))
            doubles.push_back (f);
        // A fraction from 0 up to but not including 1, scaled by a power of two from -40 to 39.
        // Its 32 random bits are more than a float's 24, so these doubles need not be values that
        // a float can hold.
        doubles.push_back (std::ldexp ((double) random() / 4294967296.0, (int) (random() % 80) - 40));
    }
    // The framework's own conversion of the same double is the expected text, character for
    // character.
    for (const auto d : doubles)
        EXPECT_EQ (frameworkNumbers::doubleToText (d), juce::var (d).toString().toStdString()) << d;

    // White space beyond ASCII, signs, lone points, unfinished exponents, named values, and
    // numbers too large or too small for a double. Literals are split where a digit follows a hex
    // escape, which would otherwise take it in.
    std::vector<std::string> texts { "", "5", " 5", "\xE2\x80\x83" "5", "+5", "-5", ".5", "5.", "-.5e-3", "1e", "1e+",
                                     "0x10", "1,5", "nan", "-NaN", "inf", "-Infinity", "in", "1e309", "1e-309",
                                     "123456789012345678901234567890", "0.000000000000000000000000001",
                                     "1e0000000000000000000012", "1e12345678901", "\xC2\xA0" "5", "\xE3\x80\x80-7" };
    for (int i = 0; i < 20000; ++i)
    {
        std::string t;
        // The length, 0 to 11, is drawn once, before the loop starts. The 17 characters are those
        // that numbers are made of, plus a space and an x, so many texts come close to being
        // numbers or stop being one partway.
        for (auto length = random() % 12; length > 0; --length)
            t += "0123456789.eE+- x"[random() % 17];
        texts.push_back (t);
    }
    for (const auto& t : texts)
    {
        // The leading colons pick the global numberFromText, which takes a framework string, as
        // the reference for the function of the same name in frameworkNumbers.
        const auto expected = ::numberFromText (juce::String::fromUTF8 (t.data(), (int) t.size()));
        const auto got = frameworkNumbers::numberFromText (t.c_str());
        // Comparing bytes tells -0 from 0, which == treats as equal. NaN needs the second test,
        // because two NaNs may differ in their bits and never compare equal.
        EXPECT_TRUE (std::memcmp (&expected, &got, sizeof got) == 0 || (std::isnan (expected) && std::isnan (got)))
            << "\"" << t << "\": " << got << " for " << expected;
        // Whole numbers are read by a separate function, so the same texts are held against the
        // framework's integer reading too.
        EXPECT_EQ (frameworkNumbers::readInt (t.c_str()), juce::String::fromUTF8 (t.data(), (int) t.size()).getIntValue()) << t;
    }
}

TEST_F (InUtf8Locale, CharacterClassesAsThisMachinesCLibrary)
{
    // Goes through every code point up to Unicode's last, surrogates included. The assertions stop
    // at the first mismatch, where expectations could print over a million.
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c)
    {
        // The C functions return any nonzero number for yes, so the result is turned into a bool
        // before it is compared.
        ASSERT_EQ (localeCharacters::isSpace (c), std::iswspace ((wint_t) c) != 0) << std::hex << c;
        ASSERT_EQ (localeCharacters::isLetterOrDigit (c), std::iswalnum ((wint_t) c) != 0) << std::hex << c;
        const auto upper = (std::uint32_t) std::towupper ((wint_t) c);
        // Only a capital within ASCII is taken; otherwise the character stays as it is. So a gives
        // A, and é stays é because its capital É is 0xC9, above 127. A long s gives S, which is
        // why it can stand for an s in an entity's name.
        ASSERT_EQ (localeCharacters::upperIfAscii (c), upper < 128 ? upper : c) << std::hex << c;
    }
}

// The framework makes room for whatever size a binary value states before it
// reads a character: a negative size took every host down (std::bad_alloc),
// and 2,000,000,000 took 42 s and 7 GB. Both sides refuse a state whose binary
// value states more bytes than its characters carry, or fewer than none, and
// adopt one that states what it carries.
TEST_F (InUtf8Locale, ABinaryValueMustStateWhatItCarries)
{
    // Each character after the point carries six bits. Four of them make 24 bits, or 3 bytes, so a
    // stated 3 is adopted and a stated 4 is refused. A value without a point states no size and is
    // adopted.
    const struct { const char* value; bool adopted; } cases[] = {
        { "-1.", false },
        { "2000000000.A", false },
        { "99999999999.AAAA", false },
        { "4.AAAA", false },
        { "3.AAAA", true },
        { "0.", true },
        { "no point at all", true },
    };
    for (const auto& c : cases)
    {
        // The rest of the state is well-formed, so a refusal can only come from the binary value.
        const auto blob = blobOf (declared (std::string ("<PARAMETERS base64:a=\"") + c.value + "\"><PARAM id=\"Fuzz\" value=\"7\"/></PARAMETERS>"));
        stateComparison::Native native;
        // Checks the processor against the table first, since expectBothAgree would also pass if
        // both sides were wrong in the same way.
        EXPECT_EQ (native.restore (blob).adopted, c.adopted) << c.value;
        expectBothAgree (blob, c.value);
    }
}
