#include "core/ComponentStateCheck.h"

#include "core/ValueTreeDataCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace componentState
{
    namespace
    {
        bool startsWith (const char* bytes, std::size_t size, const char* magic)
        {
            return size >= 4 && std::memcmp (bytes, magic, 4) == 0;
        }

        std::uint32_t bigEndian32 (const char* at)
        {
            const auto* b = reinterpret_cast<const unsigned char*> (at);
            return (std::uint32_t) b[0] << 24 | (std::uint32_t) b[1] << 16 | (std::uint32_t) b[2] << 8 | b[3];
        }

        std::uint64_t littleEndian (const char* at, int bytes)
        {
            const auto* b = reinterpret_cast<const unsigned char*> (at);
            std::uint64_t value = 0;
            for (int i = bytes; --i >= 0;)
                value = value << 8 | b[i];
            return value;
        }

        // The client's own trailer on the plug-in's state: its private data
        // (a ValueTree), their length as 8 little-endian bytes, and
        // "JUCEPrivateData" at the very end, preceded by 8 bytes more. The client reads the length as
        // it stands. It finds the name by decoding the last 15 bytes as UTF-8,
        // which a last byte that opens a longer sequence can still end as
        // "a", so only the first 14 are compared here.
        bool privateDataIsSound (const char* bytes, std::size_t size)
        {
            constexpr std::size_t nameSize = 15, lengthSize = 8;
            if (size < nameSize + lengthSize || std::memcmp (bytes + size - nameSize, "JUCEPrivateDat", nameSize - 1) != 0)
                return true;
            const auto length = littleEndian (bytes + size - nameSize - lengthSize, (int) lengthSize);
            if (size < nameSize + 2 * lengthSize || length > size - nameSize - 2 * lengthSize)
                return false;

            // The private data itself, which the client reads as a ValueTree.
            const auto* data = bytes + size - nameSize - lengthSize - length;
            return length == 0 || valueTreeData::isSafeForTheFramework (data, (std::size_t) length);
        }

        // A VST2 bank holding a chunk: its fixed header up to the chunk, a
        // chunk size that is not negative (the client takes the smaller of it
        // and what follows), and a sound chunk.
        constexpr std::size_t bankHeader = 160, chunkSizeAt = 156;

        bool bankIsSound (const char* bytes, std::size_t size)
        {
            if (! startsWith (bytes, size, "CcnK") || size < bankHeader)
                return false;
            const auto stated = bigEndian32 (bytes + chunkSizeAt);
            if (stated > (std::uint32_t) INT32_MAX)
                return false;
            return privateDataIsSound (bytes + bankHeader, std::min (size - bankHeader, (std::size_t) stated));
        }

        // "VstW", the header's length, then the bank.
        bool wrapperIsSound (const char* bytes, std::size_t size)
        {
            if (size < 8)
                return false;
            const auto bank = (std::uint64_t) bigEndian32 (bytes + 4) + 8;
            return bank <= size && bankIsSound (bytes + bank, size - (std::size_t) bank);
        }

        // A whole .vstpreset, as one host passes it: the chunk list at the
        // offset the header gives, and every component chunk inside the file
        // and itself a sound wrapper.
        bool presetFileIsSound (const char* bytes, std::size_t size)
        {
            constexpr std::size_t listOffsetAt = 40, entrySize = 20;
            if (size < 48)
                return false;

            const auto list = littleEndian (bytes + listOffsetAt, 4);
            if (list > INT32_MAX || list + 8 > size)
                return false;

            const auto entries = littleEndian (bytes + list + 4, 4);
            for (std::uint64_t i = 0; i < entries; ++i)
            {
                const auto entry = list + 8 + entrySize * i;
                if (entry + entrySize > size)
                    break;   // where the client stops reading entries too

                if (std::memcmp (bytes + entry, "Comp", 4) != 0)
                    continue;

                const auto offset = littleEndian (bytes + entry + 4, 8);
                const auto length = littleEndian (bytes + entry + 12, 8);
                if (offset > size || length > size - offset || length > INT32_MAX)
                    return false;
                if (! wrapperIsSound (bytes + offset, (std::size_t) length))
                    return false;
            }
            return true;
        }
    }

    bool isSafeForTheFramework (const char* bytes, std::size_t size)
    {
        if (startsWith (bytes, size, "VstW"))
            return wrapperIsSound (bytes, size);
        if (startsWith (bytes, size, "CcnK"))
            return bankIsSound (bytes, size);
        // A .vstpreset the client cannot walk is handed to the plug-in whole.
        if (startsWith (bytes, size, "VST3"))
            return presetFileIsSound (bytes, size) && privateDataIsSound (bytes, size);
        return privateDataIsSound (bytes, size);
    }
}
