/*
 * Decides, on Linux and BSD, who runs the framework's message loop: a host timer if one can be
 * registered, otherwise a background thread. The choice is made once, at construction, and
 * drivenByHost and onTimer read it from whether hostDriven is set. Elsewhere the methods are stubs
 * that report the host as the driver.
 */
#include "ClapMessageLoop.h"

#include <clap/ext/timer-support.h>

// The framework's message thread on Linux speaks to the X server.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

struct ClapMessageLoop::Loop
{
    explicit Loop (const clap_host_t* hostToAsk) : host (hostToAsk)
    {
        timers = static_cast<const clap_host_timer_support_t*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));
        if (timers != nullptr && timers->register_timer != nullptr
            && timers->register_timer (host, tickMilliseconds, &timer))
            hostDriven = std::make_unique<juce::SharedResourcePointer<juce::HostDrivenEventLoop>>();
        else
            background = std::make_unique<juce::SharedResourcePointer<juce::MessageThread>>();
    }

    ~Loop()
    {
        // hostDriven is set only after a successful registration, so it also tells whether there
        // is a timer to give back.
        if (hostDriven != nullptr)
            timers->unregister_timer (host, timer);
    }

    const clap_host_t* host;
    const clap_host_timer_support_t* timers = nullptr;
    clap_id timer = CLAP_INVALID_ID;
    std::unique_ptr<juce::SharedResourcePointer<juce::HostDrivenEventLoop>> hostDriven;
    std::unique_ptr<juce::SharedResourcePointer<juce::MessageThread>> background;
};

ClapMessageLoop::ClapMessageLoop (const clap_host_t* host) : loop (std::make_unique<Loop> (host)) {}

bool ClapMessageLoop::drivenByHost() const
{
    return loop->hostDriven != nullptr;
}

void ClapMessageLoop::onTimer (clap_id timer)
{
    // Ticks with another timer's ID are ignored, as are any that arrive in background mode.
    if (loop->hostDriven != nullptr && timer == loop->timer)
        (**loop->hostDriven).processPendingEvents();
}

#else

struct ClapMessageLoop::Loop {};

// loop stays null in this branch, so nothing here may dereference it.
ClapMessageLoop::ClapMessageLoop (const clap_host_t*) {}

bool ClapMessageLoop::drivenByHost() const
{
    return true;
}

void ClapMessageLoop::onTimer (clap_id) {}

#endif

ClapMessageLoop::~ClapMessageLoop() = default;
