#include "X11HostWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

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

std::vector<X11HostWindow::Child> X11HostWindow::children() const
{
    std::vector<Child> found;
    auto* x = static_cast<Display*> (display);
    if (x == nullptr)
        return found;

    XSync (x, False);
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    if (XQueryTree (x, window, &root, &parent, &list, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (x, list[i], &attributes) != 0)
            found.push_back ({ list[i], attributes.width, attributes.height, attributes.map_state == IsViewable });
    }

    if (list != nullptr)
        XFree (list);
    return found;
}

void X11HostWindow::drag (int fromX, int fromY, int toX, int toY) const
{
    auto* x = static_cast<Display*> (display);
    if (x == nullptr)
        return;

    // Points of this window, as the screen's.
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (x, window, DefaultRootWindow (x), 0, 0, &rootX, &rootY, &child);

    const auto pause = [x] { XFlush (x); std::this_thread::sleep_for (std::chrono::milliseconds (20)); };
    XTestFakeMotionEvent (x, -1, rootX + fromX, rootY + fromY, CurrentTime);
    pause();
    XTestFakeButtonEvent (x, 1, True, CurrentTime);
    pause();
    for (int step = 1; step <= 10; ++step)
    {
        XTestFakeMotionEvent (x, -1, rootX + fromX + (toX - fromX) * step / 10, rootY + fromY + (toY - fromY) * step / 10,
                              CurrentTime);
        pause();
    }
    XTestFakeButtonEvent (x, 1, False, CurrentTime);
    pause();
}
