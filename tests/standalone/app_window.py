"""The app's main window on an X display, found and closed as a window
manager closes it (WM_DELETE_WINDOW), for the app's tests on Linux and under
Wine. Each test gives the app a display of its own, where the app's window is
the one top-level window shown that is large enough for the editor (the
framework leaves its title out of the X properties on Linux, and Wine shows
a small window of its own while it sets up a new prefix)."""

import os
import subprocess
import sys
import time

from Xlib import X, display, error, protocol
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from waiting import wait_for  # noqa: E402


def act_as_window_manager(display_name):
    """Makes the atoms a window manager's display has before any app starts:
    the framework looks its protocol atoms up only if they exist, and would
    otherwise never hear of WM_DELETE_WINDOW on a bare display."""
    connection = display.Display(display_name)
    for name in ("WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"):
        connection.intern_atom(name)
    connection.sync()
    connection.close()


EDITOR_SIZE = (960, 540)


def shown_windows(screen):
    """The top-level windows shown, with their geometry."""
    shown = []
    for window in screen.root.query_tree().children:
        try:
            if window.get_attributes().map_state == X.IsViewable:
                shown.append((window, window.get_geometry()))
        except error.XError:
            pass  # gone since the list was made
    return shown


def find_window(screen):
    shown = [window for window, geometry in shown_windows(screen)
             if geometry.width >= EDITOR_SIZE[0] and geometry.height >= EDITOR_SIZE[1]]
    return shown[0] if len(shown) == 1 else None


def settled_window(connection, seconds):
    """The app's window once it has stayed the same window for three seconds:
    the framework may replace the window it shows first while it starts up,
    and a request sent to the one replaced goes nowhere."""
    deadline = time.time() + seconds
    window, since = None, time.time()
    while time.time() < deadline:
        found = find_window(connection.screen())
        if found is None or window is None or found.id != window.id:
            window, since = found, time.time()
        elif time.time() - since >= 3:
            return window
        time.sleep(0.25)
    raise RuntimeError("the app showed no settled window with room for the editor")


def close_window(display_name, seconds=60):
    """Waits for the app's window to settle and asks it to close, as a window
    manager does; returns its size."""
    connection = display.Display(display_name)
    try:
        window = settled_window(connection, seconds)
        geometry = window.get_geometry()
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])))
        # A round trip, so that the server has sent the request on before this
        # connection closes: a busy server that sees the close first drops it.
        connection.sync()
        return geometry.width, geometry.height
    finally:
        connection.close()


def close_and_wait(display_name, process, seconds_to_show=120, seconds_to_end=30):
    """Closes the app's window as a user does and waits for the app to end.
    Returns the window's size, the app's exit status (None if it did not end
    in time) and how long it took to end."""
    size = close_window(display_name, seconds_to_show)
    asked = time.time()
    try:
        status = process.wait(seconds_to_end)
    except subprocess.TimeoutExpired:
        status = None
    return size, status, time.time() - asked


def click(connection, x, y):
    """A left click at a point of the screen, as the mouse makes it."""
    xtest.fake_input(connection, X.MotionNotify, x=x, y=y)
    connection.sync()
    time.sleep(0.3)
    xtest.fake_input(connection, X.ButtonPress, 1)
    connection.sync()
    time.sleep(0.1)
    xtest.fake_input(connection, X.ButtonRelease, 1)
    connection.sync()


def new_window(connection, known, what, seconds=20, placed=lambda geometry: True):
    """The one window shown that none of the known windows is, once its
    geometry is as placed() expects."""
    def appeared():
        shown = [(w, g) for w, g in shown_windows(connection.screen()) if w.id not in known]
        return shown[0] if len(shown) == 1 and placed(shown[0][1]) else None

    return wait_for(what, appeared, seconds)


# Where things are, in pixels from a window's corner, as the framework lays
# them out: the Options button in the title bar at (8, 6), 60 wide; the middle
# of a menu's first row, below a 2-pixel border; and in the parameter window,
# rows 40 high, a switch's tick box 140 in, past the tree's indent and the
# name (measured on a screenshot), about 16 pixels square.
OPTIONS_BUTTON = (38, 15)
FIRST_MENU_ROW = 13
PARAMETER_ROW_HEIGHT, SWITCH_BOX = 40, 140
# BPM Auto Mode's row: a switch no test turns on, whose tick box shows off
# pixel for pixel as Glassy Cleans' does (BPM Mode's, at another fraction of
# a pixel, does not quite).
OFF_SWITCH_ROW = 3


def open_parameter_window(display_name):
    """Opens the parameter window from the main window's Options menu, its
    first entry, as a user does; returns the window's geometry."""
    connection = display.Display(display_name)
    try:
        main = settled_window(connection, 120)
        origin = main.get_geometry()
        click(connection, origin.x + OPTIONS_BUTTON[0], origin.y + OPTIONS_BUTTON[1])
        menu, geometry = new_window(connection, {main.id}, "Options menu")
        # A menu ignores a click that comes too soon after it opened.
        time.sleep(0.5)
        click(connection, geometry.x + geometry.width // 2, geometry.y + FIRST_MENU_ROW)

        # The framework shows a first window in the screen's corner, then
        # replaces it with one where the app puts it: beside the main window,
        # level with its top.
        _, geometry = new_window(connection, {main.id, menu.id}, "parameter window",
                                 placed=lambda shown: shown.y == origin.y)
        return geometry
    finally:
        connection.close()


def click_switch(display_name, window, row, on):
    """Turns the switch in the given row of the parameter window on or off
    with a click, once it shows the other state, and returns once it shows
    the state asked for: the app takes a click in its own time, and a test
    that went on at once, to record or to end the app, could be ahead of it.
    Until the app draws the window, the window shows what was on the screen
    before it, so a switch is seen off only when its tick box is drawn (more
    than one colour) and shows what the one no test turns on does, and on
    only once it no longer does."""
    connection = display.Display(display_name)

    def centre(of_row):
        return window.x + SWITCH_BOX, window.y + of_row * PARAMETER_ROW_HEIGHT + PARAMETER_ROW_HEIGHT // 2

    def tick_box(of_row):
        x, y = centre(of_row)
        return connection.screen().root.get_image(x - 8, y - 8, 16, 16, X.ZPixmap, 0xFFFFFFFF).data

    def shows(state):
        box, off = tick_box(row), tick_box(OFF_SWITCH_ROW)
        if state:
            return box != off
        return box == off and len({box[i:i + 4] for i in range(0, len(box), 4)}) > 1

    try:
        wait_for("the switch to show " + ("off" if on else "on"), lambda: shows(not on), 20)
        click(connection, *centre(row))
        wait_for("the switch to show " + ("on" if on else "off"), lambda: shows(on), 20)
    finally:
        connection.close()
