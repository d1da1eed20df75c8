// The module's entry point. Every GetPluginFactory call returns a factory
// object of its own, which the host releases on its own. Each one lists the
// framework's classes, the component and the controller, unchanged, and then
// the compatibility class, which the framework release the module is built
// with predates. The component it makes is the framework's, guarded against
// saved states the framework would read past their end.
//
// The framework's VST3 client is compiled with its entry point renamed to
// frameworkGetPluginFactory (a definition on that one source file), so the
// framework itself stays as it is shipped. Its factory is a single shared,
// reference-counted object; each of ours holds one reference to it.

#include <mutex>

#include <cstring>

#include "CompatibilityClass.h"
#include "GuardedComponent.h"
#include "ModuleObject.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace Steinberg;

extern "C" IPluginFactory* PLUGIN_API frameworkGetPluginFactory();

namespace
{
    // The framework creates its shared factory on the first call and deletes
    // it, resetting its pointer, when the last reference goes; both steps
    // touch that pointer unguarded, so factories made and released on several
    // threads take turns.
    std::mutex frameworkFactoryTurns;

    class ModuleFactory final : public ModuleObject<IPluginFactory3>
    {
    public:
        ModuleFactory()
        {
            const std::lock_guard<std::mutex> turn (frameworkFactoryTurns);
            auto* shared = frameworkGetPluginFactory();
            shared->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&framework));
            shared->release();
            frameworkClasses = framework->countClasses();

            for (int32 i = 0; i < frameworkClasses; ++i)
                if (PClassInfo info; framework->getClassInfo (i, &info) == kResultOk
                                     && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    std::memcpy (componentClass, info.cid, sizeof (TUID));
        }

        ~ModuleFactory() override
        {
            const std::lock_guard<std::mutex> turn (frameworkFactoryTurns);
            framework->release();
        }

        tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
        {
            return framework->getFactoryInfo (info);
        }

        int32 PLUGIN_API countClasses() override
        {
            return frameworkClasses + 1;
        }

        tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
        {
            return describeClass (index, info, [&] { return framework->getClassInfo (index, info); },
                                  [] (PClassInfo& basic, const PClassInfo2& ours) { basic = PClassInfo (ours.cid, ours.cardinality, ours.category, ours.name); });
        }

        tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
        {
            return describeClass (index, info, [&] { return framework->getClassInfo2 (index, info); },
                                  [] (PClassInfo2& full, const PClassInfo2& ours) { full = ours; });
        }

        tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
        {
            return describeClass (index, info, [&] { return framework->getClassInfoUnicode (index, info); },
                                  [] (PClassInfoW& wide, const PClassInfo2& ours) { wide.fromAscii (ours); });
        }

        tresult PLUGIN_API createInstance (FIDString classId, FIDString interfaceId, void** instance) override
        {
            if (instance == nullptr)
                return kInvalidArgument;

            if (compatibilityClass::isNamedBy (classId))
            {
                *instance = nullptr;
                return interfaceId == nullptr ? kInvalidArgument : compatibilityClass::createInstance (interfaceId, instance);
            }

            if (classId != nullptr && std::memcmp (classId, componentClass, sizeof (TUID)) == 0)
            {
                *instance = nullptr;
                Vst::IComponent* component = nullptr;
                const auto made = framework->createInstance (classId, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
                if (made != kResultOk || component == nullptr)
                    return made != kResultOk ? made : kResultFalse;
                return guardedComponent::hand (component, interfaceId, instance);
            }

            return framework->createInstance (classId, interfaceId, instance);
        }

        tresult PLUGIN_API setHostContext (FUnknown* context) override
        {
            return framework->setHostContext (context);
        }

        tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
        {
            return answer (asked, obj, { &FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid });
        }

    private:
        // One of the class descriptions: the framework's for its classes, ours,
        // written in the form asked for, for the compatibility class, and a
        // refusal for an index past the list.
        template <typename Info, typename AskFramework, typename FromOurs>
        tresult describeClass (int32 index, Info* info, AskFramework askFramework, FromOurs fromOurs) const
        {
            if (info == nullptr)
                return kInvalidArgument;

            if (isFrameworkClass (index))
                return askFramework();

            if (! isCompatibilityClass (index))
                return kInvalidArgument;

            fromOurs (*info, compatibilityClass::info());
            return kResultOk;
        }

        bool isFrameworkClass (int32 index) const      { return index >= 0 && index < frameworkClasses; }
        bool isCompatibilityClass (int32 index) const  { return index == frameworkClasses; }

        IPluginFactory3* framework = nullptr;
        int32 frameworkClasses = 0;
        TUID componentClass {};
    };
}

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return new ModuleFactory;
}
