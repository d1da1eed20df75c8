#pragma once

#include <atomic>
#include <initializer_list>

#include "pluginterfaces/base/funknown.h"

// Reference counting and interface queries for the objects the module makes
// itself rather than through the framework: each starts with the one
// reference its maker hands on, answers for the interfaces it names, and
// deletes itself when the last reference goes.
template <typename Interface>
class ModuleObject : public Interface
{
public:
    Steinberg::uint32 PLUGIN_API addRef() override   { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --references;
        if (remaining == 0)
            delete this;
        return remaining;
    }

protected:
    virtual ~ModuleObject() = default;

    // A queryInterface answer: this object, as Interface, when asked for one
    // of the given interfaces.
    Steinberg::tresult answer (const Steinberg::TUID asked, void** obj,
                               std::initializer_list<const Steinberg::FUID*> interfaces)
    {
        for (const auto* known : interfaces)
        {
            if (Steinberg::FUnknownPrivate::iidEqual (asked, *known))
            {
                addRef();
                *obj = static_cast<Interface*> (this);
                return Steinberg::kResultOk;
            }
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

private:
    std::atomic<Steinberg::uint32> references { 1 };
};
