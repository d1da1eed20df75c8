#include "core/ValueTreeDataCheck.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

#include "core/StrictUtf8.h"

namespace valueTreeData
{
    namespace
    {
        // How far below the root anything may lie. The client's private data
        // is one tree of plain properties, each one level down; the reader
        // descends a call per level of trees and arrays inside one another,
        // so data nested any deeper is damage that could take the host down.
        constexpr int deepest = 1;

        // The framework's own value markers.
        enum Marker { intValue = 1, boolTrue, boolFalse, doubleValue, stringValue, int64Value, arrayValue, binaryValue };

        // Reads as the framework's stream does, but fails rather than
        // running past the end.
        class Reader
        {
        public:
            Reader (const char* bytes, std::size_t size)
                : next (reinterpret_cast<const unsigned char*> (bytes)), left (size) {}

            bool skip (std::uint64_t count)
            {
                if (count > left)
                    return false;
                next += count;
                left -= (std::size_t) count;
                return true;
            }

            bool byte (unsigned char& value)
            {
                if (left == 0)
                    return false;
                value = *next;
                return skip (1);
            }

            // A zero-terminated string, without its zero.
            bool string (std::string_view& text)
            {
                const auto* end = static_cast<const unsigned char*> (std::memchr (next, 0, left));
                if (end == nullptr)
                    return false;
                text = { reinterpret_cast<const char*> (next), (std::size_t) (end - next) };
                return skip (text.size() + 1);
            }

            // A size byte (its top bit the sign, the rest how many bytes
            // follow, more than four reading as 0), then the little-endian bytes.
            bool compressedInt (std::int64_t& value)
            {
                unsigned char size = 0;
                if (! byte (size))
                    return false;
                value = 0;
                const int count = size & 0x7f;
                if (count > 4)
                    return true;
                std::uint32_t magnitude = 0;
                for (int i = 0; i < count; ++i)
                {
                    unsigned char b = 0;
                    if (! byte (b))
                        return false;
                    magnitude |= (std::uint32_t) b << (8 * i);
                }
                value = (size & 0x80) != 0 ? -(std::int64_t) (std::int32_t) magnitude : (std::int64_t) (std::int32_t) magnitude;
                return true;
            }

            // Each item takes a byte at least, so a count beyond the bytes
            // left is damage.
            bool count (std::int64_t& value)
            {
                return compressedInt (value) && value <= (std::int64_t) left;
            }

        private:
            const unsigned char* next;
            std::size_t left;
        };

        bool value (Reader& in, int depth)
        {
            std::int64_t size = 0;
            if (depth > deepest || ! in.compressedInt (size))
                return false;
            if (size <= 0)
                return true;

            unsigned char marker = 0;
            if (! in.byte (marker))
                return false;
            switch (marker)
            {
                case intValue:    return in.skip (4);
                case int64Value:
                case doubleValue: return in.skip (8);
                case boolTrue:
                case boolFalse:   return true;
                case arrayValue:
                {
                    std::int64_t items = 0;
                    if (! in.count (items))
                        return false;
                    for (std::int64_t i = 0; i < items; ++i)
                        if (! value (in, depth + 1))
                            return false;
                    return true;
                }
                default:          return in.skip ((std::uint64_t) size - 1);
            }
        }

        // Whether a tree was read; false in `sound` for damage.
        bool tree (Reader& in, int depth, bool& sound)
        {
            std::string_view type;
            sound = depth <= deepest && in.string (type);
            if (! sound || type.empty())
                return false;

            std::int64_t properties = 0;
            sound = in.count (properties);
            if (! sound || properties < 0)
                return true;
            // The framework's sets hold each name once: reading a name again,
            // the reader compares the two values, and two empty binary ones
            // it compares by handing null to memcmp. Names compare as the
            // code points they decode to, which only strict UTF-8 makes the
            // same as comparing their bytes.
            std::set<std::string_view> names;
            for (std::int64_t i = 0; i < properties; ++i)
            {
                std::string_view name;
                sound = in.string (name) && text::isStrictUtf8 (name)
                     && (name.empty() || (names.insert (name).second && value (in, depth + 1)));
                if (! sound)
                    return true;
            }

            std::int64_t children = 0;
            sound = in.count (children);
            for (std::int64_t i = 0; sound && i < children; ++i)
                if (! tree (in, depth + 1, sound))
                    break;
            return true;
        }
    }

    bool isSafeForTheFramework (const char* bytes, std::size_t size)
    {
        Reader in (bytes, size);
        bool sound = true;
        tree (in, 0, sound);
        return sound;
    }
}
