/*
 * Fills CLAP's tables of C functions and routes each call to the instance that plugin_data points
 * to. The host's parameter values come in as events, go straight to ClapParameters on the calling
 * thread, and reach listeners and the saved tree later, when a 30 Hz timer publishes them. Changes
 * made in the editor travel the other way: listener callbacks put them in a lock-free queue, which
 * the next process call or flush empties into the host's event list. The init call must come
 * before the rest, because it makes the message loop, processor and parameters that they use
 * unchecked.
 */
#include "ClapPlugin.h"

#include <cstring>

#include "ClapEditor.h"
#include "ClapState.h"

// The extensions' entry points, each handing on to the instance.
class ClapExtensions
{
public:
    static const clap_plugin_params_t params;
    static const clap_plugin_audio_ports_t audioPorts;
    static const clap_plugin_latency_t latency;
    static const clap_plugin_state_t state;
    static const clap_plugin_gui_t gui;
    static const clap_plugin_timer_support_t timerSupport;

private:
    // Relies on the constructor having stored the instance in plugin_data. This class is a friend
    // of ClapPlugin, so the functions below can use its private members directly.
    static ClapPlugin& of (const clap_plugin_t* plugin)   { return ClapPlugin::of (plugin); }

    static std::uint32_t paramsCount (const clap_plugin_t*)   { return ClapParameters::count; }

    static bool paramsInfo (const clap_plugin_t* plugin, std::uint32_t index, clap_param_info_t* info)
    {
        // The index goes on to fixed arrays unchecked, so the range is tested here: 0 to 9 pass,
        // 10 is refused.
        if (index >= ClapParameters::count || info == nullptr)
            return false;
        of (plugin).parameters->describe (index, *info);
        return true;
    }

    static bool paramsValue (const clap_plugin_t* plugin, clap_id id, double* value)
    {
        const auto index = of (plugin).parameters->indexOf (id);
        if (! index || value == nullptr)
            return false;
        *value = of (plugin).parameters->value (*index);
        return true;
    }

    static bool paramsValueToText (const clap_plugin_t* plugin, clap_id id, double value, char* text, std::uint32_t size)
    {
        const auto index = of (plugin).parameters->indexOf (id);
        if (! index || text == nullptr || size == 0)
            return false;
        // The size counts bytes, terminator included, so a long text is cut to fit the host's
        // buffer. That is why a size of 0 is refused above.
        of (plugin).parameters->text (*index, value).copyToUTF8 (text, size);
        return true;
    }

    static bool paramsTextToValue (const clap_plugin_t* plugin, clap_id id, const char* text, double* value)
    {
        const auto index = of (plugin).parameters->indexOf (id);
        if (! index || text == nullptr || value == nullptr)
            return false;
        *value = of (plugin).parameters->valueForText (*index, juce::String::fromUTF8 (text));
        return true;
    }

    // Carries parameter changes both ways without audio, in the same order as a process call. CLAP
    // forbids a flush to run at the same time as process, which leaves the queue of editor changes
    // with one reader at a time.
    static void paramsFlush (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out)
    {
        auto& self = of (plugin);
        self.applyEvents (in);
        self.sendEditorChanges (out);
    }

    // The direction is ignored because both have the same answer: one input port and one output
    // port.
    static std::uint32_t audioPortsCount (const clap_plugin_t*, bool)   { return 1; }

    static bool audioPortsGet (const clap_plugin_t*, std::uint32_t index, bool isInput, clap_audio_port_info_t* info)
    {
        if (index != 0 || info == nullptr)
            return false;
        *info = {};
        info->id = 0;
        std::strcpy (info->name, isInput ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        // Names the port of the opposite direction, whose ID is also 0, as one that may share its
        // buffers. When the host does share them, process finds equal pointers and skips its copy.
        info->in_place_pair = 0;
        return true;
    }

    static std::uint32_t latencyGet (const clap_plugin_t*)   { return 0; }

    static bool stateSave (const clap_plugin_t* plugin, const clap_ostream_t* stream)
    {
        return stream != nullptr && of (plugin).save (*stream);
    }

    static bool stateLoad (const clap_plugin_t* plugin, const clap_istream_t* stream)
    {
        return stream != nullptr && of (plugin).load (*stream);
    }

    // Without a host-driven loop the message thread is a background one, and windows may not be
    // made on the host's main thread, so every window kind is refused.
    static bool guiIsApiSupported (const clap_plugin_t* plugin, const char* api, bool floating)
    {
        return of (plugin).messageLoop->drivenByHost() && ClapEditor::supports (api, floating);
    }

    static bool guiPreferredApi (const clap_plugin_t*, const char** api, bool* floating)
    {
        if (api == nullptr || floating == nullptr)
            return false;
        *api = ClapEditor::windowApi;
        *floating = false;
        return true;
    }

    static bool guiCreate (const clap_plugin_t* plugin, const char* api, bool floating)
    {
        auto& self = of (plugin);
        // Support is tested again for a host that never asked. A second create without a destroy
        // in between fails and leaves the existing editor alone.
        if (self.editor != nullptr || ! guiIsApiSupported (plugin, api, floating))
            return false;
        self.editor = std::make_unique<ClapEditor> (*self.processor);
        return true;
    }

    static void guiDestroy (const clap_plugin_t* plugin)   { of (plugin).editor.reset(); }

    // False tells the host that its scale was not applied, so the size reported by guiGetSize
    // stands.
    static bool guiSetScale (const clap_plugin_t*, double)   { return false; }

    static bool guiGetSize (const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
    {
        auto& self = of (plugin);
        // The size comes from the live editor, so there is none to report before guiCreate or
        // after guiDestroy.
        if (self.editor == nullptr || width == nullptr || height == nullptr)
            return false;
        *width = (std::uint32_t) self.editor->width();
        *height = (std::uint32_t) self.editor->height();
        return true;
    }

    static bool guiCanResize (const clap_plugin_t*)   { return false; }
    static bool guiResizeHints (const clap_plugin_t*, clap_gui_resize_hints_t*)   { return false; }

    // The editor has one size: whatever the host asks, that is what it gets.
    static bool guiAdjustSize (const clap_plugin_t* plugin, std::uint32_t* width, std::uint32_t* height)
    {
        return guiGetSize (plugin, width, height);
    }

    // Accepts nothing but the size the editor already has: a request one pixel wider returns false
    // and changes nothing. It also fails while there is no editor.
    static bool guiSetSize (const clap_plugin_t* plugin, std::uint32_t width, std::uint32_t height)
    {
        std::uint32_t ownWidth = 0, ownHeight = 0;
        return guiGetSize (plugin, &ownWidth, &ownHeight) && width == ownWidth && height == ownHeight;
    }

    static bool guiSetParent (const clap_plugin_t* plugin, const clap_window_t* window)
    {
        auto& self = of (plugin);
        return self.editor != nullptr && window != nullptr && self.editor->setParent (*window);
    }

    static bool guiSetTransient (const clap_plugin_t*, const clap_window_t*)   { return false; }
    static void guiSuggestTitle (const clap_plugin_t*, const char*) {}

    static bool guiShow (const clap_plugin_t* plugin)
    {
        auto& self = of (plugin);
        return self.editor != nullptr && self.editor->show (true);
    }

    static bool guiHide (const clap_plugin_t* plugin)
    {
        auto& self = of (plugin);
        return self.editor != nullptr && self.editor->show (false);
    }

    // Where the host drives the loop, these ticks deliver all the framework's waiting work, which
    // includes this plug-in's own timerCallback.
    static void onTimer (const clap_plugin_t* plugin, clap_id timer)   { of (plugin).messageLoop->onTimer (timer); }
};

// The tables are static members so that their initialisers can name the private functions above.
// The entries are matched by position and must keep the order of the fields in CLAP's struct.
const clap_plugin_params_t ClapExtensions::params { paramsCount, paramsInfo, paramsValue, paramsValueToText,
                                                    paramsTextToValue, paramsFlush };
const clap_plugin_audio_ports_t ClapExtensions::audioPorts { audioPortsCount, audioPortsGet };
const clap_plugin_latency_t ClapExtensions::latency { latencyGet };
const clap_plugin_state_t ClapExtensions::state { stateSave, stateLoad };
// Several entries share a signature, guiShow and guiHide among them, so swapping two of those
// would still compile and make the host call the wrong one.
const clap_plugin_gui_t ClapExtensions::gui { guiIsApiSupported, guiPreferredApi, guiCreate, guiDestroy, guiSetScale,
                                              guiGetSize, guiCanResize, guiResizeHints, guiAdjustSize, guiSetSize,
                                              guiSetParent, guiSetTransient, guiSuggestTitle, guiShow, guiHide };
const clap_plugin_timer_support_t ClapExtensions::timerSupport { onTimer };

//==============================================================================
ClapPlugin::ClapPlugin (const clap_host_t* hostToServe, const clap_plugin_descriptor_t* descriptor)
    : host (hostToServe)
{
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return of (p).init(); };
    // The clap_plugin_t is a member of the instance, so the host's pointer dies with this call.
    plugin.destroy = [] (const clap_plugin_t* p) { delete &of (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, std::uint32_t, std::uint32_t maxFrames)
    {
        return of (p).activate (rate, maxFrames);
    };
    plugin.deactivate = [] (const clap_plugin_t* p) { of (p).deactivate(); };
    // The flag tells queueForHost whether process calls are coming to collect the editor's
    // changes, or whether it has to ask for a flush.
    plugin.start_processing = [] (const clap_plugin_t* p) { of (p).processing = true; return true; };
    plugin.stop_processing = [] (const clap_plugin_t* p) { of (p).processing = false; };
    // The processor keeps its filters' state until it is prepared again, as
    // in every other format.
    plugin.reset = [] (const clap_plugin_t* p) { of (p).processor->reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* call)
    {
        return call != nullptr ? of (p).process (*call) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return of (p).extension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t*) {};
}

ClapPlugin::~ClapPlugin()
{
    {
        // The timer's callback runs on the framework's message thread, which
        // is not this one when the host offers no timers.
        const juce::MessageManagerLock onTheMessageThread;
        stopTimer();
    }
    // The editor holds a reference to the processor, so it goes first.
    editor.reset();
    if (processor != nullptr)
    {
        processor->removeListener (this);
        // The play head is declared after the processor and is therefore destroyed before it; the
        // processor must not keep a pointer to it.
        processor->setPlayHead (nullptr);
        // Covers a host that destroys the plug-in without deactivating it. After a normal
        // deactivate the flag is false and the resources are not released twice.
        if (active)
            processor->releaseResources();
    }
}

bool ClapPlugin::init()
{
    // Comes first because it settles which thread is the framework's message thread before the
    // processor and the timer exist.
    messageLoop = std::make_unique<ClapMessageLoop> (host);
    processor.reset (static_cast<GravelhoundAudioProcessor*> (createPluginFilter()));
    parameters = std::make_unique<ClapParameters> (*processor);
    processor->setPlayHead (&playHead);
    processor->addListener (this);

    // CLAP allows host extensions to be asked for from init onwards, not in the constructor. The
    // result is null when the host lacks this one, so each use tests it.
    hostParameters = static_cast<const clap_host_params_t*> (host->get_extension (host, CLAP_EXT_PARAMS));

    // The host's values reach the editor's knob and the saved tree from here.
    startTimerHz (30);
    return true;
}

bool ClapPlugin::activate (double sampleRate, std::uint32_t maxFrames)
{
    // The processor is told its rate and block size before it prepares, so that code in
    // prepareToPlay that asks for them gets the new values.
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    active = false;
    processor->releaseResources();
}

const void* ClapPlugin::extension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    // The GUI table is handed out even when no editor can be made; guiIsApiSupported and guiCreate
    // are what refuse then. The tables are static, so the pointers outlive this local list.
    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_PARAMS, &ClapExtensions::params },
        { CLAP_EXT_AUDIO_PORTS, &ClapExtensions::audioPorts },
        { CLAP_EXT_LATENCY, &ClapExtensions::latency },
        { CLAP_EXT_STATE, &ClapExtensions::state },
        { CLAP_EXT_GUI, &ClapExtensions::gui },
        { CLAP_EXT_TIMER_SUPPORT, &ClapExtensions::timerSupport },
    };

    for (const auto& [name, table] : extensions)
        if (std::strcmp (id, name) == 0)
            return table;
    return nullptr;
}

// Works in two passes: the first keeps the last value seen for each parameter, the second sets it
// once. With 0.2 at frame 0 and 0.7 at frame 300 of one block, only 0.7 is set, and it holds for
// the whole block. Event times are not read.
void ClapPlugin::applyEvents (const clap_input_events_t* events)
{
    if (events == nullptr)
        return;

    // An empty entry means no event came, which a plain 0.0 could not be told from.
    std::array<std::optional<double>, ClapParameters::count> last;
    const auto size = events->size (events);

    for (std::uint32_t i = 0; i < size; ++i)
    {
        const auto* header = events->get (events, i);
        // Type numbers have meaning only within their event space, so the space is tested before
        // the type. Everything but parameter values is skipped, and so are unknown IDs below.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE)
            continue;

        // The header is the first member of every CLAP event, which makes this cast valid once the
        // type is known.
        const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
        if (const auto index = parameters->indexOf (event->param_id))
            last[*index] = event->value;
    }

    for (std::uint32_t index = 0; index < ClapParameters::count; ++index)
        if (last[index])
            parameters->setFromHost (index, *last[index]);
}

clap_process_status ClapPlugin::process (const clap_process_t& call)
{
    applyEvents (call.in_events);
    sendEditorChanges (call.out_events);

    // The events are already dealt with at this point, so a call without audio still moves
    // parameter changes in both directions.
    if (call.audio_outputs_count < 1 || call.audio_outputs[0].data32 == nullptr)
        return CLAP_PROCESS_CONTINUE;

    const auto frames = (int) call.frames_count;
    auto& output = call.audio_outputs[0];
    const auto channels = (int) juce::jmin (output.channel_count, 2u);

    // The processor works in place, on the output; the input is copied there
    // first unless the host already shares the two.
    for (int c = 0; c < channels; ++c)
    {
        // Each channel is looked up by itself. With a mono input and a stereo output, channel 0 is
        // copied and channel 1 finds no input and is filled with silence.
        const float* in = call.audio_inputs_count > 0 && call.audio_inputs[0].data32 != nullptr
                              && (std::uint32_t) c < call.audio_inputs[0].channel_count
                              ? call.audio_inputs[0].data32[c] : nullptr;
        if (in == nullptr)
            std::memset (output.data32[c], 0, sizeof (float) * (size_t) frames);
        else if (in != output.data32[c])
            std::memcpy (output.data32[c], in, sizeof (float) * (size_t) frames);
    }

    // Bypassed, the input passes as it is and the processor does not run.
    if (parameters->bypassed() || channels < 2)
        return CLAP_PROCESS_CONTINUE;

    // Wraps the host's own output channels without copying samples, so what the processor writes
    // is already in place.
    juce::AudioBuffer<float> buffer (output.data32, channels, frames);
    playHead.setTransport (call.transport);
    processor->processBlock (buffer, noMidi);
    // The transport belongs to the host and is good for this call only, so the play head must not
    // keep it.
    playHead.setTransport (nullptr);
    return CLAP_PROCESS_CONTINUE;
}

//==============================================================================
// The editor's knob, turned by the user on the message thread.
void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Changes being published came from the host, and those raised while a state loads are covered
    // by the rescan at the end of load. Queuing either would send them back as the user's edits.
    if (! loading && ! parameters->publishing())
        queueForHost (CLAP_EVENT_PARAM_VALUE, index, parameters->plainValue (index, newValue));
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    queueForHost (CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0);
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueForHost (CLAP_EVENT_PARAM_GESTURE_END, index, 0.0);
}

void ClapPlugin::queueForHost (std::uint16_t type, int index, double value)
{
    // Lets through 0 to 8, the processor's own parameters, whose indices match those of
    // ClapParameters. The bypass at 9 has no control in the processor and never comes this way.
    if (index < 0 || index >= (int) ClapParameters::bypassIndex)
        return;

    // A single entry cannot wrap round the end of the ring, so only the first block needs a look.
    // When the queue is full that block is empty and the change is dropped, since waiting for the
    // reader is not an option.
    const auto scope = changesFifo.write (1);
    if (scope.blockSize1 == 0)
        return;

    changes[(size_t) scope.startIndex1] = { type, parameters->idOf ((std::uint32_t) index), value };

    // The host sends the change on with its next block, or flushes for it.
    if (hostParameters != nullptr && ! processing)
        hostParameters->request_flush (host);
}

void ClapPlugin::sendEditorChanges (const clap_output_events_t* events)
{
    const auto scope = changesFifo.read (changesFifo.getNumReady());

    // Visits both parts of a wrapped queue in order: four entries from slot 1022 are read as 1022,
    // 1023, 0 and 1. Without an event list they are still taken out, and discarded.
    scope.forEach ([&] (int i)
    {
        if (events == nullptr)
            return;

        const auto& change = changes[(size_t) i];
        if (change.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value_t event {};
            // The second field is the time: each change is stamped with frame 0 of the block.
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
            event.param_id = change.id;
            // In CLAP -1 matches any note, port, channel and key, so the value is for the
            // parameter as a whole.
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = change.value;
            events->try_push (events, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
            event.param_id = change.id;
            events->try_push (events, &event.header);
        }
    });
}

void ClapPlugin::timerCallback()
{
    parameters->publishHostValues();
}

//==============================================================================
// The processor's own blob, as the VST3 module keeps it inside its chunk and
// the renderer reads and writes it, and the bypass after it.
bool ClapPlugin::save (const clap_ostream_t& stream)
{
    const juce::MessageManagerLock onTheMessageThread;
    // Values the host set since the last timer tick are not yet in the saved tree, so they are
    // published before the blob is taken from it.
    parameters->publishHostValues();

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto bytes = clapState::withBypass ({ static_cast<const char*> (blob.getData()),
                                                static_cast<const char*> (blob.getData()) + blob.getSize() },
                                              parameters->bypassed());

    // A stream may take fewer bytes than it is offered. Of 5000 bytes it might accept 4096, and
    // the next turn offers the remaining 904. Zero counts as failure, or the loop could run for
    // ever.
    for (std::uint64_t written = 0; written < bytes.size();)
    {
        const auto n = stream.write (&stream, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            return false;
        written += (std::uint64_t) n;
    }
    return true;
}

bool ClapPlugin::load (const clap_istream_t& stream)
{
    std::vector<char> saved;
    char chunk[4096];
    for (;;)
    {
        // Reads pieces of up to 4096 bytes until a read returns 0, the end of the stream. An error
        // returns before anything in the plug-in has been touched.
        const auto n = stream.read (&stream, chunk, sizeof chunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        saved.insert (saved.end(), chunk, chunk + n);
    }

    // A state the processor refuses changes nothing, the bypass behind it
    // included, and the host is told it did not load.
    const auto parts = clapState::split (std::move (saved));
    {
        const juce::MessageManagerLock onTheMessageThread;
        parameters->publishHostValues();
        // Silences audioProcessorParameterChanged while the processor takes on its new values, and
        // restores the flag on every way out, the early return included.
        const juce::ScopedValueSetter<bool> whileLoading (loading, true);
        if (! processor->adoptState (parts.processorBlob.data(), (int) parts.processorBlob.size()))
            return false;
        // A bare processor blob says nothing about the bypass, so the current setting stays.
        if (parts.bypassed)
            parameters->setFromHost (ClapParameters::bypassIndex, *parts.bypassed ? 1.0 : 0.0);
    }

    // Makes the host read all values again, in place of the change events held back during
    // loading.
    if (hostParameters != nullptr)
        hostParameters->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}
