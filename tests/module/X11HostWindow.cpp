#include "X11HostWindow.h"

#include <X11/Xlib.h>

X11HostWindow::X11HostWindow()
{
    // Xlib's own handler ends the process at the first error; hosts put one
    // of theirs in its place, as the framework does in its own apps. On a
    // bare virtual display an editor's window asks for atoms only a window
    // manager would have made.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    auto* x = XOpenDisplay (nullptr);
    display = x;
    if (x == nullptr)
        return;
    window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 960, 540, 0, 0, 0);
    XMapWindow (x, window);
    XFlush (x);
}

X11HostWindow::~X11HostWindow()
{
    if (auto* x = static_cast<Display*> (display))
    {
        XDestroyWindow (x, window);
        XCloseDisplay (x);
    }
}
