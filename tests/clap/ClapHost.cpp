/*
 * Plays the host's side of CLAP for the tests. ClapLibrary opens the built library and finds its
 * plug-in factory, TestHost answers what a plug-in asks of its host, and Instance drives one
 * plug-in through its life: create, init, activate, process, deactivate, destroy. Each process or
 * flush goes through a PreparedCall, which turns blocks and parameter values into CLAP's C
 * structures and adds what the plug-in sends back to the instance's list. CLAP's callbacks are
 * plain C functions, so they find their object through the pointer kept in host_data or ctx, and
 * that object must stay where it is while the plug-in uses it.
 */
#include "ClapHost.h"

#include <cstring>

#include "ModuleLoader.h"

namespace clapHost
{
// Each step needs the one before it, so the constructor returns at the first that fails.
ClapLibrary::ClapLibrary (const std::string& path)
{
    handle = moduleLoader::open (path, problem);
    if (handle == nullptr)
        return;

    entry = static_cast<const clap_plugin_entry_t*> (moduleLoader::findExport (handle, "clap_entry"));
    if (entry == nullptr)
    {
        problem = path + " has no clap_entry";
        return;
    }
    // The version is checked first, because init may be called only on an entry whose layout this
    // host understands.
    if (! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str()))
    {
        problem = path + " refused to start";
        // The destructor calls deinit for any entry still set, and an entry whose init did not
        // succeed must not get one.
        entry = nullptr;
        return;
    }

    // If the factory is missing, the entry stays set, so the init that succeeded is still matched
    // by a deinit.
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        problem = path + " has no plug-in factory";
}

ClapLibrary::~ClapLibrary()
{
    // The entry lies inside the library, so deinit has to run before the library is closed.
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        moduleLoader::close (handle);
}

//==============================================================================
namespace
{
    TestHost& of (const clap_host_t* host)   { return *static_cast<TestHost*> (host->host_data); }
}

TestHost::TestHost (bool timers) : offersTimers (timers)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Gravelhound test host";
    host.vendor = "Pellworth";
    host.url = "";
    host.version = "1.0.0";
    // The lambdas capture nothing, as they must to become C function pointers, and reach the
    // host's members through of.
    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
    {
        auto& self = of (h);
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)         return &self.params;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0)          return &self.state;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)        return &self.latency;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)            return &self.gui;
        // A host without timers is one that gives null here; nothing else differs between the two
        // kinds.
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)  return self.offersTimers ? &self.timerSupport : nullptr;
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};

    params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags flags)
    {
        // Each call raises exactly one counter. A rescan with several flags counts as a value
        // rescan as soon as the values flag is among them.
        ++((flags & CLAP_PARAM_RESCAN_VALUES) != 0 ? of (h).valueRescans : of (h).otherRescans);
    };
    params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [] (const clap_host_t* h) { ++of (h).flushRequests; };

    state.mark_dirty = [] (const clap_host_t*) {};
    latency.changed = [] (const clap_host_t*) {};

    gui.resize_hints_changed = [] (const clap_host_t*) {};
    gui.request_resize = [] (const clap_host_t*, std::uint32_t, std::uint32_t) { return false; };
    gui.request_show = [] (const clap_host_t*) { return false; };
    gui.request_hide = [] (const clap_host_t*) { return false; };
    gui.closed = [] (const clap_host_t*, bool) {};

    // Timers are only noted here, with an id the host chooses. No clock runs; they fire when a
    // test calls tick.
    timerSupport.register_timer = [] (const clap_host_t* h, std::uint32_t period, clap_id* id)
    {
        auto& self = of (h);
        const std::lock_guard<std::mutex> hold (self.timersLock);
        *id = self.nextTimer++;
        self.timers[*id] = period;
        return true;
    };
    timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id id)
    {
        auto& self = of (h);
        const std::lock_guard<std::mutex> hold (self.timersLock);
        // Erasing gives the number removed, so an id that is not registered is answered with
        // false.
        return self.timers.erase (id) == 1;
    };
}

// Fires every registered timer once, whatever its period.
void TestHost::tick (const clap_plugin_t* plugin)
{
    const auto* timerSupport = static_cast<const clap_plugin_timer_support_t*> (
        plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
    if (timerSupport == nullptr)
        return;

    // The ids are copied under the lock and called without it. A plug-in may register or
    // unregister a timer from on_timer, which takes the same mutex and would deadlock if it were
    // still held.
    std::vector<clap_id> due;
    {
        const std::lock_guard<std::mutex> hold (timersLock);
        for (const auto& [id, period] : timers)
            due.push_back (id);
    }
    for (const auto id : due)
        timerSupport->on_timer (plugin, id);
}

bool TestHost::hasTimers() const
{
    const std::lock_guard<std::mutex> hold (timersLock);
    return ! timers.empty();
}

//==============================================================================
PreparedCall::PreparedCall (const StereoBlock& block, const std::vector<ParameterEvent>& events,
                            std::vector<SentEvent>& sentTo)
    : input (block), output ((Steinberg::int32) block.channels[0].size()), sent (sentTo)
{
    // The events keep the order they are given in, so the caller has to sort them by time.
    for (const auto& event : events)
    {
        clap_event_param_value_t value {};
        value.header = { sizeof (value), event.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        value.param_id = event.id;
        // -1 stands for any note, port, channel and key, so the value applies to the whole
        // parameter.
        value.note_id = -1;
        value.port_index = value.channel = value.key = -1;
        value.value = event.value;
        values.push_back (value);
    }

    inputEvents.ctx = this;
    inputEvents.size = [] (const clap_input_events_t* list)
    {
        return (std::uint32_t) static_cast<PreparedCall*> (list->ctx)->values.size();
    };
    inputEvents.get = [] (const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t*
    {
        auto& self = *static_cast<PreparedCall*> (list->ctx);
        // The header is the first member of the event, so the plug-in can cast the pointer to the
        // full type. The list does not change after construction, which keeps the pointers valid
        // during the call.
        return index < self.values.size() ? &self.values[index].header : nullptr;
    };

    // Room is made beforehand for what the plug-in may send.
    sent.reserve (sent.size() + 256);
    outputEvents.ctx = this;
    outputEvents.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        auto& self = *static_cast<PreparedCall*> (list->ctx);
        // Refuses an event when the reserved room is used up, so the list never allocates within
        // the plug-in's audio call.
        if (self.sent.size() == self.sent.capacity())
            return false;
        // Values and gestures are recorded, a gesture with the value 0. Other kinds of event are
        // accepted and dropped.
        if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
            self.sent.push_back ({ header->type, event->param_id, event->value });
        }
        else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            const auto* event = reinterpret_cast<const clap_event_param_gesture_t*> (header);
            self.sent.push_back ({ header->type, event->param_id, 0.0 });
        }
        return true;
    };

    for (size_t c = 0; c < 2; ++c)
    {
        in[c] = input.channels[c].data();
        out[c] = output.channels[c].data();
    }
    // Two channels of 32-bit samples, no 64-bit ones, no latency and no channel marked as
    // constant.
    inputBuffer = { in.data(), nullptr, 2, 0, 0 };
    outputBuffer = { out.data(), nullptr, 2, 0, 0 };

    // -1 tells the plug-in that the host has no steady clock.
    call.steady_time = -1;
    call.frames_count = (std::uint32_t) block.channels[0].size();
    call.audio_inputs = &inputBuffer;
    call.audio_outputs = &outputBuffer;
    call.audio_inputs_count = call.audio_outputs_count = 1;
    call.in_events = &inputEvents;
    call.out_events = &outputEvents;
}

namespace
{
    // The cast is unchecked, so the id and the type must belong together. An extension the plug-in
    // does not offer comes back as null.
    template <typename Extension>
    const Extension* extensionOf (const clap_plugin_t* plugin, const char* id)
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }
}

Instance::Instance (ClapLibrary& library, TestHost& host, const char* id)
{
    plugin = library.factory->create_plugin (library.factory, host.get(), id);
    // A plug-in may be asked for its extensions only after init, so a failure leaves here. One
    // that was created but refused init is still destroyed by the destructor.
    if (plugin == nullptr || ! plugin->init (plugin))
        return;

    params = extensionOf<clap_plugin_params_t> (plugin, CLAP_EXT_PARAMS);
    state = extensionOf<clap_plugin_state_t> (plugin, CLAP_EXT_STATE);
    ports = extensionOf<clap_plugin_audio_ports_t> (plugin, CLAP_EXT_AUDIO_PORTS);
    latency = extensionOf<clap_plugin_latency_t> (plugin, CLAP_EXT_LATENCY);
    gui = extensionOf<clap_plugin_gui_t> (plugin, CLAP_EXT_GUI);
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
}

bool Instance::activate (double sampleRate, std::uint32_t maxFrames)
{
    // Processing is started only if the activation succeeded. Calls may have from 1 to maxFrames
    // frames.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames) && plugin->start_processing (plugin);
    return active;
}

void Instance::deactivate()
{
    // Makes a second call harmless, such as the destructor's after a test has switched the
    // instance off itself.
    if (! active)
        return;
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    active = false;
}

StereoBlock Instance::process (const StereoBlock& input, const std::vector<ParameterEvent>& events)
{
    PreparedCall prepared (input, events, sent);
    // Any other status fails the test, even a valid one such as sleep.
    EXPECT_EQ (plugin->process (plugin, &prepared.call), CLAP_PROCESS_CONTINUE);
    return prepared.output;
}

void Instance::flush (const std::vector<ParameterEvent>& events)
{
    // A flush carries no audio, so the block has no frames and only the two event lists are handed
    // on.
    PreparedCall prepared (StereoBlock (0), events, sent);
    params->flush (plugin, prepared.call.in_events, prepared.call.out_events);
}

double Instance::value (clap_id id) const
{
    double result = -1.0;
    EXPECT_TRUE (params->get_value (plugin, id, &result)) << id;
    return result;
}

std::vector<char> Instance::save() const
{
    std::vector<char> bytes;
    // A save of 2500 bytes arrives as 1000, 1000 and 500: the plug-in has to go by the count
    // returned and offer the rest again.
    clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* data, std::uint64_t size) -> std::int64_t
    {
        // A stream that takes a little at a time, as some hosts' do.
        const auto taken = std::min<std::uint64_t> (size, 1000);
        auto& into = *static_cast<std::vector<char>*> (s->ctx);
        into.insert (into.end(), static_cast<const char*> (data), static_cast<const char*> (data) + taken);
        return (std::int64_t) taken;
    } };
    EXPECT_TRUE (state->save (plugin, &stream));
    return bytes;
}

bool Instance::load (const std::vector<char>& bytes)
{
    struct Reader
    {
        const std::vector<char>& bytes;
        size_t position = 0;
    } reader { bytes };

    clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* data, std::uint64_t size) -> std::int64_t
    {
        auto& from = *static_cast<Reader*> (s->ctx);
        // At most 700 bytes a read: 1500 are given as 700, 700 and 100, and after that 0, which is
        // how a CLAP stream reports its end.
        const auto given = std::min<std::uint64_t> ({ size, 700, from.bytes.size() - from.position });
        std::memcpy (data, from.bytes.data() + from.position, given);
        from.position += given;
        return (std::int64_t) given;
    } };
    return state->load (plugin, &stream);
}

// All of the first channel, then all of the second. The borders between blocks vanish, so renders
// made with different block sizes can be compared directly.
std::vector<float> flattened (const std::vector<StereoBlock>& blocks)
{
    std::vector<float> samples;
    for (size_t c = 0; c < 2; ++c)
        for (const auto& block : blocks)
            samples.insert (samples.end(), block.channels[c].begin(), block.channels[c].end());
    return samples;
}

std::vector<float> playInBlocks (Instance& instance, const std::vector<StereoBlock>& signal, std::uint32_t blockSize)
{
    const auto whole = flattened (signal);
    const auto frames = whole.size() / 2;

    std::vector<StereoBlock> played;
    for (size_t start = 0; start < frames; start += blockSize)
    {
        // The last block is shorter when the signal does not divide evenly: 2500 frames in blocks
        // of 1000 end with one of 500.
        const auto length = std::min<size_t> (blockSize, frames - start);
        StereoBlock block ((Steinberg::int32) length);
        // The second channel starts at index frames in the flat signal. With 2500 frames, its
        // block at 1000 is copied from index 3500.
        for (size_t c = 0; c < 2; ++c)
            std::copy_n (whole.begin() + (long) (c * frames + start), length, block.channels[c].begin());
        played.push_back (instance.process (block));
    }
    return flattened (played);
}
}
