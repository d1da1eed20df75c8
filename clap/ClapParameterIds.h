#pragma once

// The numbers hosts know the parameters by. A CLAP project stores them, so
// they are the numbers the VST3 module gives the same parameters: the
// framework's 31-based hash of the parameter's ID with the top bit cleared,
// and the bypass the VST3 client adds as the characters "byps".

#include <cstdint>
#include <string_view>

namespace clapIds
{
    constexpr std::uint32_t forParameter (std::string_view parameterId)
    {
        std::uint32_t hash = 0;
        for (const auto c : parameterId)
            hash = hash * 31u + (std::uint32_t) (unsigned char) c;
        return hash & 0x7fffffffu;
    }

    inline constexpr std::uint32_t bypass = 0x62797073u;   // 'b' 'y' 'p' 's'
}
