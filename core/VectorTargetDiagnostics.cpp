// The same choice of targets as the vector maths' own (VectorTargets.h), so
// that HWY_TARGETS here is what VectorMaths.cpp was compiled for.
#include "core/VectorTargets.h"

#include <hwy/highway.h>

#include "core/VectorTargetDiagnostics.h"

namespace vectorMaths
{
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
