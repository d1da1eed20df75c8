#pragma once

#include <string>

#include "pluginterfaces/base/ipluginbase.h"

// The description a host reads from a bundle's Contents/Resources/moduleinfo.json
// to list a module without loading it, built from what the loaded module's
// factory reports: the factory's vendor, links and flags, what its
// compatibility class says the module replaces, and every class.
//
// It is written as strict JSON, in the field names and order of Steinberg's
// moduleinfo format, so that both the SDK's relaxed reader and strict readers
// accept it.
namespace moduleInfoJson
{
    std::string describe (Steinberg::IPluginFactory& factory, const std::string& moduleName,
                          const std::string& moduleVersion);

    // A class or interface ID as hosts print it: 32 hexadecimal digits.
    std::string classId (const Steinberg::TUID id);
}
