#pragma once

// Subnormal numbers as the chain's native builds treat them, for a processor
// that has no mode to flush them. Natively the chain runs with flush-to-zero
// and denormals-are-zero set (NoDenormals.h): every operation reads a
// subnormal as a zero of its sign, and makes that zero where its result would
// be subnormal. WebAssembly always computes them in full, so there the chain
// does in code what the hardware does, with the arithmetic below.

#include <cfloat>
#include <cmath>
#include <type_traits>

namespace chain
{
    // A zero of x's sign where x is subnormal, else x. Natively the hardware
    // has already made it so, and this returns x.
#if defined(__wasm__)
    constexpr bool flushesInCode = true;

    inline float flushed (float x)    { return std::abs (x) < FLT_MIN ? x * 0.0f : x; }
    inline double flushed (double x)  { return std::abs (x) < DBL_MIN ? x * 0.0 : x; }
#else
    constexpr bool flushesInCode = false;

    constexpr float flushed (float x)    { return x; }
    constexpr double flushed (double x)  { return x; }
#endif

    // A float or a double computed as flush-to-zero and denormals-are-zero
    // compute it: flushed when it is made from a plain value, and each result
    // of its arithmetic flushed. Mixed with a plain value, the plain one is
    // read first, as the hardware reads every operand.
    template <typename T>
    class Flushing
    {
    public:
        Flushing() = default;
        Flushing (T x) : value (flushed (x)) {}
        template <typename U, typename = std::enable_if_t<std::is_floating_point_v<U>>>
        explicit operator U() const   { return U (value); }

        friend Flushing operator+ (Flushing a, Flushing b)   { return a.value + b.value; }
        friend Flushing operator- (Flushing a, Flushing b)   { return a.value - b.value; }
        friend Flushing operator* (Flushing a, Flushing b)   { return a.value * b.value; }
        friend Flushing operator/ (Flushing a, Flushing b)   { return a.value / b.value; }
        friend bool operator< (Flushing a, Flushing b)       { return a.value < b.value; }

    private:
        T value;
    };

    // The arithmetic a pass of the chain computes in: plain, or flushing.
    template <bool flushing>
    using FloatOf = std::conditional_t<flushing, Flushing<float>, float>;
    template <bool flushing>
    using DoubleOf = std::conditional_t<flushing, Flushing<double>, double>;
}
