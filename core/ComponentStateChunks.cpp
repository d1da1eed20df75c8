#include "core/ComponentStateChunks.h"

#include <algorithm>
#include <cstring>

#include "core/ComponentStateCheck.h"

namespace componentState
{
namespace
{
    std::uint32_t bigEndian32 (const std::uint8_t* at)
    {
        return (std::uint32_t) at[0] << 24 | (std::uint32_t) at[1] << 16 | (std::uint32_t) at[2] << 8 | at[3];
    }

    std::uint64_t littleEndian (const std::uint8_t* at, int count)
    {
        std::uint64_t value = 0;
        for (int i = count; --i >= 0;)
            value = value << 8 | at[i];
        return value;
    }

    bool startsWith (const std::uint8_t* bytes, std::size_t size, const char* magic)
    {
        return size >= 4 && std::memcmp (bytes, magic, 4) == 0;
    }

    // loadVST2CcnKBlock: the chunk after the bank's header, as long as the
    // bank says or as there is, whichever is less.
    void bank (std::size_t offset, std::size_t size, const std::uint8_t* bytes, std::vector<Chunk>& chunks)
    {
        constexpr std::size_t header = 160, sizeAt = 156;
        const auto stated = (std::size_t) bigEndian32 (bytes + offset + sizeAt);
        chunks.push_back ({ offset + header, std::min (size - header, stated) });
    }

    // loadVST2VstWBlock: the bank after the header the wrapper's second word measures.
    void wrapper (std::size_t offset, std::size_t size, const std::uint8_t* bytes, std::vector<Chunk>& chunks)
    {
        const auto header = (std::size_t) bigEndian32 (bytes + offset + 4) + 8;
        bank (offset + header, size - header, bytes, chunks);
    }

    // loadVST3PresetFile: every component entry of the chunk list, whose
    // wrappers it reads in turn. False where an entry lies past the end, when
    // the client reads the whole file as the processor's blob instead.
    bool presetFile (const std::uint8_t* bytes, std::size_t size, std::vector<Chunk>& chunks)
    {
        constexpr std::size_t listOffsetAt = 40, entrySize = 20;
        if (size < 48)
            return false;

        const auto list = (std::size_t) littleEndian (bytes + listOffsetAt, 4);
        const auto entries = (std::int32_t) littleEndian (bytes + list + 4, 4);
        for (std::int32_t i = 0; i < entries; ++i)
        {
            const auto entry = list + 8 + entrySize * (std::size_t) i;
            if (entry + entrySize > size)
                return false;

            if (std::memcmp (bytes + entry, "Comp", 4) == 0)
                wrapper ((std::size_t) littleEndian (bytes + entry + 4, 8),
                         (std::size_t) littleEndian (bytes + entry + 12, 8), bytes, chunks);
        }
        return true;
    }
}

std::optional<std::vector<Chunk>> chunksForTheClient (const std::uint8_t* bytes, std::size_t size)
{
    if (! isSafeForTheFramework (reinterpret_cast<const char*> (bytes), size))
        return std::nullopt;

    std::vector<Chunk> chunks;
    if (startsWith (bytes, size, "VstW"))
        wrapper (0, size, bytes, chunks);
    else if (startsWith (bytes, size, "CcnK"))
        bank (0, size, bytes, chunks);
    else if (! startsWith (bytes, size, "VST3") || ! presetFile (bytes, size, chunks))
        chunks.push_back ({ 0, size });
    return chunks;
}
}
