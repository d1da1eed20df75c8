#pragma once

// How deep the framework's reader nested the elements it built, the root
// being level 1 and text elements left out, as the plug-in's count of a
// text's nesting counts them.

#include <algorithm>

#include <juce_core/juce_core.h>

inline int elementDepth (const juce::XmlElement& element)
{
    int below = 0;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            below = std::max (below, elementDepth (*child));
    return below + 1;
}
