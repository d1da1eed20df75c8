#pragma once

// A host's side of the built LV2 plug-in, through lilv as Ardour, Carla and
// jalv load it: the bundle read from its Turtle, instances made with the
// features the plug-in requires, parameters sent as patch:Set messages on its
// control port, and state saved and restored through the state extension.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

namespace lv2Host
{
// The URIs a host and its plug-ins agree on, each given a number once.
class UridMap
{
public:
    UridMap();
    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// A parameter as the plug-in's Turtle describes it.
struct Parameter
{
    std::string uri, label;
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
    bool toggled = false;
};

// A lilv world that knows the one bundle given, and the plug-in in it.
class Bundle
{
public:
    Bundle (const std::string& bundleFolder, const char* pluginUri);
    ~Bundle();
    Bundle (const Bundle&) = delete;
    Bundle& operator= (const Bundle&) = delete;

    const LilvPlugin* plugin() const   { return found; }
    std::vector<Parameter> parameters() const;

    LilvWorld* world;

private:
    const LilvPlugin* found = nullptr;
};

using Stereo = std::array<std::vector<float>, 2>;

class Instance
{
public:
    Instance (Bundle& bundle, UridMap& urids, double sampleRate, uint32_t maximumBlock);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isValid() const   { return instance != nullptr; }

    // Sent at the start of the next run, as hosts send a knob's movement.
    void set (const std::string& parameterUri, float value);
    Stereo run (const Stereo& input);

    // A run split as a real-time host splits it: the buffers connected and
    // the messages written beforehand, the run alone on the audio thread, the
    // plug-in's replies read afterwards.
    void prepareRun (const float* const* input, float* const* output);
    void runPrepared (uint32_t samples);
    void readReplies();

    // What an editor of the plug-in's reaches it by (instance access).
    LV2_Handle handle() const;

    // The latest value the plug-in has told its host of, for each parameter
    // it has: what a host's own controls show.
    const std::map<std::string, float>& reportedValues() const   { return reported; }

    // The plug-in's state as a host writes it into a project, and read back.
    std::string saveState();
    bool restoreState (const std::string& saved);

private:
    const LV2_Feature* const* features() const   { return featureList.data(); }

    Bundle& bundle;
    UridMap& urids;
    LilvInstance* instance = nullptr;

    int32_t maximumBlockLength;
    double rate;
    std::array<LV2_Options_Option, 4> options {};
    LV2_Feature mapFeature, unmapFeature, optionsFeature, boundedFeature;
    std::array<const LV2_Feature*, 5> featureList {};

    std::vector<uint32_t> audioInputs, audioOutputs;
    uint32_t controlIn = 0, controlOut = 0;
    std::vector<float> controlValues;
    std::vector<uint64_t> controlInBuffer, controlOutBuffer;
    std::vector<std::pair<LV2_URID, float>> pending;
    std::map<std::string, float> reported;
    LV2_Atom_Forge forge {};
};

// The plug-in's own editor, embedded in a window of the host's as LV2 hosts
// embed an X11 UI, with instance access to the plug-in it edits. Its host
// idles it from the message thread.
class Editor
{
public:
    Editor (Bundle& bundle, Instance& instance, UridMap& urids, unsigned long parentWindow);
    ~Editor();
    Editor (const Editor&) = delete;
    Editor& operator= (const Editor&) = delete;

    bool isOpen() const   { return ui != nullptr; }
    void idle();

private:
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};
}
