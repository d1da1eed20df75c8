/*
 * Runs a plug-in editor's timers and file descriptors on the thread that calls serve. Registration
 * only adds to or removes from two lists; serve waits in poll until a descriptor is ready, a timer
 * is due or its time is up, then calls descriptor handlers before timers. The lists hold raw
 * pointers, so a handler must be unregistered before it is destroyed.
 */
#include "LinuxRunLoop.h"

#include <algorithm>

#include <poll.h>

namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
namespace Linux
{
DEF_CLASS_IID (IRunLoop)
}
}

using namespace Steinberg;

tresult PLUGIN_API LinuxRunLoop::queryInterface (const TUID iid, void** obj)
{
    // IRunLoop is a second base beside IPlugFrame and needs its own cast; the base class answers
    // for IPlugFrame and FUnknown.
    if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
    {
        addRef();
        *obj = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }
    return HostObject::queryInterface (iid, obj);
}

tresult PLUGIN_API LinuxRunLoop::resizeView (IPlugView* view, ViewRect* newSize)
{
    return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
}

tresult PLUGIN_API LinuxRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    watches.push_back ({ handler, fd });
    return kResultOk;
}

tresult PLUGIN_API LinuxRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    watches.erase (std::remove_if (watches.begin(), watches.end(), [handler] (const Watch& w) { return w.handler == handler; }),
                   watches.end());
    return kResultOk;
}

tresult PLUGIN_API LinuxRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    const std::chrono::milliseconds period ((long long) milliseconds);
    timers.push_back ({ handler, period, Clock::now() + period });
    return kResultOk;
}

tresult PLUGIN_API LinuxRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                  timers.end());
    return kResultOk;
}

void LinuxRunLoop::serve (std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
    {
        auto wake = end;
        for (const auto& timer : timers)
            wake = std::min (wake, timer.due);

        // Handlers may register and unregister while they run: each round
        // works on a copy of what was registered when it began.
        const auto watched = watches;
        std::vector<pollfd> fds;
        for (const auto& watch : watched)
            fds.push_back ({ watch.fd, POLLIN, 0 });
        // The cast drops fractions: 0.4 ms left becomes 0, so poll returns at once and the loop
        // goes round until the timer is due.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (wake - Clock::now()).count();
        // An overdue timer gives a negative wait, which poll would take as no timeout at all,
        // hence the clamp to 0.
        poll (fds.data(), (nfds_t) fds.size(), (int) std::max<long long> (0, wait));

        for (size_t i = 0; i < fds.size(); ++i)
        {
            const auto stillWatched = std::any_of (watches.begin(), watches.end(), [&] (const Watch& w)
                                                   { return w.handler == watched[i].handler && w.fd == watched[i].fd; });
            if ((fds[i].revents & POLLIN) != 0 && stillWatched)
                watched[i].handler->onFDIsSet (watched[i].fd);
        }

        const auto now = Clock::now();
        const auto due = timers;
        for (const auto& timer : due)
        {
            const auto registered = std::find_if (timers.begin(), timers.end(), [&] (const Timer& t)
                                                  { return t.handler == timer.handler; });
            if (timer.due > now || registered == timers.end())
                continue;
            // Rescheduled before the call, since the handler may unregister itself and invalidate
            // the iterator. Counting from now skips missed ticks: a 10 ms timer served 25 ms late
            // runs once, then again 10 ms on.
            registered->due = now + registered->period;
            timer.handler->onTimer();
        }
    }
}
