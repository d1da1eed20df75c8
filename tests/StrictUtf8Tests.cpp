/*
 * Runs text::isStrictUtf8 over a table of byte strings that sit on either side of each limit of
 * UTF-8: sequence length, surrogates, the last code point, and sequences cut short or broken.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/StrictUtf8.h"

// Each kind of malformed UTF-8 beside the valid sequences nearest to it.
TEST (StrictUtf8, AcceptsShortestFormsAndRefusesEveryOtherSpelling)
{
    // An overlong form spells a code point in more bytes than it needs. C1 8C carries the bits 1
    // and 0C, which make 0x4C, the letter L, and that fits in one byte. F4 90 80 80 makes
    // 0x110000, one past the last code point. Strings with a zero byte are given their length,
    // since a plain literal would end at the zero. Literals such as "\xc3" "A" are split because a
    // hex escape takes in every hex digit that follows, and A is one.
    const struct { const char* name; std::string bytes; bool valid; } cases[] = {
        { "empty",                              "",                       true },
        { "ASCII",                              "<PARAM id=\"L\"/>",      true },
        { "a zero byte",                        std::string ("a\0b", 3),  true },
        { "U+007F, the last single byte",       "\x7f",                   true },

        { "U+0080, the first two-byte form",    "\xc2\x80",               true },
        { "U+07FF, the last two-byte form",     "\xdf\xbf",               true },
        { "C0 80, an overlong U+0000",          "\xc0\x80",               false },
        { "C1 8C, an overlong L",               "\xc1\x8c",               false },
        { "C1 BF, an overlong U+007F",          "\xc1\xbf",               false },

        { "U+0800, the first three-byte form",  "\xe0\xa0\x80",           true },
        { "E0 9F BF, an overlong U+07FF",       "\xe0\x9f\xbf",           false },
        { "E0 81 8C, an overlong L",            "\xe0\x81\x8c",           false },
        { "U+D7FF, below the surrogates",       "\xed\x9f\xbf",           true },
        { "U+D800, the first surrogate",        "\xed\xa0\x80",           false },
        { "U+DFFF, the last surrogate",         "\xed\xbf\xbf",           false },
        { "U+E000, above the surrogates",       "\xee\x80\x80",           true },
        { "U+FFFF",                             "\xef\xbf\xbf",           true },

        { "U+10000, the first four-byte form",  "\xf0\x90\x80\x80",       true },
        { "F0 8F BF BF, an overlong U+FFFF",    "\xf0\x8f\xbf\xbf",       false },
        { "U+10FFFF, the last code point",      "\xf4\x8f\xbf\xbf",       true },
        { "F4 90 80 80, past U+10FFFF",         "\xf4\x90\x80\x80",       false },
        { "F5, a lead past U+10FFFF",           "\xf5\x80\x80\x80",       false },
        { "FE",                                 "\xfe",                   false },
        { "FF",                                 "\xff",                   false },

        { "a continuation byte alone",          "a\x80" "b",              false },
        { "a two-byte form cut off at the end", "ab\xc3",                 false },
        { "a three-byte form cut off",          "\xe2\x82",               false },
        { "a four-byte form cut off",           "\xf0\x9f\x98",           false },
        { "a lead followed by ASCII",           "\xc3" "A",               false },
        { "a third byte that is not a continuation", "\xe2\x82" "A",      false },
        { "a fourth byte that is not a continuation", "\xf0\x9f\x98" "A", false },
        { "a zero inside a sequence",           std::string ("\xe2\0\xac", 3), false },
        { "mixed valid text",                   "Gravelhound \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
    };

    // The name goes into the failure message because many of the byte strings do not print
    // readably. EXPECT lets the loop go on, so one run reports every wrong case.
    for (const auto& c : cases)
        EXPECT_EQ (text::isStrictUtf8 (c.bytes), c.valid) << c.name;
}
