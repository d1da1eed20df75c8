#pragma once

// A request to end the app from outside, the way a service manager, a session
// manager or `kill` asks (SIGTERM), or Ctrl-C in the terminal it was started
// from (SIGINT), turned into a call on the message thread, where quitting
// saves the settings and leaves the audio server cleanly. The signal handler
// itself only writes a byte to a pipe that the message loop watches.

#include <functional>

class TerminationRequests
{
public:
    explicit TerminationRequests (std::function<void()> onRequest);
    ~TerminationRequests();

    TerminationRequests (const TerminationRequests&) = delete;
    TerminationRequests& operator= (const TerminationRequests&) = delete;

private:
    std::function<void()> onRequest;
    int readEnd = -1;
};
