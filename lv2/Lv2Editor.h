#pragma once

// The plug-in's editor as an LV2 UI, embedded in the X11 window its host
// gives it and driven by the host's idle calls.
//
// It asks for no access to the plug-in instance, which many hosts never
// give: it keeps a processor of its own that never plays, mirrors the port
// values the host sends it, and sends a turned knob back as the port's new
// value, with touch gestures where the host takes them. The picture show
// steps on the plug-in's beat count, which arrives as an output port's value.

#include <memory>

#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2MessageThread.h"

#include "plugin/PluginProcessor.h"


class Lv2Editor final : private juce::AudioProcessorListener
{
public:
    // Null when the host offers no window to embed into.
    static std::unique_ptr<Lv2Editor> create (LV2UI_Write_Function write, LV2UI_Controller controller,
                                              const LV2_Feature* const* features);
    ~Lv2Editor() override;

    Lv2Editor (const Lv2Editor&) = delete;
    Lv2Editor& operator= (const Lv2Editor&) = delete;

    LV2UI_Widget widget() const;

    // A port's value, as the host tells it: at opening, and whenever it changes.
    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);

    // The host's idle call: the framework's events, timers and drawing.
    void idle();

private:
    Lv2Editor (LV2UI_Write_Function write, LV2UI_Controller controller, void* parent,
               const LV2UI_Resize* resize, const LV2UI_Touch* touch);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void touch (int index, bool grabbed);

    juce::ScopedJuceInitialiser_GUI framework;
    // One for every open editor: the plug-in's own thread rests until the
    // last of them closes.
    juce::SharedResourcePointer<Lv2EditorEventLoop> eventLoop;

    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touchFeature;

    std::unique_ptr<GravelhoundAudioProcessor> mirror;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool followingHost = false;
};
