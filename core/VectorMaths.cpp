// Highway compiles this file once per target (foreach_target.h includes it
// again for each); its dispatch then calls the best one this CPU supports. A
// build for one static target (HWY_COMPILE_ONLY_STATIC, as the browser's is)
// calls that one directly, and needs nothing of Highway but its headers.

#include "core/VectorTargets.h"

// On 64-bit ARM Highway's NEON multiply-adds are the fused intrinsics,
// whatever the compiler is told, so their names are bound here to a multiply
// and an add before Highway's NEON operations are read.

#if defined(__aarch64__)
 #include <arm_neon.h>
 #define vfmaq_f32(add, mul, x) vaddq_f32 ((add), vmulq_f32 ((mul), (x)))
 #define vfma_f32(add, mul, x)  vadd_f32 ((add), vmul_f32 ((mul), (x)))
 #define vfmsq_f32(add, mul, x) vsubq_f32 ((add), vmulq_f32 ((mul), (x)))
 #define vfms_f32(add, mul, x)  vsub_f32 ((add), vmul_f32 ((mul), (x)))
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/VectorMaths.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "core/VectorMaths.h"

HWY_BEFORE_NAMESPACE();
namespace vectorMaths
{
namespace HWY_NAMESPACE
{
    namespace hn = hwy::HWY_NAMESPACE;

    static_assert (HWY_LANES (float) <= lanes, "callers' buffers hold whole vectors of at most this many floats");

    static void TanhOfBuffer (const float* in, float* out, int count)
    {
        const hn::ScalableTag<float> d;
        const auto step = (int) hn::Lanes (d);
        for (int i = 0; i < count; i += step)
            hn::StoreU (hn::Tanh (d, hn::LoadU (d, in + i)), d, out + i);
    }

    static void AtanOfBuffer (const float* in, float* out, int count)
    {
        const hn::ScalableTag<float> d;
        const auto step = (int) hn::Lanes (d);
        for (int i = 0; i < count; i += step)
            hn::StoreU (hn::Atan (d, hn::LoadU (d, in + i)), d, out + i);
    }

    // One value, in every lane of a whole vector: a partial vector would be
    // a 128-bit one on the AVX2 target, whose multiply-add always fuses.
    template <typename Function>
    float OfOne (float x, Function function)
    {
        const hn::ScalableTag<float> d;
        return hn::GetLane (function (d, hn::Set (d, x)));
    }

    static float TanhOfOne (float x)   { return OfOne (x, [] (auto d, auto v) { return hn::Tanh (d, v); }); }
    static float AtanOfOne (float x)   { return OfOne (x, [] (auto d, auto v) { return hn::Atan (d, v); }); }
    static float ExpOfOne (float x)    { return OfOne (x, [] (auto d, auto v) { return hn::Exp (d, v); }); }
    static float LogOfOne (float x)    { return OfOne (x, [] (auto d, auto v) { return hn::Log (d, v); }); }
    static float SinOfOne (float x)    { return OfOne (x, [] (auto d, auto v) { return hn::Sin (d, v); }); }
    static float CosOfOne (float x)    { return OfOne (x, [] (auto d, auto v) { return hn::Cos (d, v); }); }
}
}
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorMaths
{
    HWY_EXPORT (TanhOfBuffer);
    HWY_EXPORT (AtanOfBuffer);

    void tanh (const float* in, float* out, int count)
    {
        HWY_DYNAMIC_DISPATCH (TanhOfBuffer) (in, out, count);
    }

    void atan (const float* in, float* out, int count)
    {
        HWY_DYNAMIC_DISPATCH (AtanOfBuffer) (in, out, count);
    }

    HWY_EXPORT (TanhOfOne);
    HWY_EXPORT (AtanOfOne);
    HWY_EXPORT (ExpOfOne);
    HWY_EXPORT (LogOfOne);
    HWY_EXPORT (SinOfOne);
    HWY_EXPORT (CosOfOne);

    float tanh (float x)   { return HWY_DYNAMIC_DISPATCH (TanhOfOne) (x); }
    float atan (float x)   { return HWY_DYNAMIC_DISPATCH (AtanOfOne) (x); }
    float exp (float x)    { return HWY_DYNAMIC_DISPATCH (ExpOfOne) (x); }
    float log (float x)    { return HWY_DYNAMIC_DISPATCH (LogOfOne) (x); }
    float sin (float x)    { return HWY_DYNAMIC_DISPATCH (SinOfOne) (x); }
    float cos (float x)    { return HWY_DYNAMIC_DISPATCH (CosOfOne) (x); }
}
#endif
