/*
 * Keeps a parameter's value in two copies: value, as last set, and adapterValue, the plain value
 * last heard. setPlain goes through setValueNotifyingHost, which sets value and calls heard; heard
 * brings adapterValue up to date and raises needsUpdate, which takeUpdate reads and clears. In
 * value a toggle is stored normalised and unsnapped, the other kinds plain and snapped, so code
 * that reads it must look at the kind first.
 */
#include "core/FrameworkParameter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace frameworkParameter
{
namespace
{
    using parameterTable::Kind;

    // jlimit: a NaN passes.
    float limit (float lowest, float highest, float v) noexcept
    {
        return v < lowest ? lowest : (highest < v ? highest : v);
    }

    // roundToInt: the double's low word after the magic number, which rounds
    // half to even.
    int roundToInt (float v) noexcept
    {
        // Doubles of this size lie a whole number apart, so the addition itself rounds: 2.5 gives
        // 2 and 3.5 gives 4. The low 32 bits then hold the result in two's complement, which
        // serves negative values too.
        const double shifted = (double) v + 6755399441055744.0;
        std::uint64_t bits;
        std::memcpy (&bits, &shifted, sizeof bits);
        return (int) (std::uint32_t) bits;
    }
}

Parameter::Parameter (const parameterTable::Entry& entry)
    : table (entry),
      value (entry.defaultValue)
{
    // The adapter starts from the normalised default made plain by the range
    // alone, unsnapped.
    const auto defaultNormalised = table.kind == Kind::toggle ? value : toNormalised (value);
    adapterValue = rangeFromNormalised (defaultNormalised);
}

float Parameter::rangeToNormalised (float v) const noexcept
{
    const auto start = table.minimum, end = table.maximum;
    return limit (0.0f, 1.0f, (v - start) / (end - start));
}

float Parameter::rangeFromNormalised (float proportion) const noexcept
{
    const auto start = table.minimum, end = table.maximum;
    proportion = limit (0.0f, 1.0f, proportion);
    if (table.kind == Kind::whole)
        return limit (start, end, proportion * (end - start) + start);
    return start + (end - start) * proportion;
}

float Parameter::snap (float v) const noexcept
{
    const auto start = table.minimum, end = table.maximum;
    switch (table.kind)
    {
        case Kind::whole:  return (float) roundToInt (limit (start, end, v));
        // A half goes up, unlike in roundToInt: from a minimum of 0, 0.5 becomes 1 and 0.49
        // becomes 0.
        case Kind::toggle: v = start + 1.0f * std::floor ((v - start) / 1.0f + 0.5f); break;
        case Kind::knob:   break;
    }
    return (v <= start || end <= start) ? start : (v >= end ? end : v);
}

float Parameter::toNormalised (float plain) const noexcept
{
    return rangeToNormalised (snap (plain));
}

float Parameter::fromNormalised (float normalised) const noexcept
{
    return snap (rangeFromNormalised (limit (0.0f, 1.0f, normalised)));
}

float Parameter::normalised() const noexcept
{
    return table.kind == Kind::toggle ? value : toNormalised (value);
}

// On its own this leaves adapterValue and needsUpdate as they were; heard has to follow for the
// change to show there.
void Parameter::setValue (float normalised) noexcept
{
    value = table.kind == Kind::toggle ? normalised : fromNormalised (normalised);
}

void Parameter::setValueNotifyingHost (float normalised) noexcept
{
    setValue (normalised);
    heard();
}

void Parameter::heard() noexcept
{
    // The round trip snaps a toggle: over a range of 0 to 1, a stored 0.3 is heard as 0. A change
    // that snaps to the value last heard raises no update unless listenersNeedCalling is set.
    const auto newValue = fromNormalised (normalised());
    if (adapterValue == newValue && ! listenersNeedCalling)
        return;

    adapterValue = newValue;
    listenersNeedCalling = false;
    needsUpdate = true;
}

void Parameter::setPlain (float plain) noexcept
{
    // Compared with the value last heard, not the stored one: a toggle stored as 0.3 and heard as
    // 0 keeps its 0.3 when 0 is set.
    if (plain != adapterValue)
        setValueNotifyingHost (toNormalised (plain));
}

float Parameter::defaultPlain() const noexcept
{
    const auto defaultNormalised = table.kind == Kind::toggle ? table.defaultValue : toNormalised (table.defaultValue);
    return fromNormalised (defaultNormalised);
}

// Several changes between two calls come out as a single true.
bool Parameter::takeUpdate() noexcept
{
    const auto pending = needsUpdate;
    needsUpdate = false;
    return pending;
}
}
