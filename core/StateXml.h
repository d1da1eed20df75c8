#pragma once

// The XML of a saved state, read and written as the processor reads and
// writes it through the framework (juce_XmlDocument.cpp, juce_XmlElement.cpp
// in JUCE 7.0.5), without the framework. What the framework's reader accepts
// of its leniency (an element left open at the end of the text, a close tag
// of any name, an attribute without quotes ending its element), this accepts;
// what it fails on, this fails on; and what the plug-in refuses before the
// reader sees it (plugin/SavedStateRules.cpp), this refuses too: text that is
// not strict UTF-8, a processing instruction other than the declaration at
// the start, a document type, a reference other than the five the writer
// writes and a character's number, anything nested below the parameters'
// level, and an element naming an attribute twice.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stateXml
{
    // An element as the reader makes it, its text left out: the tree the
    // state becomes keeps none. Names and values hold the framework's bytes
    // (core/FrameworkUtf8.h): a value's references are resolved as the
    // framework resolves them.
    struct Element
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::vector<Element> children;
    };

    // How deep the plug-in's own state nests: the root, and a child per
    // parameter under it.
    constexpr int deepestState = 2;

    // The root element of the text, as the framework's reader reads it, or
    // none if the processor would not adopt it.
    std::optional<Element> read (std::string_view text);

    // The text the framework writes for the element in a saved state: its
    // declaration, a space, then the element on one line.
    std::string write (const Element& root);
}
