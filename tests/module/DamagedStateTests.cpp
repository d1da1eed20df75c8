// Damaged projects meet the module the way they meet it in a host: several
// instances of one loaded module, in one process, each restored from what the
// host's project file holds.

#include <fstream>
#include <iterator>
#include <string>

#include "CanaryState.h"
#include "HostedInstance.h"

using namespace moduleHost;

namespace
{
    constexpr Vst::ParamID toneId = 2612626;

    // Damaged states a long fuzzing run found, kept in the fuzzer's seeds.
    std::vector<char> seedState (const std::string& name)
    {
        std::ifstream file (std::string (GRAVELHOUND_STATE_SEEDS) + "/" + name, std::ios::binary);
        EXPECT_TRUE (file.good()) << name;
        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }

    std::vector<double> parameterValues (HostedInstance& instance)
    {
        std::vector<double> values;
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            instance.controller->getParameterInfo (i, info);
            values.push_back (instance.controller->getParamNormalized (info.id));
        }
        return values;
    }
}

TEST_F (BuiltModule, ADamagedStateSpoilsNoOtherInstancesSave)
{
    const auto canaryBlob = canary::stateBlob();

    HostedInstance first (factory(), hostApplication), second (factory(), hostApplication),
                   third (factory(), hostApplication);
    ASSERT_TRUE (first.isComplete() && second.isComplete() && third.isComplete());

    first.restoreState (seedState ("poison-first.state"));
    second.restoreState (seedState ("poison-second.state"));
    third.restoreState ({ canaryBlob.begin(), canaryBlob.end() });
    EXPECT_NEAR (third.controller->getParamNormalized (toneId), 9.0 / 11.0, 1e-7);

    for (auto* instance : { &second, &third })
    {
        // What an instance saves, a fresh one restores to the same values and
        // saves again unchanged.
        const auto saved = instance->saveState();
        HostedInstance reread (factory(), hostApplication);
        ASSERT_TRUE (reread.isComplete());
        reread.restoreState (saved);

        EXPECT_EQ (parameterValues (reread), parameterValues (*instance));
        EXPECT_EQ (reread.saveState(), saved);
    }
}
