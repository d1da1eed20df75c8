#pragma once

// Whether the framework's VST3 component can be handed a saved state whole.
// Its client reads the VST2-compatible wrappers a state may come in ("VstW"
// around a "CcnK" bank, or a whole .vstpreset) by the lengths and offsets
// they state, unchecked: a length that runs past the bytes sends it reading
// memory it does not own, and a host that opens such a project crashes. It
// reads the length of its own trailer on the plug-in's state (its private
// data) the same way, wrapped or not, and the ValueTree inside it by the
// counts it states (ValueTreeDataCheck.h). Past those, the state goes to the
// plug-in's own checks.

#include <cstddef>

namespace componentState
{
    bool isSafeForTheFramework (const char* bytes, std::size_t size);
}
