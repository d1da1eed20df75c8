#!/usr/bin/env python3
"""The standalone app's audio callback under the RealtimeSanitizer: the app,
built with the sanitizer, plays through JACK's own server (dummy backend) on
a virtual display, with a stand-in for libjack in front of the real one that
runs the app's JACK process callback as real-time code. While a JACK client
plays the riff through it, Glassy Cleans is clicked on and off in the app's
parameter window, as a user moves a knob while playing. The app is then
ended with SIGTERM, and what the sanitizer reported from the callback (going
on after each report) must be exactly what realtime_reports.py lists for it,
the stand-in's own deliberate allocation in the first callback among them.

    app_callback_reports.py --app Gravelhound --client jack-play-record
        --stand-in FOLDER --riff demo/dry-riff.wav --work FOLDER
"""

import os
import re
import signal
import sys
import threading
import time
from xml.etree import ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "standalone"))
from app_window import act_as_window_manager, click_switch, open_parameter_window  # noqa: E402
from jack_rig import Rig, app_settings, arguments  # noqa: E402
from realtime_reports import APP, hold_to_the_list  # noqa: E402
from waiting import wait_for  # noqa: E402

GLASSY_CLEANS_ROW = 8
# An odd number of clicks leaves the switch on, which the saved state shows.
CLICKS = 11


def glassy_cleans_saved_on(settings):
    """Whether the plug-in state the app saved on SIGTERM has Glassy Cleans on."""
    saved = ElementTree.parse(settings).getroot().find("VALUE[@name='filterState']")
    blob = juce_base64(saved.get("val")) if saved is not None else b""
    return b'id="GlassyCleans" value="1.0"' in blob or b'id="GlassyCleans" value="1"' in blob


def juce_base64(text):
    """The framework's MemoryBlock text: its size, a dot, then its own base64."""
    size, _, digits = text.partition(".")
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    data = bytearray(int(size))
    for i, digit in enumerate(digits):
        value = alphabet.index(digit)
        for bit in range(6):
            if value & (1 << bit):
                position = i * 6 + bit
                if position // 8 < len(data):
                    data[position // 8] |= 1 << (position % 8)
    return bytes(data)


def main():
    args = arguments("--app", "--stand-in")
    settings = app_settings(args.work)

    rig = Rig(args.work, "gravelhound-rtsan")
    act_as_window_manager(rig.display)
    try:
        # The stand-in for the app alone: JACK's own tools use the real one.
        app = rig.start([args.app], env=dict(rig.env, LD_LIBRARY_PATH=args.stand_in,
                                             RTSAN_OPTIONS="halt_on_error=0:print_stats_on_exit=1"))
        wait_for("the app's JACK ports", lambda: "Gravelhound:out_1" in rig.ports(), 60)

        window = open_parameter_window(rig.display)

        def click_while_playing():
            for click in range(CLICKS):
                click_switch(rig.display, window, GLASSY_CLEANS_ROW, on=click % 2 == 0)
                time.sleep(0.4)

        clicking = threading.Thread(target=click_while_playing)
        clicking.start()
        rig.play_and_record(args.client, "Gravelhound")
        clicking.join()
        app.send_signal(signal.SIGTERM)
        app.wait(60)
    finally:
        rig.close()

    output = open(os.path.join(args.work, os.path.basename(args.app) + ".log")).read()
    callbacks = re.search(r"JACK process callbacks: (\d+)", output)
    failures = hold_to_the_list("the app's JACK callback, Glassy Cleans clicked %d times" % CLICKS, output, APP,
                                int(callbacks.group(1)) if callbacks else None)
    if not glassy_cleans_saved_on(settings):
        failures.append("the clicks did not reach Glassy Cleans: the app saved it off")
    rig.finish(failures, "the app's callback reported what the list says, and no more")


if __name__ == "__main__":
    main()
