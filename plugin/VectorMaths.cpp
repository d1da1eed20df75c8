// Highway compiles this file once per target (foreach_target.h includes it
// again for each); its dispatch then calls the best one this CPU supports.

#define HWY_DISABLE_BMI2_FMA
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL)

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
