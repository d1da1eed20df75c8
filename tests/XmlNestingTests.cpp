#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include <juce_core/juce_core.h>

#include "tests/ElementDepth.h"
#include "plugin/XmlNesting.h"

namespace
{
    // How deep the framework's reader nests the elements of a text, or
    // nothing when it builds no tree.
    std::optional<int> readerDepth (const std::string& text)
    {
        if (const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())))
            return elementDepth (*xml);
        return std::nullopt;
    }

    // The count is exact: the text passes at the depth it nests to, not one
    // level less; and where the reader builds a tree, that is the tree's depth.
    void expectDepth (const std::string& text, int depth, const std::string& name)
    {
        EXPECT_TRUE (xmlNesting::nestsNoDeeperThan (text, depth)) << name;
        if (depth > 0)
        {
            EXPECT_FALSE (xmlNesting::nestsNoDeeperThan (text, depth - 1)) << name;
        }
        if (const auto read = readerDepth (text))
        {
            EXPECT_EQ (*read, depth) << name;
        }
    }

    // Hosts run in the user's locale, and the reader asks the C library which
    // characters beyond ASCII are spaces and letters.
    struct InLocale
    {
        explicit InLocale (const char* name) : before (std::setlocale (LC_ALL, nullptr)) { std::setlocale (LC_ALL, name); }
        ~InLocale() { std::setlocale (LC_ALL, before.c_str()); }
        std::string before;
    };
}

// The count must reach at least the depth the framework's reader would, or
// a deep text gets past it; and it must not count what the reader skips, or
// sound state is refused.
TEST (XmlNesting, CountsTheLevelsTheReaderDescendsAndNoOthers)
{
    const struct { const char* name; std::string text; int depth; } cases[] = {
        { "the plug-in's own state",
          R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="Fuzz" value="8.0"/></PARAMETERS>)", 2 },
        { "a root alone", "<PARAMETERS/>", 1 },
        { "open and close tags", "<a><b><c></c></b></a>", 3 },
        { "no elements", "just text", 0 },
        { "a quoted '>' inside a start tag", R"(<a x=">"><b y='>' z="/>"/></a>)", 2 },
        { "a quoted '/' before the tag's end", R"(<a x="/"><b/></a>)", 2 },
        { "a start tag with space before its name", "< a>< b/></a>", 2 },
        { "tags inside a comment", "<a><!-- <b><c><d> --></a>", 1 },
        { "tags inside CDATA", "<a><![CDATA[<b><c><d>]]></a>", 1 },
        { "closing tags the reader does not match by name", "<a><b></x><c></y></z>", 2 },
        { "a closing tag before the root, where the reader finds no root", "</x><a><b/></a>", 0 },
        { "a start tag cut short", "<a><b><c", 3 },
        { "a start tag cut short inside a quote", R"(<a><b x=">)", 2 },
        { "an unclosed comment", "<a><!-- <b><c>", 1 },
        // Damage the reader reads past without an error: the element ends at
        // it, opening nothing, and what follows is its parent's.
        { "a value without quotes", "<a><b x=y><c/><d/></a>", 2 },
        { "a name without '='", "<a><b x><c/></a>", 2 },
        { "a stray character among the attributes", R"(<a><b "x"><c/></a>)", 2 },
        // ...and what it passes over inside a tag, a '/>' included.
        { "a comment between attributes", R"(<a <!-- /> --> x="1"><b><c/></b></a>)", 3 },
        { "white space around '='", "<a x \n=\t'1' ><b/></a>", 2 },
        { "a name beyond ASCII, no letter in the C locale: the element around ends",
          "<a><\xc3\xa9 \xc3\xa9=\"1\"><c/></\xc3\xa9></a>", 1 },
        { "a '<' with no name, where the element around ends", "<a>< ><b/></a>", 1 },
        { "a document type inside an element, which ends it", "<a><!DOCTYPE b><c/></a>", 1 },
        { "a closing tag cut before its '>', which closes every level", "<a><b></b", 2 },
        // The references the framework writes, wherever it writes them.
        { "references in values and text",
          "<a x=\"&amp;&QUOT;&apos;&lt;&gt;&#10;&#x1F600;\">&amp;&lt;b&gt;<b y='&#39;'/>&#233;</a>", 2 },
    };

    for (const auto& c : cases)
        expectDepth (c.text, c.depth, c.name);
}

TEST (XmlNesting, FollowsTheReadersSpacesAndLettersInTheHostsLocale)
{
    const InLocale utf8 ("C.UTF-8");
    ASSERT_STREQ (std::setlocale (LC_ALL, nullptr), "C.UTF-8");

    // An ideographic space and a line separator between a name and its
    // attributes, where a count of ASCII spaces alone sees one long name and
    // no element opening.
    expectDepth ("<a\xe3\x80\x80x=\"1\"><b\xe2\x80\xa8y='2'><c/></b></a>", 3, "spaces beyond ASCII");
    expectDepth ("<\xc3\xa9t\xc3\xa9 \xc3\xa9=\"1\"><b/></\xc3\xa9t\xc3\xa9>", 2, "letters beyond ASCII");
    // What the reader counts as neither: the element ends at it.
    expectDepth ("<a><b\xc2\x85><c/></a>", 2, "a next-line character");
}

// The reader takes everything from an '&' to the next ';' as one entity, a
// closing quote or tag included, expands one it does not know into its name,
// and parses that as markup when it starts with '<'; cut short after "&#x",
// it reads past the end of the text. Saved data never holds such an '&'.
TEST (XmlNesting, RefusesAnyReferenceTheFrameworkNeverWrites)
{
    for (const auto* text : { R"(<a><b x="&" y="1"/></a>;"><c><d/></c></a>)",
                              "<a>&<b><c></c></c></b>;<d><e/></d></a>",
                              "<a>&unknown;</a>",
                              "<a>&</a>",
                              R"(<a x="&#x)",
                              "<a>&#;</a>",
                              "<a>&#12a;</a>",
                              "<a>&#x123456789;</a>",
                              "<a>&#1234567890123;</a>" })
        EXPECT_FALSE (xmlNesting::nestsNoDeeperThan (text, 1000)) << text;
}

// The reader expands the entities a document type defines, markup and all,
// so what they hold can nest to any depth: no text with one passes.
TEST (XmlNesting, RefusesADocumentType)
{
    for (const auto* text : { "<!DOCTYPE a><a/>",
                              "<!DOCTYPE a [ <!ENTITY e \"<b><b><b>&e;</b></b></b>\"> ]><a>&e;</a>",
                              " <!-- first --> <!DOCTYPE a><a/>" })
        EXPECT_FALSE (xmlNesting::nestsNoDeeperThan (text, 1000)) << text;
}

TEST (XmlNesting, StopsAtTheFirstLevelTooDeepWhateverFollows)
{
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    EXPECT_FALSE (xmlNesting::nestsNoDeeperThan (deep, 2));
    EXPECT_TRUE (xmlNesting::nestsNoDeeperThan (deep, 1000000));

    std::string wide = "<PARAMETERS>";
    for (int i = 0; i < 100000; ++i)
        wide += "<PARAM id=\"x\"/><PARAM></PARAM>";
    EXPECT_TRUE (xmlNesting::nestsNoDeeperThan (wide + "</PARAMETERS>", 2));
}
