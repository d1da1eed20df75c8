#pragma once

// Included ahead of everything else in the framework's VST3 client, and only
// there. The module's own GetPluginFactory (ModuleFactory.cpp) wraps the
// client's, so the client's entry point takes another name here, and stays
// inside the module: a Windows module exports every function marked for
// export, whatever its export list says, and the SDK marks its entry point.
// The platform header defines the mark once for the whole translation unit.

#include "pluginterfaces/base/fplatform.h"

#undef SMTG_EXPORT_SYMBOL
#define SMTG_EXPORT_SYMBOL

#define GetPluginFactory frameworkGetPluginFactory
