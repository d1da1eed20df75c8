/*
 * Plays the host for one LV2 bundle: lilv finds the plug-in, which can then be instantiated, fed
 * audio and control values, and shown in its editor. Bundle owns the lilv world that Instance and
 * Editor look things up in, so it has to outlive an Instance built on it. Control values live in
 * one array that the plug-in reads directly, and set(), get() and applyPreset() all work on that
 * array. Editor shares nothing with Instance: it records what the UI sends, and the caller passes
 * values between the two. Failures to load leave null pointers, which isValid() and isOpen()
 * report.
 */
#include "Lv2Host.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

namespace lv2Host
{
namespace
{
    // Frees a lilv node when it goes out of scope.
    struct Node
    {
        // Takes ownership, so it may only be given nodes that lilv hands over to the caller. Nodes
        // borrowed from a port or a collection must stay outside it, or they would be freed twice.
        Node (LilvNode* n) : node (n) {}
        ~Node()   { lilv_node_free (node); }
        Node (const Node&) = delete;
        Node& operator= (const Node&) = delete;
        operator const LilvNode*() const   { return node; }
        LilvNode* node;
    };

    // Copies the characters, so the result outlives the node. A missing node becomes an empty
    // string, which parameters() relies on for ports without a designation.
    std::string text (const LilvNode* node)
    {
        return node != nullptr ? lilv_node_as_string (node) : "";
    }
}

UridMap::UridMap()
{
    // Both features carry this object's address, so the map has to stay where it is for as long as
    // lilv may call back.
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const char* uri)
{
    // emplace leaves a known URI's entry alone, so the same URI gets the same number again.
    // Numbers start at 1 because LV2 reserves 0: with two URIs stored, a third gets 3 and lands in
    // uris[2].
    const auto [entry, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);
    if (added)
        uris.push_back (uri);
    return entry->second;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    // The test for 1 comes first because 0 - 1 would wrap round to a huge index. Numbers that were
    // never given out yield null.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

Bundle::Bundle (const std::string& bundleFolder, const char* pluginUri)
    : world (lilv_world_new())
{
    // Only the bundle under test, never what else the machine has installed.
    Node bundleUri { lilv_new_file_uri (world, nullptr, (bundleFolder + "/").c_str()) };
    lilv_world_load_bundle (world, bundleUri);
    Node uri { lilv_new_uri (world, pluginUri) };
    // Null if the bundle holds no plug-in of that URI. The world owns the result, so it is not
    // freed here.
    found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
}

Bundle::~Bundle()
{
    lilv_world_free (world);
}

std::vector<ControlPort> Bundle::controls() const
{
    std::vector<ControlPort> result;
    if (found == nullptr)
        return result;

    Node control { lilv_new_uri (world, LV2_CORE__ControlPort) };
    Node input { lilv_new_uri (world, LV2_CORE__InputPort) };
    Node toggled { lilv_new_uri (world, LV2_CORE__toggled) };
    Node integer { lilv_new_uri (world, LV2_CORE__integer) };
    Node designation { lilv_new_uri (world, LV2_CORE__designation) };

    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (found); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (found, index);
        // A port has several classes at once. Asking for both leaves out audio inputs as well as
        // control outputs such as meters.
        if (! lilv_port_is_a (found, port, control) || ! lilv_port_is_a (found, port, input))
            continue;

        ControlPort c;
        c.index = index;
        // The symbol still belongs to the port and must not be freed, whereas the name below is a
        // new node that the caller frees.
        c.symbol = text (lilv_port_get_symbol (found, port));
        Node name { lilv_port_get_name (found, port) };
        c.name = text (name);
        Node designated { lilv_port_get (found, port, designation) };
        c.designation = text (designated);
        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        // Each of the three comes back as a node of our own, or stays null if the port doesn't
        // state it, in which case the field becomes 0.
        lilv_port_get_range (found, port, &defaultValue, &minimum, &maximum);
        c.defaultValue = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
        c.minimum = minimum != nullptr ? lilv_node_as_float (minimum) : 0.0f;
        c.maximum = maximum != nullptr ? lilv_node_as_float (maximum) : 0.0f;
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);
        c.toggled = lilv_port_has_property (found, port, toggled);
        c.integer = lilv_port_has_property (found, port, integer);
        result.push_back (c);
    }
    return result;
}

std::vector<ControlPort> Bundle::parameters() const
{
    auto result = controls();
    // remove_if only moves the kept controls to the front, in their old order; erase then cuts off
    // the leftovers.
    result.erase (std::remove_if (result.begin(), result.end(), [] (const auto& c) { return ! c.designation.empty(); }),
                  result.end());
    return result;
}

std::vector<Preset> Bundle::presets() const
{
    std::vector<Preset> result;
    if (found == nullptr)
        return result;

    Node presetClass { lilv_new_uri (world, LV2_PRESETS__Preset) };
    Node label { lilv_new_uri (world, LILV_NS_RDFS "label") };
    auto* related = lilv_plugin_get_related (found, presetClass);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // The bundle's manifest usually just names a preset and points to its file. Loading that
        // file has to come before the label is asked for, and it also brings in the port values
        // applyPreset() needs.
        lilv_world_load_resource (world, preset);
        Node name { lilv_world_get (world, preset, label, nullptr) };
        result.push_back ({ lilv_node_as_uri (preset), text (name) });
    }
    lilv_nodes_free (related);
    return result;
}

Instance::Instance (Bundle& b, double sampleRate) : bundle (b)
{
    const auto* plugin = bundle.plugin();
    if (plugin == nullptr)
        return;

    // A host with nothing to offer: the plug-in must ask for nothing.
    const LV2_Feature* noFeatures[] = { nullptr };
    instance = lilv_plugin_instantiate (plugin, sampleRate, noFeatures);
    if (instance == nullptr)
        return;

    Node audio { lilv_new_uri (bundle.world, LV2_CORE__AudioPort) };
    Node control { lilv_new_uri (bundle.world, LV2_CORE__ControlPort) };
    Node input { lilv_new_uri (bundle.world, LV2_CORE__InputPort) };

    const auto ports = lilv_plugin_get_num_ports (plugin);
    // Sized once, before any port is connected: the plug-in keeps pointers to these elements, so
    // resizing the vector later would leave it reading freed memory.
    controlValues.assign (ports, 0.0f);
    for (uint32_t index = 0; index < ports; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, input);
        // Audio ports are entered too, but set() on one of them changes only an array element the
        // plug-in never sees.
        symbols[text (lilv_port_get_symbol (plugin, port))] = index;

        if (lilv_port_is_a (plugin, port, audio))
            (isInput ? audioInputs : audioOutputs).push_back (index);
        else if (lilv_port_is_a (plugin, port, control))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            controlValues[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            // Control outputs are connected as well, so after a run get() returns what the plug-in
            // wrote there.
            lilv_instance_connect_port (instance, index, &controlValues[index]);
        }
    }
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        // LV2 pairs deactivate with an earlier activate, so an instance that never ran is freed
        // directly.
        if (active)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Instance::set (const std::string& symbol, float value)
{
    // An unknown symbol throws std::out_of_range. The value is stored as given, without clamping
    // to the port's range.
    controlValues.at (symbols.at (symbol)) = value;
}

float Instance::get (const std::string& symbol) const
{
    return controlValues.at (symbols.at (symbol));
}

void Instance::activate()
{
    lilv_instance_activate (instance);
    active = true;
}

Stereo Instance::run (const Stereo& input)
{
    if (! active)
        activate();

    // The first channel sets the length for both, so the second must be at least as long.
    const auto samples = (uint32_t) input[0].size();
    Stereo output { std::vector<float> (samples), std::vector<float> (samples) };
    const float* in[] = { input[0].data(), input[1].data() };
    float* out[] = { output[0].data(), output[1].data() };
    // The ports are left pointing at this call's buffers, which the caller may soon free, so
    // prepareRun() has to come before any later runPrepared().
    prepareRun (in, out);
    runPrepared (samples);
    return output;
}

void Instance::prepareRun (const float* const* input, float* const* output)
{
    // Channels follow the order of the audio ports' indices. A mono plug-in gets only the first
    // buffer, and ports beyond the second are not connected here. The const_cast is needed because
    // lilv takes one pointer type for inputs and outputs alike.
    for (size_t channel = 0; channel < audioInputs.size() && channel < 2; ++channel)
        lilv_instance_connect_port (instance, audioInputs[channel], const_cast<float*> (input[channel]));
    for (size_t channel = 0; channel < audioOutputs.size() && channel < 2; ++channel)
        lilv_instance_connect_port (instance, audioOutputs[channel], output[channel]);
}

// Unlike run(), this neither activates nor connects: both must be done already, with buffers of at
// least this many samples.
void Instance::runPrepared (uint32_t samples)
{
    lilv_instance_run (instance, samples);
}

bool Instance::applyPreset (const std::string& presetUri, UridMap& urids)
{
    Node uri { lilv_new_uri (bundle.world, presetUri.c_str()) };
    // Built from what the world has loaded so far, so call presets() on the bundle first. Null,
    // and so false, if the world knows nothing about the URI.
    auto* state = lilv_state_new_from_world (bundle.world, &urids.mapFeature, uri);
    if (state == nullptr)
        return false;

    lilv_state_restore (state, instance,
                        [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
                        {
                            // Presets hold plain floats for control ports.
                            auto& host = *static_cast<Instance*> (self);
                            // Values of another size and symbols this plug-in lacks are skipped,
                            // leaving those controls as they were. The count check also keeps at()
                            // from throwing inside lilv's C code.
                            if (size == sizeof (float) && type != 0 && host.symbols.count (symbol) == 1)
                                std::memcpy (&host.controlValues[host.symbols.at (symbol)], value, sizeof (float));
                        },
                        this, 0, nullptr);
    lilv_state_free (state);
    return true;
}

Editor::Editor (Bundle& bundle, unsigned long parentWindow)
{
    const auto* plugin = bundle.plugin();
    auto* uis = plugin != nullptr ? lilv_plugin_get_uis (plugin) : nullptr;
    const LilvUI* found = nullptr;
    // With several UIs in the bundle, the last one listed is used.
    LILV_FOREACH (uis, i, uis)
        found = lilv_uis_get (uis, i);

    if (found != nullptr)
    {
        auto* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (found)), nullptr);
        library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        lilv_free (path);
    }

    using DescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
    const auto describe = library != nullptr ? reinterpret_cast<DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;
    // A library can hold several UIs. Descriptors are asked for by rising index until one has the
    // wanted URI or a null marks the end.
    for (uint32_t index = 0; describe != nullptr && descriptor == nullptr; ++index)
    {
        const auto* candidate = describe (index);
        if (candidate == nullptr)
            break;
        if (std::strcmp (candidate->URI, lilv_node_as_uri (lilv_ui_get_uri (found))) == 0)
            descriptor = candidate;
    }

    if (descriptor != nullptr)
    {
        // Kept in members, not locals, because the UI may call resize and touch long after
        // instantiate has returned.
        resize = { this, [] (LV2UI_Feature_Handle self, int width, int height)
        {
            static_cast<Editor*> (self)->requestedWidth = width;
            static_cast<Editor*> (self)->requestedHeight = height;
            return 0;
        } };
        touch = { this, [] (LV2UI_Feature_Handle self, uint32_t port, bool grabbed)
        {
            static_cast<Editor*> (self)->touches.emplace_back (port, grabbed);
        } };

        auto* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (found)), nullptr);
        // The window's number itself travels in the data pointer; it is not the address of a
        // variable.
        const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (parentWindow) };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature touchFeature { LV2_UI__touch, &touch };
        const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
        const LV2_Feature* features[] = { &parent, &resizeFeature, &touchFeature, &idleFeature, nullptr };
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), bundlePath,
                                      [] (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
                                      {
                                          // Format 0 is LV2's mark for a plain float control
                                          // value. Anything else, such as atom events, is not
                                          // recorded.
                                          if (size == sizeof (float) && format == 0)
                                          {
                                              float value;
                                              std::memcpy (&value, buffer, sizeof value);
                                              static_cast<Editor*> (self)->writes.push_back ({ port, value });
                                          }
                                      },
                                      this, &widget, features);
        lilv_free (bundlePath);
        if (descriptor->extension_data != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }
    // Freed only now, because the chosen UI and its URIs belong to this collection.
    lilv_uis_free (uis);
}

Editor::~Editor()
{
    // The UI goes before the library, since the descriptor and the cleanup code itself live in it.
    if (ui != nullptr)
        descriptor->cleanup (ui);
    if (library != nullptr)
        dlclose (library);
}

void Editor::idle()
{
    if (ui != nullptr && idleInterface != nullptr)
        idleInterface->idle (ui);
}

void Editor::portEvent (uint32_t port, float value)
{
    // Sent as a single float in format 0, the same form the write callback accepts. The Instance's
    // own control is not changed by this.
    if (ui != nullptr)
        descriptor->port_event (ui, port, sizeof value, 0, &value);
}
}
