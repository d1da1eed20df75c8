/*
 * Wraps the editor component the processor creates and makes it a child of the native window the
 * host passes in. When the processor has no editor, the sizes are 0 and the window calls return
 * false. Showing or hiding works only once setParent has put the editor on the desktop.
 */
#include "ClapEditor.h"

#include <cstring>

ClapEditor::ClapEditor (juce::AudioProcessor& p)
    : processor (p), editor (processor.createEditorIfNeeded())
{
    if (editor != nullptr)
        editor->setOpaque (true);
}

ClapEditor::~ClapEditor()
{
    // The processor is told while the editor still exists; the unique_ptr deletes it after this
    // body.
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());
}

bool ClapEditor::supports (const char* api, bool floating)
{
    return api != nullptr && ! floating && std::strcmp (api, windowApi) == 0;
}

int ClapEditor::width() const
{
    return editor != nullptr ? editor->getWidth() : 0;
}

int ClapEditor::height() const
{
    return editor != nullptr ? editor->getHeight() : 0;
}

bool ClapEditor::setParent (const clap_window_t& window)
{
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, windowApi) != 0)
        return false;

   #if JUCE_WINDOWS
    auto* parent = window.win32;
   #else
    auto* parent = reinterpret_cast<void*> (window.x11);
   #endif

    editor->setVisible (false);
    editor->removeFromDesktop();
    editor->addToDesktop (0, parent);
    return editor->isOnDesktop();
}

bool ClapEditor::show (bool visible)
{
    if (editor == nullptr || ! editor->isOnDesktop())
        return false;
    editor->setVisible (visible);
    return true;
}
