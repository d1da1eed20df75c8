#pragma once

// Numbers typed on the command line.

#include <cmath>
#include <cstdlib>

#include <juce_core/juce_core.h>

// Whether the whole text, spaces aside, is one finite decimal number.
inline bool readNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return false;

    char* end = nullptr;
    value = std::strtod (trimmed.c_str(), &end);
    return end == trimmed.c_str() + trimmed.size() && std::isfinite (value);
}
