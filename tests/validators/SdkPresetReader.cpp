// Steinberg's own preset reader on the factory .vstpresets: each file is
// loaded into the built module with the SDK's PresetFile::loadPreset (the
// code Cubase's kind of host uses), through the SDK's own module loader, and
// the module's edit controller must then show the preset's values in the
// plug-in's own texts. Nothing of the framework's hosting is involved.
//
//   gravelhound_sdk_preset_reader BUNDLE PRESET-FOLDER

#include <cstdio>
#include <string>

#include "core/FactoryPresets.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/hosting/module.h"
#include "public.sdk/source/vst/hosting/plugprovider.h"
#include "public.sdk/source/vst/utility/stringconvert.h"
#include "public.sdk/source/vst/vstpresetfile.h"

using namespace Steinberg;

namespace
{
    // What the plug-in shows for a value of the table: one decimal for a
    // knob, the framework's texts for a switch, the number for BPM.
    std::string expectedText (const factory::Setting& setting)
    {
        const std::string id (setting.parameterId);
        if (id == "BPMMode" || id == "BPM_Host" || id == "GlassyCleans")
            return setting.value > 0.5f ? "On" : "Off";
        char text[32];
        std::snprintf (text, sizeof text, id == "BPM" ? "%.0f" : "%.1f", (double) setting.value);
        return text;
    }

    std::string textOf (Vst::IEditController& controller, Vst::ParamID id)
    {
        Vst::String128 text {};
        if (controller.getParamStringByValue (id, controller.getParamNormalized (id), text) != kResultOk)
            return "(no text)";
        return VST3::StringConvert::convert (text);
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s BUNDLE PRESET-FOLDER\n", argv[0]);
        return 2;
    }

    std::string error;
    auto module = VST3::Hosting::Module::create (argv[1], error);
    if (! module)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    static Vst::HostApplication host;
    Vst::PluginContextFactory::instance().setPluginContext (&host);

    const auto factoryOfModule = module->getFactory();
    const VST3::Hosting::ClassInfo* effect = nullptr;
    const auto classes = factoryOfModule.classInfos();
    for (const auto& info : classes)
        if (info.category() == kVstAudioEffectClass)
            effect = &info;
    if (effect == nullptr)
    {
        std::fprintf (stderr, "no audio effect class in %s\n", argv[1]);
        return 1;
    }

    int failures = 0;
    for (const auto& preset : factory::presets)
    {
        const std::string name (preset.name);
        const auto path = std::string (argv[2]) + "/" + name + ".vstpreset";

        // A fresh instance for every file, as a host that opens it.
        auto provider = owned (new Vst::PlugProvider (factoryOfModule, *effect, true));
        const auto initialised = provider->initialize();
        auto component = provider->getComponentPtr();
        auto controller = provider->getControllerPtr();
        if (! initialised || component == nullptr || controller == nullptr)
        {
            std::fprintf (stderr, "%s: the module gave no component and controller\n", name.c_str());
            return 1;
        }

        auto* file = std::fopen (path.c_str(), "rb");
        if (file == nullptr)
        {
            std::printf ("%s: no file %s\n", name.c_str(), path.c_str());
            ++failures;
            continue;
        }
        auto stream = owned (new MemoryStream());
        char buffer[4096];
        for (size_t got; (got = std::fread (buffer, 1, sizeof buffer, file)) > 0;)
            stream->write (buffer, (int32) got, nullptr);
        std::fclose (file);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);

        if (! Vst::PresetFile::loadPreset (stream, FUID::fromTUID (effect->ID().data()), component, controller))
        {
            std::printf ("%s: PresetFile::loadPreset refused %s\n", name.c_str(), path.c_str());
            ++failures;
            continue;
        }

        std::string shown;
        bool same = true;
        for (int32 i = 0; i < (int32) preset.settings.size(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            const auto text = textOf (*controller, info.id);
            const auto expected = expectedText (preset.settings[(size_t) i]);
            same = same && text == expected;
            shown += " " + VST3::StringConvert::convert (info.title) + "=" + text
                   + (text == expected ? "" : " (not " + expected + ")");
        }
        std::printf ("%s: loaded by PresetFile::loadPreset;%s%s\n", name.c_str(), shown.c_str(), same ? "" : "  WRONG");
        failures += same ? 0 : 1;
    }

    return failures == 0 ? 0 : 1;
}
