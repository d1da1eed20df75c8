/*
 * Separates a saved state into the processor's blob and the client's bypass flag, and writes the
 * trailer that carries that flag. Splitting works from the end of the bytes backwards: the name,
 * then the length in front of it, then the private data which that length locates. The data then
 * goes forwards through one Stream, whose position the tree, property and value readers share, so
 * each must consume exactly its own bytes for the next to start in the right place. Appending lays
 * the same parts down in forward order.
 */
#include "core/ClientTrailer.h"

#include <cstring>
#include <string>

#include "core/FrameworkNumbers.h"
#include "core/FrameworkUtf8.h"
#include "core/LocaleCharacters.h"

namespace clientTrailer
{
namespace
{
    constexpr char name[] = "JUCEPrivateData";
    constexpr std::size_t nameSize = sizeof name - 1, lengthSize = 8;

    // The framework's stream over the private data: past the end it reads
    // zeros.
    class Stream
    {
    public:
        // The bytes are borrowed, so they must outlive the stream.
        Stream (const std::uint8_t* data, std::size_t size) : next (data), left (size) {}

        std::uint8_t byte()
        {
            if (left == 0)
                return 0;
            --left;
            return *next++;
        }

        // A field that does not fit whole reads as zero and uses up what is left, never a partial
        // value. The loop starts at the highest byte, so 1D 00 00 00 gives 29.
        std::uint64_t littleEndian (int count)
        {
            if (left < (std::size_t) count)
            {
                left = 0;
                return 0;
            }
            std::uint64_t value = 0;
            for (int i = count; --i >= 0;)
                value = value << 8 | next[i];
            next += count;
            left -= (std::size_t) count;
            return value;
        }

        // Ends at a zero byte or at the end of the data, where byte() supplies the zero.
        std::string string()
        {
            std::string text;
            for (auto c = byte(); c != 0; c = byte())
                text += (char) c;
            return text;
        }

        // The first byte holds the sign in its top bit and the number of magnitude bytes below it:
        // 01 05 is 5, 81 05 is -5. Negating while unsigned avoids signed overflow.
        int compressedInt()
        {
            const auto size = byte();
            const int count = size & 0x7f;
            if (size == 0 || count > 4)
                return 0;
            std::uint32_t magnitude = 0;
            for (int i = 0; i < count; ++i)
                magnitude |= (std::uint32_t) byte() << (8 * i);
            return (int) ((size & 0x80) != 0 ? 0u - magnitude : magnitude);
        }

        // Clamped first, so that next cannot pass the end nor left wrap around.
        void skip (std::size_t count)   { count = std::min (count, left); next += count; left -= count; }

    private:
        const std::uint8_t* next;
        std::size_t left;
    };

    // var::toBool of a text: a whole number other than zero, or "true" or
    // "yes" in any case between white space.
    bool textIsTrue (const std::string& text)
    {
        if (frameworkNumbers::readInt (text.c_str()) != 0)
            return true;

        const auto* start = text.c_str();
        while (localeCharacters::isSpace (frameworkUtf8::peek (start)))
            frameworkUtf8::skip (start);

        // What is left, up to the first character that decodes to zero.
        const auto trimmed = [&]
        {
            // Steps back a whole character at a time, so that a multi-byte space is recognised as
            // one.
            auto end = text.c_str() + text.size();
            while (end > start)
            {
                auto last = end;
                frameworkUtf8::back (last);
                if (! localeCharacters::isSpace (frameworkUtf8::peek (last)))
                    break;
                end = last;
            }
            return std::string (start, end);
        }();

        const auto is = [&trimmed] (const char* word)
        {
            const auto* p = trimmed.c_str();
            for (const auto* w = word; *w != 0; ++w)
                if (! localeCharacters::sameIgnoringCase (frameworkUtf8::next (p), *w))
                    return false;
            // The text must end with the word: "yes" matches, "yesterday" does not.
            return frameworkUtf8::next (p) == 0;
        };
        return is ("true") || is ("yes");
    }

    // var::readFromStream, then var::toBool.
    bool readValueAsBool (Stream& in)
    {
        // The size counts the marker byte as well as the payload, hence the size - 1 below; a size
        // of zero has no marker to read.
        const auto size = in.compressedInt();
        if (size <= 0)
            return false;

        enum Marker { intValue = 1, boolTrue, boolFalse, doubleValue, stringValue, int64Value, arrayValue };
        switch (in.byte())
        {
            case intValue:    return in.littleEndian (4) != 0;
            case int64Value:  return in.littleEndian (8) != 0;
            case boolTrue:    return true;
            case boolFalse:   return false;
            case doubleValue:
            {
                const auto bits = in.littleEndian (8);
                double value;
                std::memcpy (&value, &bits, sizeof value);
                // Negative zero is false here, and NaN is true.
                return value != 0.0;
            }
            case stringValue:
            {
                std::string text;
                for (int i = 0; i < size - 1; ++i)
                    text += (char) in.byte();
                return textIsTrue (text.c_str());
            }
            case arrayValue:
                in.compressedInt();   // its count: the check let through no items
                return true;          // an object, which counts as true
            default:
                // Passing over an unknown payload keeps the next property's name aligned.
                in.skip ((std::size_t) size - 1);
                return false;
        }
    }

    // ValueTree::readFromData, then its "Bypass" property as a bool.
    bool bypassIn (const std::uint8_t* data, std::size_t size)
    {
        Stream in (data, size);
        if (in.string().empty())
            return false;

        bool bypassed = false;
        for (int i = 0, count = in.compressedInt(); i < count; ++i)
        {
            const auto property = in.string();
            if (property.empty())
                continue;
            const auto value = readValueAsBool (in);
            // If the name occurs twice, the last value wins.
            if (property == "Bypass")
                bypassed = value;
        }
        return bypassed;
    }

}

Parts split (const std::uint8_t* bytes, std::size_t size)
{
    Parts parts { size, std::nullopt };
    // The size test comes first, because the comparison and the length field both reach back from
    // the end.
    if (size < nameSize + lengthSize || std::memcmp (bytes + size - nameSize, name, nameSize) != 0)
        return parts;

    Stream lengthField (bytes + size - nameSize - lengthSize, lengthSize);
    const auto length = (std::size_t) lengthField.littleEndian (lengthSize);
    const auto* privateData = bytes + size - nameSize - lengthSize - length;
    // Empty private data leaves the bypass unset, which differs from a stored false.
    if (length > 0)
        parts.bypassed = bypassIn (privateData, length);
    // Two lengthSize: the length field and the eight zero bytes before the private data. With
    // append's 29 bytes of data, a state of 160 bytes gives 160 - 15 - 16 - 29 = 100 for the blob.
    parts.blobSize = size - nameSize - 2 * lengthSize - length;
    return parts;
}

void append (std::vector<std::uint8_t>& blob, bool bypassed)
{
    // ValueTree ("JUCEPrivateData") with the one property, as writeToStream
    // writes it: names zero-terminated, counts as the framework's compressed
    // ints, and a bool as its size and marker.
    std::vector<std::uint8_t> privateData (name, name + nameSize + 1);
    // In order: one property (1, 1), its name, a value size of 1 (1, 1), the marker
    // readValueAsBool knows as boolTrue or boolFalse, and a count of no children.
    const std::uint8_t property[] = { 1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 1, 1, (std::uint8_t) (bypassed ? 2 : 3), 0 };
    privateData.insert (privateData.end(), std::begin (property), std::end (property));

    blob.insert (blob.end(), lengthSize, 0);
    blob.insert (blob.end(), privateData.begin(), privateData.end());
    for (std::size_t i = 0; i < lengthSize; ++i)
        blob.push_back ((std::uint8_t) ((std::uint64_t) privateData.size() >> (8 * i)));
    blob.insert (blob.end(), name, name + nameSize);
}
}
