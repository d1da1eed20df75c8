#!/usr/bin/env python3
"""A release build's renderer and plug-in, run for the release's system (with
its root's own C library, under emulation for another processor), against the
main build's renderer and plug-in: the demo riff at the settings the run
command plays and at every other kind of setting a user gives (knobs, a
switch, automation lanes, a host tempo, a 24-bit output). Each output must be
the same file, byte for byte; where one is not, the largest difference between
the two signals is printed."""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from audio_files import read_float_wav  # noqa: E402

SETTINGS = [
    ("clean", ["--set", "Fuzz=0", "--set", "Bias=0"]),
    ("default", []),
    ("full-fuzz", ["--set", "Fuzz=11", "--set", "Glassy Cleans=on"]),
    ("every-knob", ["--set", "Fuzz=5.5", "--set", "Tone=2.75", "--set", "Bass=8.25",
                    "--set", "Gate=2.75", "--set", "Bias=5"]),
    ("swells", ["--automate", "Fuzz=0:0,3:11", "--automate", "Tone=0:11,2:0,4:6"]),
    ("host-tempo", ["--set", "BPM Auto Mode=on", "--tempo", "97", "--set", "Fuzz=8"]),
    ("24-bit", ["--set", "Fuzz=3", "--bits", "24"]),
]


def render(command, arguments, riff, output):
    subprocess.run(command + arguments + [riff, output],
                   check=True, stdout=subprocess.DEVNULL)
    return open(output, "rb").read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--reference-renderer", required=True)
    parser.add_argument("--riff", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    failures = 0
    for name, arguments in SETTINGS:
        expected_path = os.path.join(args.work, name + "-main.wav")
        rendered_path = os.path.join(args.work, name + ".wav")
        # Each renderer plays the plug-in freshly built beside it.
        expected = render([args.reference_renderer], arguments, args.riff, expected_path)
        rendered = render([args.emulator, args.renderer], arguments, args.riff, rendered_path)
        if rendered == expected:
            print("%-10s the same %d bytes" % (name, len(rendered)))
            continue

        failures += 1
        if name == "24-bit":
            print("%-10s FAIL: the files differ" % name)
            continue
        a, _ = read_float_wav(expected_path)
        b, _ = read_float_wav(rendered_path)
        largest = max((abs(x - y) for x, y in zip(a, b)), default=float("inf")) if len(a) == len(b) else float("inf")
        print("%-10s FAIL: largest difference %.3g over %d samples" % (name, largest, len(a)))

    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
