/*
 * Wraps the dynamic linker's calls. A module's handle comes from open, goes through enter before
 * use and exit after it, and ends with close; enter and exit look their functions up by name
 * through findExport.
 */
#include "ModuleLoader.h"

#include <dlfcn.h>
#include <sys/utsname.h>

namespace
{
    using ModuleEntryFunction = bool (*) (void*);
    using ModuleExitFunction = bool (*)();
}

std::string moduleLoader::binaryInBundle (const std::string& bundlePath)
{
    auto path = bundlePath;
    while (! path.empty() && path.back() == '/')
        path.pop_back();

    // A host looks in the folder named after the machine it runs on, as the
    // kernel names it: x86_64-linux, aarch64-linux.
    utsname machine {};
    uname (&machine);
    const auto name = path.substr (path.find_last_of ('/') + 1);
    // Only the last extension is replaced: "My.Synth.vst3" gives "My.Synth.so".
    return path + "/Contents/" + machine.machine + "-linux/" + name.substr (0, name.rfind ('.')) + ".so";
}

void* moduleLoader::open (const std::string& binaryPath, std::string& error)
{
    // Binding everything now makes a missing function fail here, with a reason, rather than at its
    // first call.
    auto* library = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = dlerror();
    return library;
}

void* moduleLoader::findExport (void* library, const char* name)
{
    return dlsym (library, name);
}

void moduleLoader::close (void* library)
{
    dlclose (library);
}

bool moduleLoader::enter (void* library)
{
    const auto entry = reinterpret_cast<ModuleEntryFunction> (findExport (library, "ModuleEntry"));
    // A module without ModuleEntry counts as refusing.
    return entry != nullptr && entry (library);
}

void moduleLoader::exit (void* library)
{
    if (const auto exitFunction = reinterpret_cast<ModuleExitFunction> (findExport (library, "ModuleExit")))
        exitFunction();
}
