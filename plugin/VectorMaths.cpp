// Highway compiles this file once per target (foreach_target.h includes it
// again for each); its dispatch then calls the best one this CPU supports.

// The sound is defined by a multiply-add that rounds the product before the
// sum, so it is the same on every CPU. On x86 Highway leaves out the fused
// instructions when asked to. On 64-bit ARM its NEON multiply-adds are the
// fused intrinsics, whatever the compiler is told, so their names are bound
// here to a multiply and an add before Highway's NEON operations are read;
// SVE has no such way round, and its scalable vectors may also be wider than
// callers' buffers, so NEON is the one ARM target.
#define HWY_DISABLE_BMI2_FMA
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)

#if defined(__aarch64__)
 #include <arm_neon.h>
 #define vfmaq_f32(add, mul, x) vaddq_f32 ((add), vmulq_f32 ((mul), (x)))
 #define vfma_f32(add, mul, x)  vadd_f32 ((add), vmul_f32 ((mul), (x)))
 #define vfmsq_f32(add, mul, x) vsubq_f32 ((add), vmulq_f32 ((mul), (x)))
 #define vfms_f32(add, mul, x)  vsub_f32 ((add), vmul_f32 ((mul), (x)))
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "plugin/VectorMaths.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "plugin/VectorMaths.h"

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

    // Highway's better targets have the lower bits.
    const char* targetName()
    {
        const auto targets = hwy::SupportedTargets() & HWY_TARGETS;
        return hwy::TargetName (targets & -targets);
    }

    std::vector<std::int64_t> availableTargets()
    {
        return hwy::SupportedAndGeneratedTargets();
    }
}
#endif
