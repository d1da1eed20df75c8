#pragma once

// Well-formed UTF-8 in the strict sense of Unicode's table of well-formed byte
// sequences: every code point written in its shortest form, no surrogates,
// nothing above U+10FFFF, and no sequence cut short.
//
// The framework's own check is looser: it accepts overlong forms such as
// C1 8C for "L". Its string pool compares names by the code points they decode
// to, so an overlong spelling and the plain one count as the same name, and
// whichever spelling reached the pool first is handed to every later lookup in
// the process. Saved state is therefore held to this stricter rule before the
// framework sees it.

#include <cstddef>
#include <string_view>

namespace text
{
    inline bool isStrictUtf8 (std::string_view bytes) noexcept
    {
        const auto size = bytes.size();

        for (std::size_t i = 0; i < size;)
        {
            const auto lead = (unsigned char) bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // The lead byte fixes the length and narrows the second byte's range;
            // the narrower ranges are what rule out overlong forms (E0, F0),
            // surrogates (ED) and code points past U+10FFFF (F4).
            std::size_t continuationBytes = 0;
            unsigned char secondLowest = 0x80, secondHighest = 0xBF;

            if (lead >= 0xC2 && lead <= 0xDF)       continuationBytes = 1;
            else if (lead == 0xE0)                  { continuationBytes = 2; secondLowest = 0xA0; }
            else if (lead == 0xED)                  { continuationBytes = 2; secondHighest = 0x9F; }
            else if (lead >= 0xE1 && lead <= 0xEF)  continuationBytes = 2;
            else if (lead == 0xF0)                  { continuationBytes = 3; secondLowest = 0x90; }
            else if (lead >= 0xF1 && lead <= 0xF3)  continuationBytes = 3;
            else if (lead == 0xF4)                  { continuationBytes = 3; secondHighest = 0x8F; }
            else
                return false; // a stray continuation byte, C0, C1 or F5 to FF

            if (size - i <= continuationBytes)
                return false;

            const auto second = (unsigned char) bytes[i + 1];
            if (second < secondLowest || second > secondHighest)
                return false;

            for (std::size_t k = 2; k <= continuationBytes; ++k)
                if (((unsigned char) bytes[i + k] & 0xC0) != 0x80)
                    return false;

            i += continuationBytes + 1;
        }

        return true;
    }
}
