#!/usr/bin/env python3
"""The LV2 plug-in in jalv, the plainest LV2 host there is, on JACK's own
server (dummy backend) with a virtual X display beside it, both started here
and stopped again at the end.

For each setting jalv loads the built bundle (never one installed elsewhere)
with the knobs given on its command line, a JACK client plays the demo riff
into it and records it, and the recording, aligned for the delay through the
server, must equal the renderer's output for the same settings: the largest
difference over the riff below 1e-4.

    jalv_on_jack.py --lv2-folder DIR --client jack-play-record
        --renderer gravelhound-render --bundle Gravelhound.vst3
        --riff demo/dry-riff.wav --work FOLDER
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from jack_rig import Rig, arguments, compare, render  # noqa: E402
from waiting import wait_for  # noqa: E402

PLUGIN = "urn:pellworth:gravelhound"
CLIENT = "gravelhound-jalv"
LARGEST = 1e-4

# Knobs by parameter ID, in their own units: the ID is the control port's
# symbol, which jalv's -c names, and the renderer takes it too.
SETTINGS = [
    ("the defaults", {}),
    ("Fuzz 8", {"Fuzz": "8"}),
    ("Fuzz 4 with Glassy Cleans", {"Fuzz": "4", "GlassyCleans": "1"}),
    ("Tone 7, Bass 5 and Bias 8", {"Tone": "7", "Bass": "5", "Bias": "8"}),
]


def play_in_jalv(rig, knobs, client):
    """jalv with the knobs given, the riff played through it, and the recording."""
    # jalv sets -c values on the control ports before it activates the
    # plug-in, with no UI. Its console reads commands from standard input and
    # ends when that closes, which is how it is stopped.
    command = ["jalv", "-x", "-n", CLIENT]
    for parameter, value in knobs.items():
        command += ["-c", "%s=%s" % (parameter, value)]
    jalv = rig.start(command + [PLUGIN], stdin=subprocess.PIPE)
    try:
        wait_for("jalv's JACK ports", lambda: CLIENT + ":audio_out_2" in rig.ports(), 30)
        recorded = rig.play_and_record(client, CLIENT)
    finally:
        jalv.stdin.close()
        status = jalv.wait(20)
    wait_for("jalv's ports to go", lambda: not any(p.startswith(CLIENT + ":") for p in rig.ports()), 10)
    if status != 0:
        raise RuntimeError("jalv ended with status %d" % status)
    return recorded


def main():
    args = arguments("--lv2-folder", "--renderer", "--bundle")
    failures = []
    rig = Rig(args.work, "gravelhound-jalv")
    # Only the built bundle: jalv finds plug-ins on LV2_PATH alone.
    rig.env["LV2_PATH"] = os.path.abspath(args.lv2_folder)
    try:
        for name, knobs in SETTINGS:
            expected = render(args.renderer, args.bundle, args.work, ["%s=%s" % knob for knob in knobs.items()])
            recorded = play_in_jalv(rig, knobs, args.client)
            results = [compare(recorded[channel::2], expected) for channel in (0, 1)]
            print("%s in jalv: delay %d samples, difference %.1f dB RMS (largest %.3g), right %.1f dB RMS (largest %.3g)"
                  % ((name, results[0][0]) + results[0][1:] + results[1][1:]))
            if max(largest for _, _, largest in results) >= LARGEST:
                failures.append("%s: jalv's recording is not the renderer's" % name)
    finally:
        rig.close()
    rig.finish(failures, "jalv played the LV2 as the renderer plays the VST3, at every setting")


if __name__ == "__main__":
    main()
