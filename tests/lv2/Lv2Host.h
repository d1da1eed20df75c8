#pragma once

// A host's side of the built LV2 plug-in, through lilv as Ardour, Carla and
// jalv load it, and as plainly as the plainest host: no features offered,
// every parameter a control port whose value the host writes into the
// port's memory, read by the plug-in at the start of each run. Presets are
// applied as hosts apply them, through lilv's state loader.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

namespace lv2Host
{
// The URIs a host and its plug-ins agree on, each given a number once:
// lilv needs one to read presets.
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

// A control input port as the plug-in's Turtle describes it.
struct ControlPort
{
    uint32_t index = 0;
    std::string symbol, name, designation;
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f;
    bool toggled = false, integer = false;
};

struct Preset
{
    std::string uri, label;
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

    // Every control input, in index order; designated ports (the host's
    // bypass and tempo) among them.
    std::vector<ControlPort> controls() const;
    // The parameters alone: the controls no host fills in by itself.
    std::vector<ControlPort> parameters() const;

    std::vector<Preset> presets() const;

    LilvWorld* world;

private:
    const LilvPlugin* found = nullptr;
};

using Stereo = std::array<std::vector<float>, 2>;

class Instance
{
public:
    // Instantiated with every control at its default, not yet activated.
    Instance (Bundle& bundle, double sampleRate);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isValid() const   { return instance != nullptr; }

    // Written into the port now, as a host's knob writes it: before
    // activation, or between runs.
    void set (const std::string& symbol, float value);
    float get (const std::string& symbol) const;

    void activate();

    // One run of the input's length; activates first if need be, as a host
    // does before its first run.
    Stereo run (const Stereo& input);

    // A run split as a real-time host splits it: the buffers connected
    // beforehand, the run alone on the audio thread.
    void prepareRun (const float* const* input, float* const* output);
    void runPrepared (uint32_t samples);

    // A preset of the bundle's, through lilv, its values set on the ports.
    bool applyPreset (const std::string& presetUri, UridMap& urids);

private:
    Bundle& bundle;
    LilvInstance* instance = nullptr;
    bool active = false;

    std::vector<uint32_t> audioInputs, audioOutputs;
    std::vector<float> controlValues;
    std::map<std::string, uint32_t> symbols;
};

// The plug-in's own editor, embedded in a window of the host's as LV2 hosts
// embed an X11 UI, with no access to the plug-in instance: it learns port
// values through port events and writes what its knob changes back. Its
// host idles it from the message thread.
class Editor
{
public:
    Editor (Bundle& bundle, unsigned long parentWindow);
    ~Editor();
    Editor (const Editor&) = delete;
    Editor& operator= (const Editor&) = delete;

    bool isOpen() const   { return ui != nullptr; }
    void idle();

    // A port's value, told to the editor as a host tells it.
    void portEvent (uint32_t port, float value);

    // What the editor wrote to its ports, and touched, in order.
    struct Write { uint32_t port; float value; };
    std::vector<Write> writes;
    std::vector<std::pair<uint32_t, bool>> touches;

    // The size the editor asked its host for, if it did.
    int requestedWidth = 0, requestedHeight = 0;

private:
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Resize resize {};
    LV2UI_Touch touch {};
};
}
