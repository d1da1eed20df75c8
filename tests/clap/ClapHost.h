#pragma once

// A CLAP host of our own, as small as the tests need: it opens a built .clap
// with the platform's loader, as hosts do (the module tests' ModuleLoader.h:
// dlopen on Linux, LoadLibrary on Windows), finds clap_entry, and drives
// plug-in instances through the CLAP interfaces alone.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include "HostedInstance.h"

namespace clapHost
{
using moduleHost::StereoBlock;

// The CLAP the tests load: the one just built, unless
// GRAVELHOUND_CLAP_UNDER_TEST names another, such as the one a release archive
// put in a home folder (the VST3 it is held to follows
// GRAVELHOUND_VST3_UNDER_TEST, HostedInstance.h).
inline std::string clapUnderTest()
{
    const char* other = std::getenv ("GRAVELHOUND_CLAP_UNDER_TEST");
    return other != nullptr && *other != 0 ? std::string (other) : std::string (GRAVELHOUND_BUILT_CLAP);
}

// The library, initialised through its entry, for as long as it is open.
class ClapLibrary
{
public:
    explicit ClapLibrary (const std::string& path);
    ~ClapLibrary();

    ClapLibrary (const ClapLibrary&) = delete;
    ClapLibrary& operator= (const ClapLibrary&) = delete;

    bool isOpen() const                 { return factory != nullptr; }
    const std::string& error() const    { return problem; }

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    void* handle = nullptr;
    std::string problem;
};

// The host's side: what a plug-in may ask of it, and a record of what it asked.
class TestHost
{
public:
    // A host may offer no timers; then it has none for the plug-in to ask for.
    explicit TestHost (bool offersTimers = true);

    const clap_host_t* get() const   { return &host; }

    // Calls the plug-in's timers, as a host's main thread does between the
    // plug-in's calls.
    void tick (const clap_plugin_t* plugin);
    bool hasTimers() const;

    std::atomic<int> flushRequests { 0 }, valueRescans { 0 }, otherRescans { 0 };

private:
    clap_host_t host {};
    clap_host_params_t params {};
    clap_host_state_t state {};
    clap_host_latency_t latency {};
    clap_host_gui_t gui {};
    clap_host_timer_support_t timerSupport {};

    const bool offersTimers;
    mutable std::mutex timersLock;
    std::map<clap_id, std::uint32_t> timers;
    clap_id nextTimer = 1;
};

// A parameter event a host sends within a block.
struct ParameterEvent
{
    clap_id id;
    double value;
    std::uint32_t time = 0;
};

// What the plug-in sent the host: values and gestures.
struct SentEvent
{
    std::uint16_t type;
    clap_id id;
    double value;
};

// One block's process call, its buffers and events all made before the call,
// as a host readies them before its audio thread calls: the call itself
// allocates nothing on the host's side.
class PreparedCall
{
public:
    PreparedCall (const StereoBlock& block, const std::vector<ParameterEvent>& events, std::vector<SentEvent>& sentTo);

    PreparedCall (const PreparedCall&) = delete;
    PreparedCall& operator= (const PreparedCall&) = delete;

    StereoBlock input, output;
    clap_process_t call {};

private:
    std::vector<clap_event_param_value_t> values;
    clap_input_events_t inputEvents {};
    clap_output_events_t outputEvents {};
    std::vector<SentEvent>& sent;
    std::array<float*, 2> in {}, out {};
    clap_audio_buffer_t inputBuffer {}, outputBuffer {};
};

// One plug-in instance, made and initialised as a host makes it.
class Instance
{
public:
    Instance (ClapLibrary& library, TestHost& host, const char* id = "pellworth.gravelhound");
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool isComplete() const   { return plugin != nullptr && params != nullptr && state != nullptr && ports != nullptr; }

    bool activate (double sampleRate, std::uint32_t maxFrames);
    void deactivate();

    // One block, its events handed over with it.
    StereoBlock process (const StereoBlock& input, const std::vector<ParameterEvent>& events = {});

    // Parameter events while not processing.
    void flush (const std::vector<ParameterEvent>& events);

    double value (clap_id id) const;

    std::vector<char> save() const;
    bool load (const std::vector<char>& bytes);

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_gui_t* gui = nullptr;

    // Everything the plug-in sent in process calls and flushes.
    std::vector<SentEvent> sent;

private:
    bool active = false;
};

// Blocks joined into one signal: the first channel's samples, then the second's.
std::vector<float> flattened (const std::vector<StereoBlock>& blocks);

// A whole signal played in blocks of one size, as one long output, flattened.
std::vector<float> playInBlocks (Instance& instance, const std::vector<StereoBlock>& signal, std::uint32_t blockSize);
}
