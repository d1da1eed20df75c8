// libFuzzer harness: any bytes a host could hand the built VST3 module as an
// instance's saved state, through the component's setState, as a damaged
// project or .vstpreset would. Besides crashes and sanitizer reports, it
// stops on a state the module refuses that still changed what the instance
// saves, on a save that does not restore into a new instance as the same
// bytes, and on any input after which another instance of the same module,
// holding the canary state, no longer saves as it did at the start.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "HostedInstance.h"
#include "tests/CanaryState.h"

using namespace moduleHost;

namespace
{
    VST3Module* module = nullptr;
    ConformanceHostApplication* host = nullptr;
    HostedInstance* canaryInstance = nullptr;
    std::vector<char>* canaryAtStart = nullptr;

    IPluginFactory& factory()   { return *module->getFactory(); }

    tresult setState (HostedInstance& instance, std::vector<char> bytes)
    {
        auto stream = owned (new MemoryStream (bytes.data(), (TSize) bytes.size()));
        return instance.component->setState (stream);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never torn down: libFuzzer ends the process from exit handlers.
    module = new VST3Module (GRAVELHOUND_BUILT_VST3);
    if (! module->isOpen())
        __builtin_trap();
    host = new ConformanceHostApplication();
    canaryInstance = new HostedInstance (factory(), *host);
    const auto blob = canary::stateBlob();
    canaryInstance->restoreState ({ blob.begin(), blob.end() });
    canaryAtStart = new std::vector<char> (canaryInstance->saveState());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    HostedInstance instance (factory(), *host);
    const auto before = instance.saveState();
    const auto result = setState (instance, { data, data + size });
    const auto after = instance.saveState();

    if (result != kResultOk && after != before)
        __builtin_trap();

    HostedInstance reopened (factory(), *host);
    if (setState (reopened, after) != kResultOk || reopened.saveState() != after)
        __builtin_trap();

    if (canaryInstance->saveState() != *canaryAtStart)
        __builtin_trap();
    return 0;
}
