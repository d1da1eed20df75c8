/*
 * On Linux, signals pass from a handler through a pipe to a callback in JUCE's event loop, and the
 * destructor undoes the constructor's steps in reverse; on other platforms the callback is stored
 * but not called.
 */
#include "app/TerminationRequests.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
namespace
{
    // The one pipe the handler writes to; the app makes one TerminationRequests.
    int writeEnd = -1;
    constexpr int signalsHandled[] = { SIGTERM, SIGINT };
    struct sigaction previousActions[std::size (signalsHandled)];

    void onSignal (int)
    {
        // write may change errno under the code the signal interrupted, so it is put back.
        const auto savedErrno = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);
        errno = savedErrno;
    }
}

TerminationRequests::TerminationRequests (std::function<void()> callback)
    : onRequest (std::move (callback))
{
    jassert (writeEnd == -1);

    int ends[2];
    // Non-blocking, so a full pipe cannot stall the handler and the draining loop ends once the
    // pipe is empty.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char bytes[16];
        // Signals that arrived together are drained here and give one call.
        while (::read (fd, bytes, sizeof (bytes)) > 0) {}
        onRequest();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (signalsHandled); ++i)
        sigaction (signalsHandled[i], &action, &previousActions[i]);
}

TerminationRequests::~TerminationRequests()
{
    if (readEnd == -1)
        return;

    // Handlers go back first, so a later signal cannot write to a closed descriptor.
    for (size_t i = 0; i < std::size (signalsHandled); ++i)
        sigaction (signalsHandled[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
    writeEnd = -1;
}
#else
// Windows asks an app to end through its windows, which the framework handles.
TerminationRequests::TerminationRequests (std::function<void()> callback)
    : onRequest (std::move (callback)) {}

TerminationRequests::~TerminationRequests() = default;
#endif
