#include "Lv2Host.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

namespace lv2Host
{
namespace
{
    // Room for every patch:Set message of a run, and for what the plug-in
    // tells its host back.
    constexpr size_t atomBufferBytes = 1 << 16;

    // Frees a lilv node when it goes out of scope.
    struct Node
    {
        Node (LilvNode* n) : node (n) {}
        ~Node()   { lilv_node_free (node); }
        Node (const Node&) = delete;
        Node& operator= (const Node&) = delete;
        operator const LilvNode*() const   { return node; }
        LilvNode* node;
    };

    float floatOf (LilvWorld* world, const LilvNode* subject, const char* predicate)
    {
        Node key { lilv_new_uri (world, predicate) };
        Node value { lilv_world_get (world, subject, key, nullptr) };
        return value.node != nullptr ? lilv_node_as_float (value) : 0.0f;
    }
}

UridMap::UridMap()
{
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<UridMap*> (handle)->unmap (urid); };
}

LV2_URID UridMap::map (const char* uri)
{
    const auto [entry, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);
    if (added)
        uris.push_back (uri);
    return entry->second;
}

const char* UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

Bundle::Bundle (const std::string& bundleFolder, const char* pluginUri)
    : world (lilv_world_new())
{
    // Only the bundle under test, never what else the machine has installed.
    Node bundleUri { lilv_new_file_uri (world, nullptr, (bundleFolder + "/").c_str()) };
    lilv_world_load_bundle (world, bundleUri);

    Node uri { lilv_new_uri (world, pluginUri) };
    found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
}

Bundle::~Bundle()
{
    lilv_world_free (world);
}

std::vector<Parameter> Bundle::parameters() const
{
    std::vector<Parameter> result;
    if (found == nullptr)
        return result;

    // The plug-in's data files are read when it is first asked about.
    lilv_plugin_get_num_ports (found);

    Node writable { lilv_new_uri (world, LV2_PATCH__writable) };
    Node label { lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label") };
    Node portProperty { lilv_new_uri (world, LV2_CORE__portProperty) };
    Node toggled { lilv_new_uri (world, LV2_CORE__toggled) };

    auto* nodes = lilv_world_find_nodes (world, lilv_plugin_get_uri (found), writable, nullptr);
    LILV_FOREACH (nodes, i, nodes)
    {
        const auto* node = lilv_nodes_get (nodes, i);
        Parameter parameter;
        parameter.uri = lilv_node_as_uri (node);
        Node name { lilv_world_get (world, node, label, nullptr) };
        parameter.label = name.node != nullptr ? lilv_node_as_string (name) : "";
        parameter.minimum = floatOf (world, node, LV2_CORE__minimum);
        parameter.maximum = floatOf (world, node, LV2_CORE__maximum);
        parameter.defaultValue = floatOf (world, node, LV2_CORE__default);
        parameter.toggled = lilv_world_ask (world, node, portProperty, toggled);
        result.push_back (parameter);
    }
    lilv_nodes_free (nodes);
    return result;
}

Instance::Instance (Bundle& b, UridMap& u, double sampleRate, uint32_t maximumBlock)
    : bundle (b), urids (u), maximumBlockLength ((int32_t) maximumBlock), rate (sampleRate),
      controlInBuffer (atomBufferBytes / sizeof (uint64_t)),
      controlOutBuffer (atomBufferBytes / sizeof (uint64_t))
{
    const auto intType = urids.map (LV2_ATOM__Int);
    options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maximumBlockLength };
    options[1] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &maximumBlockLength };
    options[2] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (double), urids.map (LV2_ATOM__Double), &rate };
    options[3] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    featureList = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    const auto* plugin = bundle.plugin();
    if (plugin == nullptr)
        return;

    instance = lilv_plugin_instantiate (plugin, sampleRate, features());
    if (instance == nullptr)
        return;

    lv2_atom_forge_init (&forge, &urids.mapFeature);

    Node audio { lilv_new_uri (bundle.world, LV2_CORE__AudioPort) };
    Node control { lilv_new_uri (bundle.world, LV2_CORE__ControlPort) };
    Node atom { lilv_new_uri (bundle.world, LV2_ATOM__AtomPort) };
    Node input { lilv_new_uri (bundle.world, LV2_CORE__InputPort) };

    const auto ports = lilv_plugin_get_num_ports (plugin);
    controlValues.assign (ports, 0.0f);
    for (uint32_t index = 0; index < ports; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, input);

        if (lilv_port_is_a (plugin, port, audio))
            (isInput ? audioInputs : audioOutputs).push_back (index);
        else if (lilv_port_is_a (plugin, port, atom))
        {
            (isInput ? controlIn : controlOut) = index;
            lilv_instance_connect_port (instance, index, (isInput ? controlInBuffer : controlOutBuffer).data());
        }
        else if (lilv_port_is_a (plugin, port, control))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            controlValues[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance, index, &controlValues[index]);
        }
    }

    lilv_instance_activate (instance);
}

Instance::~Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Instance::set (const std::string& parameterUri, float value)
{
    pending.emplace_back (urids.map (parameterUri.c_str()), value);
}

Stereo Instance::run (const Stereo& input)
{
    const auto samples = (uint32_t) input[0].size();
    auto source = input;
    Stereo output { std::vector<float> (samples), std::vector<float> (samples) };
    const float* in[] = { source[0].data(), source[1].data() };
    float* out[] = { output[0].data(), output[1].data() };

    prepareRun (in, out);
    runPrepared (samples);
    readReplies();
    return output;
}

void Instance::prepareRun (const float* const* input, float* const* output)
{
    for (size_t channel = 0; channel < audioInputs.size() && channel < 2; ++channel)
        lilv_instance_connect_port (instance, audioInputs[channel], const_cast<float*> (input[channel]));
    for (size_t channel = 0; channel < audioOutputs.size() && channel < 2; ++channel)
        lilv_instance_connect_port (instance, audioOutputs[channel], output[channel]);

    // The messages of this run, all at its first frame.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlInBuffer.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& [property, value] : pending)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame message;
        lv2_atom_forge_object (&forge, &message, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &message);
    }
    lv2_atom_forge_pop (&forge, &sequence);
    pending.clear();

    // An output sequence is handed over as an empty chunk of its capacity.
    auto* reply = reinterpret_cast<LV2_Atom*> (controlOutBuffer.data());
    reply->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
    reply->type = urids.map (LV2_ATOM__Chunk);
}

void Instance::runPrepared (uint32_t samples)
{
    lilv_instance_run (instance, samples);
}

void Instance::readReplies()
{
    const auto set = urids.map (LV2_PATCH__Set), floatType = urids.map (LV2_ATOM__Float);
    const auto* replies = reinterpret_cast<const LV2_Atom_Sequence*> (controlOutBuffer.data());
    LV2_ATOM_SEQUENCE_FOREACH (replies, event)
    {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (event->body.type != urids.map (LV2_ATOM__Object) || object->body.otype != set)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property,
                             urids.map (LV2_PATCH__value), &value, 0);
        if (property != nullptr && value != nullptr && value->type == floatType)
            if (const auto* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body))
                reported[uri] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
}

LV2_Handle Instance::handle() const
{
    return lilv_instance_get_handle (instance);
}

std::string Instance::saveState()
{
    auto* state = lilv_state_new_from_instance (
        bundle.plugin(), instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
        [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void*
        {
            auto& host = *static_cast<Instance*> (self);
            Node name { lilv_new_string (host.bundle.world, symbol) };
            const auto* port = lilv_plugin_get_port_by_symbol (host.bundle.plugin(), name);
            if (port == nullptr)
                return nullptr;
            *size = sizeof (float);
            *type = host.urids.map (LV2_ATOM__Float);
            return &host.controlValues[lilv_port_get_index (host.bundle.plugin(), port)];
        },
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features());
    if (state == nullptr)
        return {};

    auto* text = lilv_state_to_string (bundle.world, &urids.mapFeature, &urids.unmapFeature, state,
                                       "urn:gravelhound-test:saved", nullptr);
    std::string saved = text != nullptr ? text : "";
    lilv_free (text);
    lilv_state_free (state);
    return saved;
}

bool Instance::restoreState (const std::string& saved)
{
    auto* state = lilv_state_new_from_string (bundle.world, &urids.mapFeature, saved.c_str());
    if (state == nullptr)
        return false;

    lilv_state_restore (state, instance, nullptr, nullptr, 0, features());
    lilv_state_free (state);
    return true;
}

Editor::Editor (Bundle& bundle, Instance& instance, UridMap& urids, unsigned long parentWindow)
{
    const auto* plugin = bundle.plugin();
    auto* uis = plugin != nullptr ? lilv_plugin_get_uis (plugin) : nullptr;
    const LilvUI* found = nullptr;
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
        auto* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (found)), nullptr);
        const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, instance.handle() };
        const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (parentWindow) };
        const LV2_Feature map { LV2_URID__map, &urids.mapFeature };
        const LV2_Feature* features[] = { &access, &parent, &map, nullptr };
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), bundlePath,
                                      [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                      this, &widget, features);
        lilv_free (bundlePath);
        if (descriptor->extension_data != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }
    lilv_uis_free (uis);
}

Editor::~Editor()
{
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
}
