// libFuzzer harness: any bytes a host could hand the built VST3 module as an
// instance's saved state, through the component's setState, as a damaged
// project or .vstpreset would, held to the stopping rules of
// ComponentStateDriver.h.

#include <cstddef>
#include <cstdint>

#include "ComponentStateDriver.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    componentStateDriver::open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    componentStateDriver::restoreAndCheck ({ data, data + size });
    return 0;
}
