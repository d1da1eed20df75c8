#pragma once

// The framework's own base64, in which a ValueTree keeps a binary property in
// XML ("base64:" before its name): the size in decimal, a point, then six
// bits a character from its own alphabet, lowest bits first. Its reader
// takes the stated size at its word and fills as much of it as the
// characters reach, leaving the rest zero; characters outside the alphabet's
// span are passed over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frameworkBase64
{
    using Bytes = std::vector<std::uint8_t>;

    // The most a binary property may state, where the framework would
    // allocate whatever the text says (see decode).
    constexpr std::size_t largestBinary = 1 << 20;

    enum class Decoded { bytes, notBase64, tooLarge };

    // MemoryBlock::fromBase64Encoding of a zero-terminated string of the
    // framework's (frameworkUtf8.h): `notBase64` without a point, when the
    // framework keeps the text as it is. A size that reads as negative or as
    // more than largestBinary is `tooLarge`: the framework allocates it
    // unchecked and a host dies of it or spends gigabytes on it.
    Decoded decode (const char* text, Bytes& bytes);

    // MemoryBlock::toBase64Encoding.
    std::string encode (const Bytes& bytes);
}
