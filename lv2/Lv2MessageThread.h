#pragma once

// The framework's message loop inside an LV2 host. The framework wants one
// thread to be its message thread, for its timers and asynchronous updates
// and, while an editor is open, its window's X11 events.
//
// While no editor is open, a thread of the plug-in's own is that thread. It
// never speaks to the X server: a plug-in playing on a machine without one,
// or whose host's display goes away, must not depend on it. An open editor
// takes the loop over: the host's UI thread becomes the message thread, and
// the host's idle calls deliver what is waiting; the plug-in's thread rests
// until the last editor closes.

#include <juce_events/juce_events.h>

class Lv2MessageThread final : private juce::Thread
{
public:
    Lv2MessageThread();
    ~Lv2MessageThread() override;

    void start();
    void stop();

private:
    void run() override;

    juce::WaitableEvent started;
};

// The open editors' hold on the loop, on the host's UI thread: shared by all
// of them, so that it lasts until the last one closes.
class Lv2EditorEventLoop
{
public:
    Lv2EditorEventLoop();
    ~Lv2EditorEventLoop();

    Lv2EditorEventLoop (const Lv2EditorEventLoop&) = delete;
    Lv2EditorEventLoop& operator= (const Lv2EditorEventLoop&) = delete;

    // Everything waiting: the host's idle call.
    void dispatch();

private:
    juce::SharedResourcePointer<Lv2MessageThread> thread;
};
