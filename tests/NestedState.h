#pragma once

// The plug-in's state nested deep: its root holding `levels` elements one
// inside another, the innermost holding `inner`. Well-formed, and the shape
// of the 210 KB project whose 30,000 levels overflowed the stack of every
// host's XML reader. Framework-free, for the unit, module and format tests
// alike.

#include <string>

#include "CanaryState.h"

namespace nestedState
{
    inline std::string text (int levels, const std::string& inner = "<PARAM id=\"Fuzz\" value=\"8.0\"/>")
    {
        std::string nested = "<PARAMETERS>";
        for (int i = 0; i < levels; ++i)
            nested += "<a>";
        nested += inner;
        for (int i = 0; i < levels; ++i)
            nested += "</a>";
        return nested + "</PARAMETERS>";
    }

    inline std::string blob (int levels)
    {
        return canary::wrappedAsState ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + text (levels));
    }
}
