#pragma once

// An automation lane as the renderer plays it: points of (time, value) in the
// parameter's own units, joined by straight lines and held flat before the
// first point and after the last. Like a host, the renderer reads the lane
// once per block, at the block's first sample.

#include <vector>

#include <juce_core/juce_core.h>

struct AutomationLane
{
    struct Point
    {
        double seconds = 0.0, value = 0.0;
    };

    juce::String parameter;
    std::vector<Point> points;   // never empty, times rising (equal times make a step)

    double valueAt (double seconds) const;
};

struct ParsedLane
{
    AutomationLane lane;
    juce::String error;   // empty when the text was accepted
};

// "NAME=TIME:VALUE,TIME:VALUE,...", times in seconds from the start.
ParsedLane parseAutomationLane (const juce::String& text);
