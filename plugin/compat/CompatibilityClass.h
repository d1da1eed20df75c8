#pragma once

#include "pluginterfaces/base/ipluginbase.h"

// The factory's compatibility class: the class a host asks which older
// plug-ins this module's classes replace. Gravelhound replaces none, so its
// one instance answers with the empty list. The framework release the module
// is built with predates the class; the module's own factory adds it beside
// the framework's component and controller.
namespace compatibilityClass
{
    const Steinberg::PClassInfo2& info();
    bool isNamedBy (Steinberg::FIDString classId);

    // A new instance holding one reference, or null when it does not answer
    // the asked interface; the result is what a factory's createInstance says.
    Steinberg::tresult createInstance (Steinberg::FIDString interfaceId, void** instance);
}
