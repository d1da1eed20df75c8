/*
 * Turns a block of bytes into the framework's base64 text and back. encode writes the size and a
 * point, then draws six bits at a time through sixBits; decode checks the stated size against the
 * characters present before it allocates, then lays down six bits a character with setSixBits.
 * Both count bits from the lowest of the first byte, so a character can straddle two bytes.
 */
#include "core/FrameworkBase64.h"

#include "core/FrameworkNumbers.h"
#include "core/FrameworkUtf8.h"

namespace frameworkBase64
{
namespace
{
    constexpr char encodingTable[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // Indexed from '+'.
    constexpr std::uint8_t decodingTable[] = {
        63, 0, 0, 0, 0, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0, 0, 0, 0, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
        0, 0, 0, 0, 0, 0, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52
    };

    // MemoryBlock::setBitRange, for six bits.
    void setSixBits (Bytes& bytes, std::size_t start, std::uint32_t bits)
    {
        auto byte = start >> 3;
        std::uint32_t offset = start & 7, numBits = 6;
        // Zeros mark where the new bits go, so that keep spares the byte's other bits. At start 6,
        // two bits land at the top of byte 0 and the other four at the bottom of byte 1.
        std::uint32_t mask = ~((0xffffffffu << (32 - numBits)) >> (32 - numBits));

        // Bits past the last byte are dropped, so spare characters write nothing outside the
        // block.
        while (numBits > 0 && byte < bytes.size())
        {
            const auto bitsThisTime = std::min (numBits, 8 - offset);
            const auto keep = (mask << offset) | ~((0xffffffffu >> offset) << offset);
            bytes[byte] = (std::uint8_t) ((bytes[byte] & keep) | (bits << offset));

            ++byte;
            numBits -= bitsThisTime;
            bits >>= bitsThisTime;
            mask >>= bitsThisTime;
            offset = 0;
        }
    }

    // MemoryBlock::getBitRange, for six bits.
    std::uint32_t sixBits (const Bytes& bytes, std::size_t start)
    {
        std::uint32_t result = 0, soFar = 0, numBits = 6;
        auto byte = start >> 3;
        std::uint32_t offset = start & 7;

        while (numBits > 0 && byte < bytes.size())
        {
            const auto bitsThisTime = std::min (numBits, 8 - offset);
            const std::uint32_t mask = (0xffu >> (8 - bitsThisTime)) << offset;
            result |= ((bytes[byte] & mask) >> offset) << soFar;

            soFar += bitsThisTime;
            numBits -= bitsThisTime;
            ++byte;
            offset = 0;
        }
        return result;
    }
}

Decoded decode (const char* text, Bytes& bytes)
{
    auto dot = text;
    while (*dot != 0 && frameworkUtf8::peek (dot) != '.')
        frameworkUtf8::skip (dot);
    if (*dot == 0)
        return Decoded::notBase64;

    const auto size = frameworkNumbers::readInt (std::string (text, dot).c_str());
    std::int64_t characters = 0;
    for (auto c = dot + 1; *c != 0; frameworkUtf8::skip (c))
        ++characters;
    // The byte count rounds up: two characters hold 12 bits and pass for a size of 2, but not of
    // 3.
    if (size < 0 || (std::int64_t) size > (characters * 6 + 7) / 8)
        return Decoded::tooLarge;

    bytes.assign ((std::size_t) size, 0);
    auto chars = dot + 1;
    for (std::size_t position = 0;;)
    {
        const auto c = (std::int64_t) frameworkUtf8::next (chars) - 43;
        if (c == -43)
            return Decoded::bytes;

        // Inside the span, a character that is not in the alphabet, such as a comma, still takes
        // up six zero bits; outside it the position stays put.
        if (c >= 0 && c < (std::int64_t) sizeof decodingTable)
        {
            setSixBits (bytes, position, decodingTable[c]);
            position += 6;
        }
    }
}

std::string encode (const Bytes& bytes)
{
    // Rounded up, so one byte takes two characters: 0xFF gives 63 and then 3, written as 1.+C.
    const auto numChars = ((bytes.size() << 3) + 5) / 6;
    auto text = std::to_string ((unsigned int) bytes.size()) + '.';
    for (std::size_t i = 0; i < numChars; ++i)
        text += encodingTable[sixBits (bytes, i * 6)];
    return text;
}
}
