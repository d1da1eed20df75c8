#pragma once

// Numbers and names out of the parameter table and the factory presets, as
// the build writes them into what a format reads before it loads the
// plug-in (the LV2's Turtle, the Web Audio Module's parameters). Turtle and
// JavaScript read both alike.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// The shortest decimal that reads back as the same float, so a host shows the
// very value the other formats start from (4.46, not 4.46000004). It always
// has a point, so that Turtle reads it as a decimal.
inline std::string shortestDecimal (float value)
{
    char text[32];
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*g", digits, (double) value);
        if (std::strtof (text, nullptr) == value)
            break;
    }
    std::string result = text;
    return result.find_first_of (".e") == std::string::npos ? result + ".0" : result;
}

// A name in double quotes, its quotes and backslashes escaped.
inline std::string quoted (std::string_view text)
{
    std::string result = "\"";
    for (const auto c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}
