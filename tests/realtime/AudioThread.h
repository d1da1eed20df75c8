#pragma once

// A host's audio thread, for tests that hold an entry point to the real-time
// rules: what it calls from AUDIO_THREAD_CONTEXT functions, the
// RealtimeSanitizer build watches (with the attribute, the sanitizer treats
// everything the function calls as running on an audio thread), and every
// build counts the allocations made there.

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "AllocationCounter.h"

#if defined(__clang__) && __has_cpp_attribute(clang::nonblocking)
 #define AUDIO_THREAD_CONTEXT [[clang::nonblocking]]
#else
 #define AUDIO_THREAD_CONTEXT
#endif

namespace audioThread
{
// Plays `blocks` blocks on an audio thread of its own, about one a
// millisecond: for each, prepare (index) as a host readies its buffers and
// messages, then call (index), the entry point alone. Meanwhile the calling
// thread calls serve() again and again, as a message thread serves its
// loop. Returns the allocations each call made.
template <typename Prepare, typename Call, typename Serve>
std::vector<size_t> play (int blocks, Prepare&& prepare, Call&& call, Serve&& serve)
{
    std::vector<size_t> counts ((size_t) blocks);
    std::atomic<bool> finished { false };
    std::thread audio ([&]
    {
        for (int block = 0; block < blocks; ++block)
        {
            prepare (block);
            const allocations::CountAllocations counter;
            call (block);
            counts[(size_t) block] = counter.count();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        finished = true;
    });
    while (! finished)
        serve();
    audio.join();
    return counts;
}
}
