"""The app's main window on an X display, found and closed as a window
manager closes it (WM_DELETE_WINDOW), for the app's tests on Linux and under
Wine. Each test gives the app a display of its own, where the app's window is
the one top-level window shown (the framework leaves its title out of the X
properties on Linux)."""

import time

from Xlib import X, display, protocol


def act_as_window_manager(display_name):
    """Makes the atoms a window manager's display has before any app starts:
    the framework looks its protocol atoms up only if they exist, and would
    otherwise never hear of WM_DELETE_WINDOW on a bare display."""
    connection = display.Display(display_name)
    for name in ("WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"):
        connection.intern_atom(name)
    connection.sync()
    connection.close()


def find_window(screen):
    shown = [window for window in screen.root.query_tree().children
             if window.get_attributes().map_state == X.IsViewable]
    return shown[0] if len(shown) == 1 else None


def close_window(display_name, seconds=60, close=True):
    """Waits for the window, asks it to close (unless told not to), and
    returns its size."""
    connection = display.Display(display_name)
    deadline = time.time() + seconds
    window = find_window(connection.screen())
    while window is None:
        if time.time() > deadline:
            connection.close()
            raise RuntimeError("the app showed no window")
        time.sleep(0.2)
        window = find_window(connection.screen())

    geometry = window.get_geometry()
    message = protocol.event.ClientMessage(
        window=window, client_type=connection.intern_atom("WM_PROTOCOLS"),
        data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    if close:
        window.send_event(message)
    connection.flush()
    connection.close()
    return geometry.width, geometry.height
