#pragma once

// The framework's message loop inside a CLAP host. The framework wants one
// thread to be its message thread: there it delivers its timers, its
// asynchronous updates and, on Linux, the X11 events of the editor's window.
//
// On Linux a CLAP host has no way to hand a plug-in its event loop's file
// descriptors in the interfaces this client speaks, so a host that offers
// timers drives the loop instead: its main thread becomes the framework's
// message thread, and every tick of a timer delivers whatever is waiting.
// A host without timers gets the framework's own message thread in the
// background, as an LV2 host does, and no editor. On Windows the host's own
// message pump delivers the framework's window messages, and nothing is
// needed.

#include <memory>

#include <clap/host.h>
#include <clap/id.h>

class ClapMessageLoop
{
public:
    // Called on the host's main thread, from the plug-in's init.
    explicit ClapMessageLoop (const clap_host_t* host);
    ~ClapMessageLoop();

    ClapMessageLoop (const ClapMessageLoop&) = delete;
    ClapMessageLoop& operator= (const ClapMessageLoop&) = delete;

    // Whether the host's main thread is the framework's message thread, so
    // that windows may be made there.
    bool drivenByHost() const;

    // A tick of the host's timer.
    void onTimer (clap_id timer);

    // How often the host is asked to tick: more often than the editor's own
    // 16 ms timer, so that its picture show keeps the beat and a drag on the
    // knob follows the hand within a tick.
    static constexpr unsigned int tickMilliseconds = 10;

private:
    struct Loop;
    std::unique_ptr<Loop> loop;
};
