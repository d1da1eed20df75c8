/*
 * Runs the plug-in's editor inside an LV2 host's window on a processor of its own, the mirror,
 * whose parameters stand for the host's control ports. Values from the host enter through
 * portEvent() and move the mirror; changes made in the editor come back through the listener
 * callbacks and leave through the host's write function. The followingHost flag keeps the first
 * path from feeding the second. The event loop is dispatched from idle(), so the host has to keep
 * calling it.
 */
#include "Lv2Editor.h"

#include <cmath>
#include <cstring>

#include "Lv2Ports.h"

namespace
{
    template <typename Data>
    Data* findFeature (const LV2_Feature* const* features, const char* uri)
    {
        // The list ends with a null entry and may itself be null.
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return static_cast<Data*> ((*feature)->data);
        return nullptr;
    }
}

std::unique_ptr<Lv2Editor> Lv2Editor::create (LV2UI_Write_Function write, LV2UI_Controller controller,
                                              const LV2_Feature* const* features)
{
    auto* parent = findFeature<void> (features, LV2_UI__parent);
    // Parent and write function are required; resize and touch may be missing, and are tested
    // before use.
    if (parent == nullptr || write == nullptr)
        return nullptr;
    return std::unique_ptr<Lv2Editor> (new Lv2Editor (write, controller, parent,
                                                      findFeature<const LV2UI_Resize> (features, LV2_UI__resize),
                                                      findFeature<const LV2UI_Touch> (features, LV2_UI__touch)));
}

Lv2Editor::Lv2Editor (LV2UI_Write_Function writeFunction, LV2UI_Controller hostController, void* parent,
                      const LV2UI_Resize* resize, const LV2UI_Touch* touch)
    : write (writeFunction), controller (hostController), touchFeature (touch),
      mirror (static_cast<GravelhoundAudioProcessor*> (createPluginFilter()))
{
    editor.reset (mirror->createEditorIfNeeded());
    editor->setOpaque (true);
    editor->addToDesktop (0, parent);
    editor->setVisible (true);
    // Listening starts after the editor is built, so nothing set during its construction is
    // written to the host.
    mirror->addListener (this);

    // The editor has one size; the host learns it here.
    if (resize != nullptr && resize->ui_resize != nullptr)
        resize->ui_resize (resize->handle, editor->getWidth(), editor->getHeight());
}

Lv2Editor::~Lv2Editor()
{
    // Callbacks stop first, then the processor drops its pointer to the editor, and only then is
    // the editor deleted.
    mirror->removeListener (this);
    mirror->editorBeingDeleted (editor.get());
    editor.reset();
}

LV2UI_Widget Lv2Editor::widget() const
{
    return editor->getWindowHandle();
}

void Lv2Editor::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    // Control ports' values come as one float, with format 0.
    if (format != 0 || size != sizeof (float) || buffer == nullptr)
        return;
    float value;
    std::memcpy (&value, buffer, sizeof value);

    if (port == lv2Ports::beats)
    {
        // No audio runs through the mirror here, so its beat count comes from this port, and the
        // editor's timer notices the change.
        mirror->beatCounter.store ((std::int32_t) value);
        return;
    }
    if (! lv2Ports::isParameter (port))
        return;

    auto* parameter = static_cast<juce::RangedAudioParameter*> (
        mirror->getParameters()[(int) (port - lv2Ports::firstParameter)]);
    const auto normalised = parameter->convertTo0to1 (value);
    // NaN needs its own test because it equals nothing, itself included.
    if (std::isnan (value) || parameter->getValue() == normalised)
        return;

    // The knob follows; the host is not told back what it said.
    const juce::ScopedValueSetter<bool> following (followingHost, true);
    // The listener is called inside this call, while the flag is still set.
    parameter->setValueNotifyingHost (normalised);
}

void Lv2Editor::idle()
{
    eventLoop->dispatch();
}

void Lv2Editor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (followingHost)
        return;
    const auto* parameter = static_cast<juce::RangedAudioParameter*> (mirror->getParameters()[index]);
    // Ports carry plain values: in a linear range from 0 to 10, a normalised 0.5 is written as 5.
    const auto plain = parameter->convertFrom0to1 (newValue);
    write (controller, lv2Ports::firstParameter + (std::uint32_t) index, sizeof plain, 0, &plain);
}

void Lv2Editor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    touch (index, true);
}

void Lv2Editor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    touch (index, false);
}

void Lv2Editor::touch (int index, bool grabbed)
{
    if (touchFeature != nullptr && touchFeature->touch != nullptr)
        touchFeature->touch (touchFeature->handle, lv2Ports::firstParameter + (std::uint32_t) index, grabbed);
}
