#pragma once

// The VST3 client's trailer after the processor's blob, which is how the
// renderer writes a state (--state-out) and the module keeps one inside its
// chunk: eight zero bytes, the client's private data (a ValueTree in the
// framework's binary form, holding its bypass), their length as eight
// little-endian bytes, and "JUCEPrivateData". A state without it (a bare
// blob, or a CLAP one with its own bypass after the blob) is the processor's
// blob whole, as the client takes it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace clientTrailer
{
    struct Parts
    {
        std::size_t blobSize = 0;        // the bytes before the trailer, for the processor
        std::optional<bool> bypassed;    // as the private data says, where there is any
    };

    // The parts as the client's setStateInformation takes them, from bytes
    // the module's check passed (core/ComponentStateCheck.h): its length fits.
    Parts split (const std::uint8_t* bytes, std::size_t size);

    // The trailer the client writes after the blob.
    void append (std::vector<std::uint8_t>& blob, bool bypassed);
}
