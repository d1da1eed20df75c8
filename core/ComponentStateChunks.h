#pragma once

// What the VST3 module makes of the bytes a host hands its component's
// setState, as far as the processor's blob: its check of them first
// (ComponentStateCheck.h), then its client's unwrapping of the VST2 chunk
// ("VstW" around a "CcnK" bank) and of a whole .vstpreset, each component
// chunk of which it reads in turn. What comes out is handed, piece by piece,
// to the client's setStateInformation (ClientTrailer.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace componentState
{
    struct Chunk
    {
        std::size_t offset, size;
    };

    // The pieces in the order the client reads them, or none where the
    // module refuses the bytes.
    std::optional<std::vector<Chunk>> chunksForTheClient (const std::uint8_t* bytes, std::size_t size);
}
