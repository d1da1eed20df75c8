#pragma once

// The built VST3 module's component handed a saved state as a host hands it,
// shared by the harnesses that drive the module. Besides crashes and
// sanitizer reports, a state stops the run when the module refuses it and it
// still changed what the instance saves, when the instance's save does not
// restore into a new instance as the same bytes, or when afterwards another
// instance of the same module, holding the canary state, no longer saves as
// it did at the start.

#include <vector>

#include "tests/module/HostedInstance.h"
#include "tests/CanaryState.h"

namespace componentStateDriver
{
    using namespace moduleHost;

    // Made once, in LLVMFuzzerInitialize, and never torn down: libFuzzer ends
    // the process from exit handlers.
    struct Module
    {
        VST3Module module { GRAVELHOUND_BUILT_VST3 };
        ConformanceHostApplication host;
        HostedInstance* canaryInstance = nullptr;
        std::vector<char> canaryAtStart;

        IPluginFactory& factory()   { return *module.getFactory(); }
    };

    inline Module* opened = nullptr;

    inline Module& open()
    {
        opened = new Module();
        if (! opened->module.isOpen())
            __builtin_trap();
        opened->canaryInstance = new HostedInstance (opened->factory(), opened->host);
        const auto blob = canary::stateBlob();
        opened->canaryInstance->restoreState ({ blob.begin(), blob.end() });
        opened->canaryAtStart = opened->canaryInstance->saveState();
        return *opened;
    }

    inline tresult setState (HostedInstance& instance, std::vector<char> bytes)
    {
        auto stream = owned (new MemoryStream (bytes.data(), (TSize) bytes.size()));
        return instance.component->setState (stream);
    }

    inline void restoreAndCheck (std::vector<char> state)
    {
        auto& module = *opened;
        HostedInstance instance (module.factory(), module.host);
        const auto before = instance.saveState();
        const auto result = setState (instance, std::move (state));
        const auto after = instance.saveState();

        if (result != kResultOk && after != before)
            __builtin_trap();

        HostedInstance reopened (module.factory(), module.host);
        if (setState (reopened, after) != kResultOk || reopened.saveState() != after)
            __builtin_trap();

        if (module.canaryInstance->saveState() != module.canaryAtStart)
            __builtin_trap();
    }
}
