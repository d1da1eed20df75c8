#pragma once

// The plug-in's editor, embedded in the window a CLAP host gives it: X11 on
// Linux, Win32 on Windows. It has one size and no other.

#include <memory>

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

class ClapEditor
{
public:
    // Made on the framework's message thread, the host's main thread.
    explicit ClapEditor (juce::AudioProcessor& processor);
    ~ClapEditor();

    ClapEditor (const ClapEditor&) = delete;
    ClapEditor& operator= (const ClapEditor&) = delete;

   #if JUCE_WINDOWS
    static constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
   #else
    static constexpr const char* windowApi = CLAP_WINDOW_API_X11;
   #endif

    // Embedded in a host's window of this platform's kind; never floating.
    static bool supports (const char* api, bool floating);

    int width() const;
    int height() const;

    bool setParent (const clap_window_t& window);
    bool show (bool visible);

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
