#pragma once

// Counts every call of the global allocation and deallocation functions made
// by the current thread while a CountAllocations object lives. This test
// binary replaces those functions; see AllocationCounter.cpp.

#include <cstddef>

namespace allocations
{
    class CountAllocations
    {
    public:
        CountAllocations();
        ~CountAllocations();

        CountAllocations (const CountAllocations&) = delete;
        CountAllocations& operator= (const CountAllocations&) = delete;

        // Allocations and deallocations seen so far in this scope.
        std::size_t count() const;

    private:
        std::size_t before;
    };
}
