#pragma once

// The framework's strings hold UTF-8, and it reads and writes them with code
// of its own that never fails: it encodes any 32-bit number as four bytes at
// most, the bits that do not fit spilling into the lead byte, and it decodes
// whatever bytes it meets by the lead byte's count, stopping short where a
// continuation byte is missing. A saved state's numeric references (&#N;)
// can name any such number, and the framework keeps, compares and writes
// back the bytes it made of them. The strings of the saved-state code are
// std::string holding the very bytes the framework's would, read and written
// here step for step as it does.
//
// Every pointer points into a zero-terminated buffer, as the framework's do.

#include <cstdint>
#include <string>

namespace frameworkUtf8
{
    using Char = std::uint32_t;

    // A lead byte beyond ASCII: its own bits, and how many continuation
    // bytes it claims (three at most).
    inline Char leadBits (std::uint8_t lead, int& extra) noexcept
    {
        Char mask = 0x7f;
        extra = 0;
        for (Char bit = 0x40; (lead & bit) != 0 && bit > 0x8; bit >>= 1, mask >>= 1)
            ++extra;
        return lead & mask;
    }

    // The character at `p` (the framework's operator*).
    inline Char peek (const char* p) noexcept
    {
        const auto lead = (std::uint8_t) *p;
        if (lead < 0x80)
            return lead;

        int extra;
        auto n = leadBits (lead, extra);
        for (int i = 1; i <= extra && ((std::uint8_t) p[i] & 0xc0) == 0x80; ++i)
            n = (n << 6) | ((std::uint8_t) p[i] & 0x3f);
        return n;
    }

    // The character at `p`, and `p` past it (getAndAdvance): past the
    // continuation bytes actually there.
    inline Char next (const char*& p) noexcept
    {
        const auto lead = (std::uint8_t) *p++;
        if (lead < 0x80)
            return lead;

        int extra;
        auto n = leadBits (lead, extra);
        for (; extra > 0 && ((std::uint8_t) *p & 0xc0) == 0x80; --extra)
            n = (n << 6) | ((std::uint8_t) *p++ & 0x3f);
        return n;
    }

    // `p` past the character at it (operator++): past as many bytes as the
    // lead byte claims, whatever they are.
    inline void skip (const char*& p) noexcept
    {
        const auto lead = (std::uint8_t) *p++;
        int extra = 0;
        if (lead >= 0x80)
            leadBits (lead, extra);
        p += extra;
    }

    // `p` back to the character before (operator--): over up to three
    // continuation bytes before a byte that is none.
    inline void back (const char*& p) noexcept
    {
        for (int count = 0; ((std::uint8_t) *--p & 0xc0) == 0x80 && ++count < 4;)
        {}
    }

    // The framework's writer (write): the lead byte takes whatever of the
    // number is left above the continuation bytes, cut to eight bits.
    inline void append (std::string& text, Char c)
    {
        if (c < 0x80)
        {
            text += (char) c;
            return;
        }

        int extra = c >= 0x10000 ? 3 : c >= 0x800 ? 2 : 1;
        text += (char) ((0xffu << (7 - extra)) | (c >> (extra * 6)));
        while (--extra >= 0)
            text += (char) (0x80 | (0x3f & (c >> (extra * 6))));
    }

    // Whether the framework's strings compare equal: character by character,
    // as they decode, up to the first that decodes to zero.
    inline bool same (const char* a, const char* b) noexcept
    {
        for (;;)
        {
            const auto c = next (a);
            if (c != next (b))
                return false;
            if (c == 0)
                return true;
        }
    }
}
