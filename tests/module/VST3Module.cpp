/*
 * Brings a plug-in binary up in stages, library, entry function and factory, stopping at the first
 * that fails, and the destructor undoes only the stages the members show as reached.
 */
#include "VST3Module.h"

#include "ModuleLoader.h"

namespace
{
    using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();
}

VST3Module::VST3Module (const std::string& bundlePath)
    : binary (moduleLoader::binaryInBundle (bundlePath))
{
    library = moduleLoader::open (binary, problem);

    if (library == nullptr)
    {
        // The right side still reads what open left in problem, so the loader's reason ends the
        // new text.
        problem = "cannot load " + binary + ": " + problem;
        return;
    }

    if (! moduleLoader::enter (library))
    {
        problem = "the module's entry function is missing or failed";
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
    // The factory's code lives in the library, so it goes first.
    if (factory != nullptr)
        factory->release();

    if (entered)
        moduleLoader::exit (library);

    if (library != nullptr)
        moduleLoader::close (library);
}

void* VST3Module::findExport (const char* name) const
{
    return library != nullptr ? moduleLoader::findExport (library, name) : nullptr;
}
