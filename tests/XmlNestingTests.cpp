#include <gtest/gtest.h>

#include <string>

#include "plugin/XmlNesting.h"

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
        { "a stray closing tag before the root", "</x><a><b/></a>", 2 },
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
        { "names beyond ASCII", "<a><\xc3\xa9 \xc3\xa9=\"1\"><c/></\xc3\xa9></a>", 3 },
        { "a '<' with no name", "<a>< ><b/></a>", 2 },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (xmlNesting::nestsNoDeeperThan (c.text, c.depth)) << c.name;
        if (c.depth > 0)
            EXPECT_FALSE (xmlNesting::nestsNoDeeperThan (c.text, c.depth - 1)) << c.name;
    }
}

// The reader expands the entities a document type defines, markup and all,
// so what they hold can nest to any depth: no text with one passes.
TEST (XmlNesting, RefusesADocumentType)
{
    for (const auto* text : { "<!DOCTYPE a><a/>",
                              "<!DOCTYPE a [ <!ENTITY e \"<b><b><b>&e;</b></b></b>\"> ]><a>&e;</a>",
                              "<a><!DOCTYPE b></a>" })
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
