#pragma once

// A host's main thread served, a turn at a time, until the test sees what it
// waits for: an editor shown, painted, hidden or gone, or the host told of a
// drag. A build run under qemu, or under Wine on a busy machine, can take many
// times longer to do these than a native one on an idle machine, so the tests
// wait on what they see rather than for a fixed time, with a bound that only
// a plug-in that never does it reaches.

#include <chrono>
#include <functional>

namespace moduleHost
{
constexpr std::chrono::milliseconds seenWithin { 20000 };

// Calls turn() until seen() holds, or for the whole bound when there is
// nothing to see; returns whether it was seen.
inline bool serveUntil (const std::function<void()>& turn, const std::function<bool()>& seen,
                        std::chrono::milliseconds bound = seenWithin)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (! (seen && seen()))
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        turn();
    }
    return true;
}
}
