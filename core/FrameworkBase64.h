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

    enum class Decoded { bytes, notBase64, tooLarge };

    // MemoryBlock::fromBase64Encoding of a zero-terminated string of the
    // framework's (frameworkUtf8.h): `notBase64` without a point, when the
    // framework keeps the text as it is. A size that reads as negative, or as
    // more bytes than the characters after the point carry at six bits each,
    // is `tooLarge`: the framework would allocate it unchecked, and the
    // plug-in refuses such a state (savedState::binaryValuesFit).
    Decoded decode (const char* text, Bytes& bytes);

    // MemoryBlock::toBase64Encoding.
    std::string encode (const Bytes& bytes);
}
