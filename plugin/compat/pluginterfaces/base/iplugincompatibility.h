#pragma once

// The interface through which a module tells a host which older plug-ins its
// classes replace, so that the host can swap them in when it opens an old
// project. It arrived in a VST3 SDK newer than the one inside Debian's JUCE,
// so it is declared here from the published interface: the same IID, the same
// single method, and the category string of the factory class that carries it.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg
{

// The category of the factory class whose instances answer IPluginCompatibility.
constexpr auto kPluginCompatibilityClass = "Plugin Compatibility Class";

class IPluginCompatibility : public FUnknown
{
public:
    // Writes the module's compatibility list as JSON: an array of objects
    // {"New": class ID, "Old": [class IDs it replaces]}. kResultTrue on success.
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

} // namespace Steinberg
