#pragma once

// A host's window on the X display, mapped and empty, for a plug-in's editor
// to embed itself in. The X headers stay in the source: their macros (None,
// Bool, Status) spoil other headers.

#include <vector>

class X11HostWindow
{
public:
    X11HostWindow();
    ~X11HostWindow();
    X11HostWindow (const X11HostWindow&) = delete;
    X11HostWindow& operator= (const X11HostWindow&) = delete;

    bool isOpen() const             { return window != 0; }
    unsigned long id() const        { return window; }

    // What an embedded editor made inside this window, as the X server sees it.
    struct Child
    {
        unsigned long id;
        int width, height;
        bool viewable;
    };
    std::vector<Child> children() const;

    // A user's drag with the left button held, from one point of this window
    // to another, through the X server's test extension.
    void drag (int fromX, int fromY, int toX, int toY) const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
