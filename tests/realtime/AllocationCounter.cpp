/*
 * Routes the program's global new and delete through three helpers, which call note() and then
 * reach malloc, aligned_alloc or free. A CountAllocations object turns the thread's counting on
 * and reports how far the running total has moved since its construction, so the total is never
 * reset. Direct calls to malloc or free go uncounted.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// The replaced global allocation functions: every form of operator new and
// operator delete, forwarding to the C library after counting. Counting is per
// thread, so a test sees only what the thread it watches does.

namespace
{
    // A flag, not a depth: when a scope ends, counting stops for the whole thread.
    thread_local bool counting = false;
    thread_local std::size_t calls = 0;

    // This must not allocate, or operator new would call itself without end.
    void note()
    {
        if (counting)
            ++calls;
    }

    void* allocate (std::size_t size)
    {
        note();
        // malloc may return null for size 0, which would look like failure here, while operator
        // new has to return a real pointer.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        note();
        const auto align = static_cast<std::size_t> (alignment);
        // The size is rounded up to a multiple of the alignment, as aligned_alloc has
        // traditionally required: 20 bytes at 16 become 35 / 16 * 16 = 32. Size 0 rounds to 0, so
        // one full alignment is requested.
        const auto rounded = (size + align - 1) / align * align;
        if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return p;
        throw std::bad_alloc();
    }

    void release (void* p)
    {
        // Deleting null does no work, so it isn't counted.
        if (p != nullptr)
            note();
        // free accepts memory from both malloc and aligned_alloc, so one helper serves the plain
        // and aligned forms.
        std::free (p);
    }
}

namespace allocations
{
    // With the total at 5 on entry and 8 now, count() gives 3.
    CountAllocations::CountAllocations() : before (calls)   { counting = true; }
    CountAllocations::~CountAllocations()                   { counting = false; }
    std::size_t CountAllocations::count() const             { return calls - before; }
}

void* operator new (std::size_t size)                                            { return allocate (size); }
void* operator new[] (std::size_t size)                                          { return allocate (size); }
// The nothrow forms turn bad_alloc into null; an exception leaving a noexcept function would end
// the program.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept            { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept          { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)                        { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                      { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { try { return allocateAligned (size, a); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { try { return allocateAligned (size, a); } catch (...) { return nullptr; } }

void operator delete (void* p) noexcept                                          { release (p); }
void operator delete[] (void* p) noexcept                                        { release (p); }
void operator delete (void* p, std::size_t) noexcept                             { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                           { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                   { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                 { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                        { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                      { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept           { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept         { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
