#pragma once

#include <string>

// What differs between platforms when a host opens a VST3 module: where the
// binary sits in the bundle, how it is loaded, and the entry and exit calls it
// expects around the factory. One implementation per platform.
namespace moduleLoader
{
    // The binary's path inside a bundle, per the VST3 bundle layout.
    std::string binaryInBundle (const std::string& bundlePath);

    // Null on failure, with the reason in error.
    void* open (const std::string& binaryPath, std::string& error);
    void* findExport (void* library, const char* name);
    void close (void* library);

    // The platform's entry call (ModuleEntry on Linux, InitDll on Windows)
    // and its matching exit call; enter() reports whether the module agreed.
    bool enter (void* library);
    void exit (void* library);
}
