/*
 * Answers ASCII by plain comparisons and everything else from constant tables, by binary search
 * for the two classes and by a scan of pairs for upper case.
 */
#include "core/LocaleCharacters.h"

#include <algorithm>
#include <iterator>

#include "core/LocaleCharacterTables.h"

namespace localeCharacters
{
namespace
{
    template <std::size_t count>
    bool within (const tables::Range (&ranges)[count], std::uint32_t c) noexcept
    {
        // Needs sorted ranges that don't overlap: only the range before the first one starting
        // above c can hold it. With 10-12 and 20-25, 22 is tested against 25, and 5 stops at
        // begin, which has no predecessor.
        const auto after = std::upper_bound (std::begin (ranges), std::end (ranges), c,
                                             [] (std::uint32_t x, const tables::Range& r) { return x < r.first; });
        return after != std::begin (ranges) && c <= std::prev (after)->last;
    }
}

bool isSpace (std::uint32_t c) noexcept
{
    if (c < 128)
        return c == ' ' || (c >= 9 && c <= 13);
    return within (tables::spaces, c);
}

bool isLetterOrDigit (std::uint32_t c) noexcept
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return within (tables::lettersAndDigits, c);
}

std::uint32_t upperIfAscii (std::uint32_t c) noexcept
{
    if (c < 128)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;

    for (const auto& entry : tables::upperIntoAscii)
        if (entry.from == c)
            return entry.to;
    return c;
}
}
