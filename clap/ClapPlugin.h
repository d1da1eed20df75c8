#pragma once

// One instance of the plug-in as a CLAP host drives it: the same processor
// the VST3 and LV2 modules wrap, behind the CLAP entry points and the
// extensions an effect needs.
//
// Parameter events follow the VST3 client's rule, so that both formats sound
// the same, bit for bit: of a parameter's events in one block, the last one
// applies from the block's first sample. The process call allocates nothing,
// takes no lock and posts no message.

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ClapMessageLoop.h"
#include "ClapParameters.h"
#include "ClapPlayHead.h"
#include "plugin/PluginProcessor.h"

class ClapEditor;

class ClapPlugin final : private juce::AudioProcessorListener,
                         private juce::Timer
{
public:
    ClapPlugin (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~ClapPlugin() override;

    const clap_plugin_t* asClap() const   { return &plugin; }

private:
    static ClapPlugin& of (const clap_plugin_t* plugin)   { return *static_cast<ClapPlugin*> (plugin->plugin_data); }

    bool init();
    bool activate (double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    clap_process_status process (const clap_process_t& call);
    const void* extension (const char* id) const;

    // Parameter events from the host, the last of each parameter's winning.
    void applyEvents (const clap_input_events_t* events);
    // What the editor changed, as events for the host.
    void sendEditorChanges (const clap_output_events_t* events);

    bool save (const clap_ostream_t& stream);
    bool load (const clap_istream_t& stream);

    // The editor's changes, and the host's values catching up on the message thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void timerCallback() override;
    void queueForHost (std::uint16_t type, int index, double value);

    const clap_host_t* host;
    clap_plugin_t plugin {};

    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<ClapMessageLoop> messageLoop;
    std::unique_ptr<GravelhoundAudioProcessor> processor;
    std::unique_ptr<ClapParameters> parameters;
    std::unique_ptr<ClapEditor> editor;
    const clap_host_params_t* hostParameters = nullptr;

    ClapPlayHead playHead;
    juce::MidiBuffer noMidi;
    std::atomic<bool> active { false }, processing { false };
    bool loading = false;

    // The editor's changes on their way to the host: written on the message
    // thread, read in the process call or a flush.
    struct Change
    {
        std::uint16_t type = 0;
        clap_id id = 0;
        double value = 0.0;
    };
    std::array<Change, 1024> changes;
    juce::AbstractFifo changesFifo { (int) changes.size() };

    friend class ClapExtensions;
};
