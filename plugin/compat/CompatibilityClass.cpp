/*
 * Answers a host's compatibility query by writing an empty JSON array to the stream it passes in.
 * One constant description supplies both the factory's listing and the ID comparison, so the two
 * cannot disagree. Creation goes through queryInterface, which decides whether the caller gets a
 * reference or null.
 */
#include "CompatibilityClass.h"

#include "ModuleObject.h"
#include "pluginterfaces/base/iplugincompatibility.h"
#include "pluginterfaces/vst/vsttypes.h"

using namespace Steinberg;

DEF_CLASS_IID (IPluginCompatibility)

namespace
{
    // Two fixed words, then the manufacturer's and the plug-in's
    // four-character codes: the ID stays the same for as long as the
    // plug-in's identity does.
    const TUID classId = INLINE_UID (0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

    const PClassInfo2 description (classId,
                                   PClassInfo::kManyInstances,
                                   kPluginCompatibilityClass,
                                   JucePlugin_Name,
                                   0,
                                   "",
                                   JucePlugin_Manufacturer,
                                   JucePlugin_VersionString,
                                   kVstVersionString);

    class PluginCompatibility final : public ModuleObject<IPluginCompatibility>
    {
    public:
        tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
        {
            if (stream == nullptr)
                return kInvalidArgument;

            // This plug-in replaces no other.
            static constexpr char emptyList[] = "[]";
            // sizeof counts the terminating zero, so 3 - 1 = 2 bytes go out and the JSON carries
            // no zero byte.
            constexpr int32 length = sizeof (emptyList) - 1;
            int32 written = 0;

            // The count is checked beside the result, so a stream that takes 1 of the 2 bytes
            // counts as failed.
            if (stream->write (const_cast<char*> (emptyList), length, &written) != kResultOk || written != length)
                return kResultFalse;

            return kResultTrue;
        }

        tresult PLUGIN_API queryInterface (const TUID asked, void** obj) override
        {
            return answer (asked, obj, { &FUnknown::iid, &IPluginCompatibility::iid });
        }
    };
}

namespace compatibilityClass
{
    const PClassInfo2& info()
    {
        return description;
    }

    // The parameter hides the constant of the same name, hence the comparison with
    // description.cid.
    bool isNamedBy (FIDString classId)
    {
        return classId != nullptr && FUnknownPrivate::iidEqual (classId, description.cid);
    }

    tresult createInstance (FIDString interfaceId, void** instance)
    {
        auto* created = new PluginCompatibility;
        const auto result = created->queryInterface (interfaceId, instance);
        // Drops the maker's reference: a successful query leaves the caller's one, a refused query
        // leaves none and the object deletes itself here.
        created->release();
        return result;
    }
}
