// The library's two entry points: the plug-in and its editor, one of each.

#include <cstring>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "Lv2Editor.h"
#include "Lv2Plugin.h"

namespace
{
    // A handle is the very pointer that the instantiate functions below return, so the cast has to
    // name the type they created.
    Lv2Plugin& plugin (LV2_Handle handle)   { return *static_cast<Lv2Plugin*> (handle); }
    Lv2Editor& editor (LV2UI_Handle handle)   { return *static_cast<Lv2Editor*> (handle); }

    // The descriptor is filled by position, in the order of the C struct: URI, instantiate,
    // connect port, activate, run, deactivate, cleanup, extension data. The lambdas capture
    // nothing, which lets them become plain C function pointers.
    const LV2_Descriptor pluginDescriptor {
        GRAVELHOUND_LV2_URI,
        [] (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) -> LV2_Handle
        {
            // The host owns the instance from here until the cleanup entry deletes it.
            return new Lv2Plugin (rate);
        },
        [] (LV2_Handle handle, std::uint32_t port, void* data) { plugin (handle).connect (port, data); },
        [] (LV2_Handle handle) { plugin (handle).activate(); },
        [] (LV2_Handle handle, std::uint32_t frames) { plugin (handle).run (frames); },
        [] (LV2_Handle handle) { plugin (handle).deactivate(); },
        [] (LV2_Handle handle) { delete &plugin (handle); },
        [] (const char*) -> const void* { return nullptr; },
    };

    // Returning 0 keeps the host calling; any other value would tell it that the editor has
    // closed.
    const LV2UI_Idle_Interface idleInterface {
        [] (LV2UI_Handle handle) { editor (handle).idle(); return 0; },
    };

    const LV2UI_Descriptor editorDescriptor {
        GRAVELHOUND_LV2_URI ":UI",
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            if (pluginUri == nullptr || std::strcmp (pluginUri, GRAVELHOUND_LV2_URI) != 0 || widget == nullptr)
                return nullptr;
            // The unique_ptr holds the editor until the widget is handed over; release then passes
            // ownership to the host, whose cleanup call deletes it.
            auto made = Lv2Editor::create (write, controller, features);
            if (made == nullptr)
                return nullptr;
            *widget = made->widget();
            return made.release();
        },
        [] (LV2UI_Handle handle) { delete &editor (handle); },
        [] (LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
        {
            editor (handle).portEvent (port, size, format, buffer);
        },
        [] (const char* uri) -> const void*
        {
            return uri != nullptr && std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        },
    };
}

extern "C"
{
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    // Hosts count up from index 0 until they get null.
    return index == 0 ? &pluginDescriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (std::uint32_t index)
{
    return index == 0 ? &editorDescriptor : nullptr;
}
}
