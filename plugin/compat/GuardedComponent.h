#pragma once

// The framework's audio component as the module hands it to hosts: the same
// object, answering every interface it has, but with its saved states held
// to componentState::isSafeForTheFramework before it reads them. A state it
// could not read safely is refused and changes nothing; every other call goes
// straight through.

#include "pluginterfaces/vst/ivstcomponent.h"

namespace guardedComponent
{
    // Wraps a new framework component (taking over its reference) and answers
    // for interfaceId as the framework's factory would.
    Steinberg::tresult hand (Steinberg::Vst::IComponent* framework, Steinberg::FIDString interfaceId, void** instance);
}
