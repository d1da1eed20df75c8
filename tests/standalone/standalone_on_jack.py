#!/usr/bin/env python3
"""The standalone app on a real audio server: JACK's own server on its dummy
backend, and the app on a virtual X display, both started here and stopped
again at the end.

A JACK client plays the demo riff into the app's inputs and records its
outputs; each recording, aligned for the delay through the server, must equal
the offline renderer's output at the same settings sample for sample, since
the app runs the same code:
- at the default settings, as the app first starts;
- with Glassy Cleans switched on in the app's parameter window, opened from
  its Options menu and clicked as a user clicks;
- after the app has been ended with SIGTERM and started again, which must
  have kept that switch.
The app must end cleanly, with exit status 0 and its JACK ports gone, both
when sent SIGTERM (its state saved) and when its window, which must have room
for the editor, is closed; and no JACK, X or app process may be left behind.

    standalone_on_jack.py --app Gravelhound --client jack-play-record
        --renderer gravelhound-render --bundle Gravelhound.vst3
        --riff demo/dry-riff.wav --work FOLDER
"""

import os
import signal
import subprocess
import sys

from Xlib import display

from app_window import act_as_window_manager, click_switch, close_and_wait, open_parameter_window, settled_window

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from jack_rig import Rig, app_settings, arguments, compare, render  # noqa: E402
from waiting import wait_for  # noqa: E402

# Glassy Cleans, the ninth parameter: the parameter window's last row.
GLASSY_CLEANS_ROW = 8


def launch_app(rig, app):
    process = rig.start([app])
    wait_for("the app's JACK ports", lambda: "Gravelhound:out_1" in rig.ports(), 30)
    return process


def settle(app, rig, how):
    """The app's exit status once it has ended, and whether its ports went with it."""
    try:
        status = app.wait(20)
    except subprocess.TimeoutExpired:
        return "%s: the app did not end within 20 s" % how
    if status != 0:
        return "%s: the app ended with status %d" % (how, status)
    if any(port.startswith("Gravelhound:") for port in rig.ports()):
        return "%s: the app's JACK ports outlived it" % how
    return None


def start_with_damaged_settings(rig, app, settings):
    """Settings nested deeper than the framework's reader survives: the app
    starts at its defaults and shows its window, says so once, keeps the
    damaged file beside the new one, and ends cleanly; started again, it says
    nothing."""
    damaged = '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>' + "<a>" * 30000
    with open(settings, "w") as f:
        f.write(damaged)
    log = os.path.join(rig.work, os.path.basename(app) + ".log")
    said = lambda: open(log, errors="replace").read().count("could not be read, so the app starts with its defaults")
    failures, before = [], said()

    for start in ("with damaged settings", "again after damaged settings"):
        process = rig.start([app])
        connection = display.Display(rig.display)
        try:
            settled_window(connection, 60)
        finally:
            connection.close()
        process.send_signal(signal.SIGTERM)
        failures.append(settle(process, rig, "SIGTERM, started " + start))

    if said() - before != 1:
        failures.append("the app said %d times that its settings were damaged, not once" % (said() - before))
    if not os.path.exists(settings + ".damaged") or open(settings + ".damaged").read() != damaged:
        failures.append("the damaged settings were not kept beside the new ones")
    print("damaged settings: the app started at its defaults, said so once and kept the file as %s.damaged"
          % os.path.basename(settings))
    return failures


def main():
    args = arguments("--app", "--renderer", "--bundle")
    settings = app_settings(args.work)

    expected = {"the defaults": render(args.renderer, args.bundle, args.work, []),
                "Glassy Cleans": render(args.renderer, args.bundle, args.work, ["Glassy Cleans=on"])}

    failures = []

    def record(rig, settings, when):
        recorded = rig.play_and_record(args.client, "Gravelhound")
        delay, rms_db, largest = compare(recorded[0::2], expected[settings])
        _, rms_db_right, largest_right = compare(recorded[1::2], expected[settings])
        print("%s, played through JACK: delay %d samples, difference %.1f dB RMS (largest %.3g), right %.1f dB RMS"
              % (when, delay, rms_db, largest, rms_db_right))
        if max(largest, largest_right) != 0:
            failures.append("%s: the app's output is not the renderer's at %s" % (when, settings))

    rig = Rig(args.work, "gravelhound-standalone")
    act_as_window_manager(rig.display)
    try:
        app = launch_app(rig, args.app)
        record(rig, "the defaults", "as started")

        window = open_parameter_window(rig.display)
        click_switch(rig.display, window, GLASSY_CLEANS_ROW, on=True)
        print("the parameter window: %dx%d" % (window.width, window.height))
        record(rig, "Glassy Cleans", "Glassy Cleans switched on in the parameter window")

        app.send_signal(signal.SIGTERM)
        failures.append(settle(app, rig, "SIGTERM"))
        saved = open(settings).read()
        if 'name="filterState"' not in saved:
            failures.append("the app did not save the plug-in's state on SIGTERM")

        app = launch_app(rig, args.app)
        record(rig, "Glassy Cleans", "started again")
        # This raises if no window with room for the editor shows.
        size, _, seconds = close_and_wait(rig.display, app)
        print("the window: %dx%d; closed, the app ended %.1f s later" % (size + (seconds,)))
        failures.append(settle(app, rig, "closing the window"))

        failures += start_with_damaged_settings(rig, args.app, settings)
    finally:
        rig.close()
    rig.finish(failures, "the app played what its parameter window set, kept it, and ended cleanly both ways, "
                         "leaving nothing behind")


if __name__ == "__main__":
    main()
