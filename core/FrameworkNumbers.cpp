/*
 * Converts between text and numbers in both directions. readDouble copies what it keeps, at most
 * 18 digits and an exponent, into a buffer and leaves the conversion to strtod; numberFromText
 * first cuts its input down to a single number and hands that to readDouble. doubleToText picks a
 * notation and a count of places by magnitude, prints, and strips needless zeros. readInt stands
 * apart and works on plain bytes. The locale's decimal point is swapped right where the C library
 * is called, so the rest deals in points alone.
 */
#include "core/FrameworkNumbers.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/FrameworkUtf8.h"
#include "core/LocaleCharacters.h"

namespace frameworkNumbers
{
namespace
{
    using frameworkUtf8::peek;
    using frameworkUtf8::skip;

    const char* pastWhiteSpace (const char* p) noexcept
    {
        while (localeCharacters::isSpace (peek (p)))
            skip (p);
        return p;
    }

    bool isDigit (const char* p) noexcept   { return *p >= '0' && *p <= '9'; }

    // The character `count` characters on (the framework's operator[]).
    frameworkUtf8::Char at (const char* p, int count) noexcept
    {
        while (--count >= 0)
            skip (p);
        return peek (p);
    }

    // The locale's decimal point in place of each point, and back.
    std::string withPointOf (std::string text, const std::string& from, const std::string& to)
    {
        // The search resumes after the text just put in, so a replacement is not itself searched
        // again.
        if (from != to)
            for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
                text.replace (at, from.size(), to);
        return text;
    }

    std::string localePoint()
    {
        return std::localeconv()->decimal_point;
    }

    std::string printed (const char* format, int places, double value)
    {
        // Ample for doubleToText, which prints fixed notation only below a million and with at
        // most 20 places.
        char buffer[400];
        std::snprintf (buffer, sizeof buffer, format, places, value);
        return withPointOf (buffer, localePoint(), ".");
    }

    // The framework's shortening of a double's text: trailing zeros of the
    // fraction and leading zeros of the exponent go, as does an exponent of 0.
    std::string shortened (const std::string& s)
    {
        const std::size_t start = 0, end = s.size();
        // Two ranges get cut out: trimStart to trimEnd in the fraction, exponentTrimStart to
        // exponentTrimEnd in the exponent; equal ends mean nothing to cut. For
        // 1.500000000000000e+06 they are 3 to 17 and 18 to 20, which leaves 1.5e6.
        auto trimStart = end, trimEnd = end, exponentTrimStart = end, exponentTrimEnd = end;
        char current = 0;

        for (auto c = end - 1; c > start; --c)
        {
            current = s[c];

            if (current == '0' && c + 1 == trimStart)
            {
                --trimStart;
            }
            else if (current == '.')
            {
                // One zero stays after the point, so that 2.000 shortens to 2.0 and keeps a digit
                // there.
                if (trimStart == c + 1 && trimStart != end && s[trimStart] == '0')
                    ++trimStart;
                break;
            }
            else if (current == 'e' || current == 'E')
            {
                auto next = c + 1;
                if (next != end)
                {
                    if (s[next] == '-')
                        ++next;
                    // The cut starts after a minus, which stays, but before a plus, which goes
                    // with the zeros.
                    exponentTrimStart = next;
                    if (next != end && s[next] == '+')
                        ++next;
                    exponentTrimEnd = next;
                }

                while (next != end && s[next++] == '0')
                    exponentTrimEnd = next;

                // The exponent is nothing but zeros, so the cut takes in the e as well:
                // 0.000000000000000e+00 ends as 0.0.
                if (exponentTrimEnd == end)
                    exponentTrimStart = c;

                // The scan may have counted the exponent's own last zeros, as in e+10; starting
                // afresh at the e keeps those and trims the fraction instead.
                trimStart = c;
                trimEnd = trimStart;
            }
        }

        const auto part = [&] (std::size_t from, std::size_t to) { return s.substr (from, to - from); };
        if ((trimStart != trimEnd && current == '.') || exponentTrimStart != exponentTrimEnd)
        {
            if (trimStart == trimEnd)
                return part (start, exponentTrimStart) + part (exponentTrimEnd, end);
            if (exponentTrimStart == exponentTrimEnd)
                return part (start, trimStart) + part (trimEnd, end);
            if (trimEnd == exponentTrimStart)
                return part (start, trimStart) + part (exponentTrimEnd, end);
            return part (start, trimStart) + part (trimEnd, exponentTrimStart) + part (exponentTrimEnd, end);
        }
        return s;
    }
}

double readDouble (const char* text)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr int maxSignificantDigits = 17 + 1;

    // The framework gathers the digits it keeps into a buffer of its own and
    // hands that to strtod.
    std::string buffer;
    bool isNegative = false;

    const auto endOfWhiteSpace = pastWhiteSpace (text);
    text = endOfWhiteSpace;
    auto c = peek (text);

    if (c == '-' || c == '+')
    {
        if (c == '-')
        {
            isNegative = true;
            buffer += '-';
        }
        skip (text);
        c = peek (text);
    }

    if (c == 'n' || c == 'N')
    {
        const auto a = at (text, 1), n = at (text, 2);
        return (a == 'a' || a == 'A') && (n == 'n' || n == 'N') ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    }

    if (c == 'i' || c == 'I')
    {
        const auto n = at (text, 1), f = at (text, 2);
        if ((n == 'n' || n == 'N') && (f == 'f' || f == 'F'))
            return isNegative ? -inf : inf;
        return 0.0;
    }

    int numSigFigs = 0, extraExponent = 0;
    bool decimalPointFound = false, leadingZeros = false;

    for (;;)
    {
        if (isDigit (text))
        {
            // The digit is consumed before the tests, so each continue below still moves on
            // through the text.
            const auto digit = (int) frameworkUtf8::next (text) - '0';

            // Past 18 digits, one before the point raises the exponent instead and one after it is
            // dropped: 12345678901234567890 becomes 123456789012345678e002.
            if (decimalPointFound)
            {
                if (numSigFigs >= maxSignificantDigits)
                    continue;
            }
            else
            {
                if (numSigFigs >= maxSignificantDigits)
                {
                    ++extraExponent;
                    continue;
                }

                // Zeros in front of the number stay out of the buffer and are noted only to tell 0
                // from text without digits. Zeros after the point do count towards the 18.
                if (numSigFigs == 0 && digit == 0)
                {
                    leadingZeros = true;
                    continue;
                }
            }

            buffer += (char) ('0' + digit);
            ++numSigFigs;
        }
        else if (! decimalPointFound && peek (text) == '.')
        {
            skip (text);
            buffer += '.';
            decimalPointFound = true;
        }
        else
        {
            break;
        }
    }

    if (! leadingZeros && numSigFigs == 0)
        return 0.0;

    const auto writeExponentDigits = [&buffer] (int exponent)
    {
        for (int divisor = 100; divisor > 1; divisor /= 10)
        {
            const auto digit = exponent / divisor;
            buffer += (char) ('0' + digit);
            exponent -= digit * divisor;
        }
        buffer += (char) ('0' + exponent);
    };

    c = peek (text);
    if (c == 'e' || c == 'E')
    {
        buffer += 'e';
        bool positive = true;

        skip (text);
        if (peek (text) == '-' || peek (text) == '+')
        {
            positive = peek (text) == '+';
            skip (text);
        }

        int exponent = 0;
        while (isDigit (text))
        {
            const auto digit = (int) frameworkUtf8::next (text) - '0';
            if (digit != 0 || exponent != 0)
                exponent = exponent * 10 + digit;
        }

        exponent = extraExponent + (positive ? exponent : -exponent);

        // The limits look at the exponent alone, whatever the digits: below -308 the result is a
        // zero, above 309 an infinity, each with the number's sign. What passes fits the three
        // digits writeExponentDigits writes.
        if (exponent < 0)
        {
            if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
                return isNegative ? -0.0 : 0.0;
            buffer += '-';
            exponent = -exponent;
        }
        else if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        {
            return isNegative ? -inf : inf;
        }

        writeExponentDigits (exponent);
    }
    else if (extraExponent > 0)
    {
        buffer += 'e';
        writeExponentDigits (extraExponent);
    }

    return std::strtod (withPointOf (buffer, ".", localePoint()).c_str(), nullptr);
}

int readInt (const char* text)
{
    auto p = text;
    // White space is ASCII alone here, byte by byte, unlike the locale's white space that
    // pastWhiteSpace passes over.
    while (*p == ' ' || (*p >= 9 && *p <= 13))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    // strtol's magnitude, held at the most a long can take with that sign.
    const auto most = (std::uint64_t) std::numeric_limits<std::int64_t>::max() + (negative ? 1 : 0);
    // Each step asks whether one more digit would go past the limit before it multiplies, so the
    // sum cannot wrap and a number that is too long stays at the limit.
    std::uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = magnitude > (most - (std::uint64_t) (*p - '0')) / 10 ? most : magnitude * 10 + (std::uint64_t) (*p - '0');

    // Keeping the low 32 bits can change both size and sign: 4294967297 gives 1, and twenty nines,
    // held at the 64-bit maximum, give -1. frameworkBase64::decode turns such a negative size
    // away.
    return (int) (std::uint32_t) (negative ? 0 - magnitude : magnitude);
}

double numberFromText (const char* text)
{
    auto p = pastWhiteSpace (text);
    std::string out;
    // Meant for characters already tested to be ASCII, since the cast keeps a single byte.
    const auto take = [&] { out += (char) frameworkUtf8::next (p); };
    const auto digit = [&] { return peek (p) >= '0' && peek (p) <= '9'; };

    if (peek (p) == '-' || peek (p) == '+')
        take();

    // Three letters are all that readDouble looks at, so infinity is passed on as inf. Whether the
    // word counts as a number is decided there.
    if (peek (p) == 'n' || peek (p) == 'N' || peek (p) == 'i' || peek (p) == 'I')
    {
        const auto letter = [&] { const auto c = peek (p); return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        for (int i = 0; i < 3 && letter(); ++i)
            take();
        return readDouble (out.c_str());
    }

    // A second point ends the number, as it does in readDouble: 1.2.3 is cut to 1.2.
    for (bool point = false; digit() || (peek (p) == '.' && ! point);)
    {
        point = point || peek (p) == '.';
        take();
    }

    if (peek (p) == 'e' || peek (p) == 'E')
    {
        take();
        if (peek (p) == '-' || peek (p) == '+')
            take();

        std::string exponent;
        // Zeros in front are not counted, so e0000000000005 still means 5.
        int significant = 0;
        for (; digit(); exponent += (char) frameworkUtf8::next (p))
            if (significant > 0 || peek (p) != '0')
                ++significant;

        out += significant < 10 ? exponent : "999999";
    }

    return readDouble (out.c_str());
}

std::string doubleToText (double value)
{
    const auto magnitude = std::abs (value);

    // Zero takes this branch too and comes out as 0.0; an infinity has neither point nor exponent
    // and passes through shortened as it is.
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shortened (printed ("%.*e", 15, value));

    // Magnitudes from a million up have already left, so a whole number here fits an int and
    // compares equal: 120 becomes 120.0.
    if ((double) (int) value == value)
        return printed ("%.*f", 1, value);

    // Places shrink as the whole part grows, which keeps about 16 significant digits throughout:
    // 15 places below ten, 10 from 100000 up. 4.46 prints as 4.460000000000000, and shortened cuts
    // it back to 4.46.
    const auto places = [magnitude]
    {
        if (magnitude < 1.0)
        {
            if (magnitude >= 1.0e-3)
            {
                if (magnitude >= 1.0e-1) return 16;
                if (magnitude >= 1.0e-2) return 17;
                return 18;
            }
            if (magnitude >= 1.0e-4) return 19;
            return 20;
        }

        if (magnitude < 1.0e3)
        {
            if (magnitude < 1.0e1) return 15;
            if (magnitude < 1.0e2) return 14;
            return 13;
        }

        if (magnitude < 1.0e4) return 12;
        if (magnitude < 1.0e5) return 11;
        return 10;
    }();

    return shortened (printed ("%.*f", places, value));
}
}
