#include "ModuleLoader.h"

#include <windows.h>

namespace
{
    // InitDll and ExitDll take nothing and report success.
    using EntryFunction = bool (*)();

    std::wstring widened (const std::string& text)
    {
        const auto size = MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
        std::wstring wide ((size_t) size, L'\0');
        MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
        wide.resize ((size_t) size - 1);
        return wide;
    }
}

std::string moduleLoader::binaryInBundle (const std::string& bundlePath)
{
    auto path = bundlePath;
    while (! path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();

    // The Windows binary keeps the bundle's own name, extension included.
    const auto name = path.substr (path.find_last_of ("/\\") + 1);
    return path + "/Contents/x86_64-win/" + name;
}

void* moduleLoader::open (const std::string& binaryPath, std::string& error)
{
    auto* library = LoadLibraryW (widened (binaryPath).c_str());
    if (library == nullptr)
        error = "error " + std::to_string (GetLastError());
    return reinterpret_cast<void*> (library);
}

void* moduleLoader::findExport (void* library, const char* name)
{
    return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
}

void moduleLoader::close (void* library)
{
    FreeLibrary (static_cast<HMODULE> (library));
}

bool moduleLoader::enter (void* library)
{
    // InitDll is optional for a Windows host: a module without it is entered
    // by loading it.
    const auto entry = reinterpret_cast<EntryFunction> (findExport (library, "InitDll"));
    return entry == nullptr || entry();
}

void moduleLoader::exit (void* library)
{
    if (const auto exitFunction = reinterpret_cast<EntryFunction> (findExport (library, "ExitDll")))
        exitFunction();
}
