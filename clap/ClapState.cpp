/*
 * Appends the client's bypass to a processor blob for saving and separates the two again on
 * loading, leaving the blob's own bytes untouched.
 */
#include "ClapState.h"

#include <algorithm>

namespace
{
    constexpr char bypassTag[] { 'b', 'y', 'p', 's' };
    constexpr size_t tagLength = sizeof bypassTag, trailerLength = tagLength + 1;
}

namespace clapState
{
    std::vector<char> withBypass (std::vector<char> processorBlob, bool bypassed)
    {
        processorBlob.insert (processorBlob.end(), std::begin (bypassTag), std::end (bypassTag));
        processorBlob.push_back (bypassed ? 1 : 0);
        return processorBlob;
    }

    Parts split (std::vector<char> saved)
    {
        // A processor blob ends in its text's terminating zero, never in the tag
        // and a 0 or 1.
        const auto size = saved.size();
        // The size is tested first, so that stepping back five bytes from the end stays inside the
        // vector. A 105-byte state ending in the tag and 1 gives 100 bytes and true.
        if (size < trailerLength || ! std::equal (std::begin (bypassTag), std::end (bypassTag), saved.end() - trailerLength)
            || (saved.back() != 0 && saved.back() != 1))
            return { std::move (saved), std::nullopt };

        const bool bypassed = saved.back() == 1;
        saved.resize (size - trailerLength);
        return { std::move (saved), bypassed };
    }
}
