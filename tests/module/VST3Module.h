#pragma once

#include <string>

#include "pluginterfaces/base/ipluginbase.h"

// A built VST3 module, opened the way a host opens it: the platform's loader,
// the module's entry function, then its factory. Closing runs the same steps
// backwards. The platform's part is kept to the few functions of ModuleLoader.h.
class VST3Module
{
public:
    // Opens the binary inside the bundle folder; check isOpen() and error().
    explicit VST3Module (const std::string& bundlePath);
    ~VST3Module();

    VST3Module (const VST3Module&) = delete;
    VST3Module& operator= (const VST3Module&) = delete;

    bool isOpen() const noexcept                { return factory != nullptr; }
    const std::string& error() const noexcept   { return problem; }

    // The factory, owned by this object; valid while it lives.
    Steinberg::IPluginFactory* getFactory() const noexcept   { return factory; }

    // Looks up an exported function by name; null when the module lacks it.
    void* findExport (const char* name) const;

    // The module's binary inside the bundle, and the platform's handle to it
    // while it is loaded.
    const std::string& binaryPath() const noexcept   { return binary; }
    void* platformHandle() const noexcept            { return library; }

private:
    std::string binary;
    void* library = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string problem;
};
