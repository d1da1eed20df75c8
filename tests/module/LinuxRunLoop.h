#pragma once

// What a Linux VST3 host gives a plug-in's editor: the frame of its view, and
// through it the host's run loop, on which the plug-in registers its file
// descriptors and timers for the host's message thread to serve (Linux has
// no run loop every program shares).

#include <chrono>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"

#include "HostObjects.h"

class LinuxRunLoop : public HostObject<Steinberg::IPlugFrame>, public Steinberg::Linux::IRunLoop
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override    { return HostObject::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override   { return HostObject::release(); }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // Serves what is due, on the calling thread, for about this long: the
    // handlers of readable descriptors and the timers whose time has come.
    void serve (std::chrono::milliseconds duration);

    // Whether the plug-in has anything here to be served.
    bool isInUse() const   { return ! watches.empty() || ! timers.empty(); }

private:
    using Clock = std::chrono::steady_clock;

    struct Watch { Steinberg::Linux::IEventHandler* handler; Steinberg::Linux::FileDescriptor fd; };
    struct Timer { Steinberg::Linux::ITimerHandler* handler; std::chrono::milliseconds period; Clock::time_point due; };

    std::vector<Watch> watches;
    std::vector<Timer> timers;
};
