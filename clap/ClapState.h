#pragma once

// The CLAP plug-in's saved state: the processor's own blob, as the VST3
// module keeps it inside its chunk, followed by the client's bypass, which a
// CLAP host that keeps no values of its own would otherwise lose. The bypass
// comes last, as a tag and one byte, so that a bare processor blob (saved
// before the bypass was kept, or taken from the VST3 module) still loads,
// and so that the processor reads the blob as it always has.

#include <optional>
#include <vector>

namespace clapState
{
    std::vector<char> withBypass (std::vector<char> processorBlob, bool bypassed);

    struct Parts
    {
        std::vector<char> processorBlob;
        std::optional<bool> bypassed;   // none in a bare blob
    };

    Parts split (std::vector<char> saved);
}
