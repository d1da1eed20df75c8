#pragma once

// The C library's wide-character classes, as the framework asks them when it
// reads XML and numbers (iswspace, iswalnum, towupper), answered as GNU libc
// answers them in a UTF-8 locale, as hosts run, whatever C library and locale
// this code runs under. A browser has neither the hosts' C library nor a
// locale: Emscripten's own classes follow other tables, and the "C" locale
// counts nothing beyond ASCII. The answers are those of the GNU libc that
// core/LocaleCharacterTables.h names, in C.UTF-8 (which a test holds to this
// machine's); a host whose C library is of another Unicode version counts
// the characters that version added or changed otherwise.

#include <cstdint>

namespace localeCharacters
{
    // iswspace.
    bool isSpace (std::uint32_t c) noexcept;

    // iswalnum.
    bool isLetterOrDigit (std::uint32_t c) noexcept;

    // towupper, for the framework's comparisons that ignore case, which it
    // only ever makes against ASCII: the character's upper case where that
    // is ASCII, and the character itself otherwise.
    std::uint32_t upperIfAscii (std::uint32_t c) noexcept;

    // Whether the framework, ignoring case, takes `c` for the ASCII `letter`.
    inline bool sameIgnoringCase (std::uint32_t c, char letter) noexcept
    {
        return c == (std::uint8_t) letter || upperIfAscii (c) == upperIfAscii ((std::uint8_t) letter);
    }
}
