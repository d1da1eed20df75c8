#pragma once

// Denormals flushed to zero for as long as one of these lives, set exactly as
// the framework's ScopedNoDenormals sets them, so that the chain keeps its
// bits: flush-to-zero and denormals-are-zero on x86 (the 0x8040 bits of the
// MXCSR), flush-to-zero on 64-bit ARM (bit 24 of the FPCR). The chain's
// recursions decay through denormals in silence, which x86 computes slowly.
// WebAssembly has no such mode: there the chain does the same in code
// (Subnormals.h).

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
 #include <xmmintrin.h>
#endif

namespace chain
{
    class ScopedNoDenormals
    {
    public:
        ScopedNoDenormals() noexcept : saved (read())   { write (saved | mask); }
        ~ScopedNoDenormals() noexcept                   { write (saved); }

        ScopedNoDenormals (const ScopedNoDenormals&) = delete;
        ScopedNoDenormals& operator= (const ScopedNoDenormals&) = delete;

    private:
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
        static constexpr std::uintptr_t mask = 0x8040;
        static std::uintptr_t read() noexcept          { return _mm_getcsr(); }
        static void write (std::uintptr_t v) noexcept  { _mm_setcsr ((unsigned int) v); }
#elif defined(__aarch64__)
        static constexpr std::uintptr_t mask = std::uintptr_t (1) << 24;
        static std::uintptr_t read() noexcept
        {
            std::uintptr_t v;
            asm volatile ("mrs %0, fpcr" : "=r" (v));
            return v;
        }
        static void write (std::uintptr_t v) noexcept  { asm volatile ("msr fpcr, %0" : : "ri" (v)); }
#else
        static constexpr std::uintptr_t mask = 0;
        static std::uintptr_t read() noexcept          { return 0; }
        static void write (std::uintptr_t) noexcept    {}
#endif

        const std::uintptr_t saved;
    };
}
