// libFuzzer harness: the count of how deep a saved state's text nests, held
// to the framework's reader itself. Any bytes are taken as the text, or, when
// they start with the state wrapper's magic number, the text it wraps. Where
// the plug-in's rules let a text through, and the reader builds a tree from
// it, the count must be exact: the text passes at the tree's depth and not
// one level less. A count that comes out lower than the reader's is a hole
// through which a state nested deep enough to overflow a host's stack gets
// in; one that comes out higher refuses a state the plug-in could read.
//
// Run in a UTF-8 locale, as hosts are, so that the reader's spaces and
// letters beyond ASCII are the C library's full ones.

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <juce_core/juce_core.h>

#include "plugin/SavedStateRules.h"
#include "tests/ElementDepth.h"

namespace
{
    // Deep enough for any shape a mutation builds, shallow enough that the
    // reader's recursion stays far inside the stack.
    constexpr int deepestChecked = 64;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    std::setlocale (LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::string_view text (reinterpret_cast<const char*> (data), size);
    if (const auto wrapped = savedState::unwrappedText (data, (int) size); wrapped && text.substr (0, 4) == "VC2!")
        text = *wrapped;
    text = text.substr (0, text.find ('\0'));

    if (! savedState::isReadableXml (text, deepestChecked))
        return 0;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    if (xml == nullptr)
        return 0;

    const auto depth = elementDepth (*xml);
    if (! savedState::isReadableXml (text, depth) || savedState::isReadableXml (text, depth - 1))
        __builtin_trap();
    return 0;
}
