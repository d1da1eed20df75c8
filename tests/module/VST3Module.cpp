#include "VST3Module.h"

#include <dlfcn.h>

namespace
{
    // The entry points a Linux VST3 module exports next to GetPluginFactory.
    using ModuleEntryFunction = bool (*) (void*);
    using ModuleExitFunction = bool (*)();
    using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();

    std::string bundleName (const std::string& bundlePath)
    {
        auto path = bundlePath;
        while (! path.empty() && path.back() == '/')
            path.pop_back();

        const auto name = path.substr (path.find_last_of ('/') + 1);
        return name.substr (0, name.rfind ('.'));
    }
}

std::string VST3Module::binaryInBundle (const std::string& bundlePath)
{
    return bundlePath + "/Contents/x86_64-linux/" + bundleName (bundlePath) + ".so";
}

VST3Module::VST3Module (const std::string& bundlePath)
{
    const auto binary = binaryInBundle (bundlePath);
    library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        problem = "cannot load " + binary + ": " + dlerror();
        return;
    }

    const auto entry = reinterpret_cast<ModuleEntryFunction> (findExport ("ModuleEntry"));
    if (entry == nullptr || ! entry (library))
    {
        problem = "ModuleEntry is missing or failed";
        return;
    }

    entered = true;

    const auto getFactory = reinterpret_cast<GetFactoryFunction> (findExport ("GetPluginFactory"));
    factory = getFactory != nullptr ? getFactory() : nullptr;

    if (factory == nullptr)
        problem = "GetPluginFactory is missing or returned nothing";
}

VST3Module::~VST3Module()
{
    if (factory != nullptr)
        factory->release();

    if (entered)
        if (const auto exit = reinterpret_cast<ModuleExitFunction> (findExport ("ModuleExit")))
            exit();

    if (library != nullptr)
        dlclose (library);
}

void* VST3Module::findExport (const char* name) const
{
    return library != nullptr ? dlsym (library, name) : nullptr;
}
