#pragma once

// What the vector maths' dispatch chooses on this CPU, for the tests and the
// benchmarks. Outside the core: it asks Highway's compiled library, which a
// build with one static target (the browser's) neither has nor needs.

#include <cstdint>
#include <vector>

namespace vectorMaths
{
    // The name of the target the vector maths runs on.
    const char* targetName();

    // Every target compiled in that this CPU runs, as Highway's target bits,
    // for tests that run each in turn (hwy::SetSupportedTargetsForTest).
    std::vector<std::int64_t> availableTargets();
}
