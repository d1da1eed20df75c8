/*
 * Parses the text of an automation lane and works out its value at a given time by linear
 * interpolation. The parser refuses a lane without points or with times that go back, and valueAt
 * relies on both: it reads the first point unchecked and searches forward in time order.
 */
#include "Automation.h"

#include "NumberText.h"

double AutomationLane::valueAt (double seconds) const
{
    // Besides holding the first value, this return ensures that the search below passes at least
    // one point, so next - 1 is a valid index.
    if (seconds < points.front().seconds)
        return points.front().value;

    // The last point at or before this time, and the one after it.
    size_t next = 0;
    // Stepping past equal times makes the later point win: with 1:0,1:5 the value at 1 s is 5. It
    // also leaves the next point strictly later, so the division below is never by zero.
    while (next < points.size() && points[next].seconds <= seconds)
        ++next;

    const auto& before = points[next - 1];
    if (next == points.size())
        return before.value;

    const auto& after = points[next];
    // Between 2:10 and 4:20, a time of 3 s gives a fraction of 0.5 and a value of 15.
    const auto fraction = (seconds - before.seconds) / (after.seconds - before.seconds);
    return before.value + (after.value - before.value) * fraction;
}

ParsedLane parseAutomationLane (const juce::String& text)
{
    ParsedLane parsed;
    auto fail = [&] (const juce::String& message)
    {
        parsed.error = "--automate " + message;
        return parsed;
    };

    const auto name = text.upToFirstOccurrenceOf ("=", false, false).trim();
    if (! text.contains ("=") || name.isEmpty())
        return fail ("takes NAME=TIME:VALUE,TIME:VALUE,..., not '" + text + "'");

    parsed.lane.parameter = name;
    for (const auto& pointText : juce::StringArray::fromTokens (text.fromFirstOccurrenceOf ("=", false, false), ",", ""))
    {
        AutomationLane::Point point;
        if (! pointText.contains (":")
            || ! readNumber (pointText.upToFirstOccurrenceOf (":", false, false), point.seconds)
            || ! readNumber (pointText.fromFirstOccurrenceOf (":", false, false), point.value))
            return fail ("points are TIME:VALUE in seconds and the parameter's units, not '" + pointText.trim() + "'");

        if (point.seconds < 0.0)
            return fail ("times start at 0, not " + pointText.trim());

        if (! parsed.lane.points.empty() && point.seconds < parsed.lane.points.back().seconds)
            return fail ("times must not go back: " + pointText.trim() + " comes after "
                         + juce::String (parsed.lane.points.back().seconds) + " s");

        parsed.lane.points.push_back (point);
    }

    // Reached with "NAME=", where splitting the empty text yields no tokens and the loop never
    // runs.
    if (parsed.lane.points.empty())
        return fail ("for " + name + " has no points");

    return parsed;
}
