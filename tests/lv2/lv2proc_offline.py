#!/usr/bin/env python3
"""The LV2 plug-in in lv2proc, Debian's offline LV2 processor: a host no one
here wrote, which speaks only audio and control ports and sets each knob with
-c SYMBOL:VALUE on the command line.

The demo riff, in stereo, goes through lv2proc at three settings, and each
output must equal the renderer's output for the same settings bit for bit,
once lv2proc's one deliberate change is allowed for: it clips what it writes
to -1..1, where the chain's output at a hot setting may pass 1 by a hair.

    lv2proc_offline.py --lv2-folder DIR --renderer gravelhound-render
        --bundle Gravelhound.vst3 --riff demo/dry-riff.wav --work FOLDER
"""

import argparse
import array
import os
import shutil
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from audio_files import read_float_samples, read_riff, write_float_wav  # noqa: E402

PLUGIN = "urn:pellworth:gravelhound"

SETTINGS = [
    ("Fuzz 8 with Glassy Cleans", {"Fuzz": "8", "GlassyCleans": "1"}),
    ("Tone 7, Bass 5 and Bias 8", {"Fuzz": "5", "Tone": "7", "Bass": "5", "Bias": "8"}),
    ("a starved bias, gated", {"Fuzz": "3", "Gate": "2", "Bias": "9.5"}),
]


def stereo_riff(riff, path):
    """The demo riff on both channels, as 32-bit float: lv2proc wants as
    many channels in the file as the plug-in has inputs."""
    with wave.open(riff) as w:
        frames = w.getnframes()
    mono = read_riff(riff, frames)
    both = array.array("f", [0.0] * (2 * frames))
    both[0::2] = mono
    both[1::2] = mono
    write_float_wav(path, both, channels=2)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--lv2-folder", "--renderer", "--bundle", "--riff", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    dry = os.path.join(args.work, "dry-stereo.wav")
    stereo_riff(args.riff, dry)

    # Only the built bundle: lv2proc finds plug-ins on LV2_PATH.
    env = dict(os.environ, LV2_PATH=os.path.abspath(args.lv2_folder))
    failures = []
    for name, knobs in SETTINGS:
        processed = os.path.join(args.work, "lv2proc.wav")
        rendered = os.path.join(args.work, "rendered.wav")
        command = ["lv2proc", "-i", dry, "-o", processed]
        for symbol, value in knobs.items():
            command += ["-c", "%s:%s" % (symbol, value)]
        run = subprocess.run(command + [PLUGIN], env=env, capture_output=True, text=True, timeout=300)
        if run.returncode != 0:
            failures.append("%s: lv2proc ended with status %d: %s" % (name, run.returncode, run.stderr.strip()))
            continue
        subprocess.run([args.renderer, "--plugin", args.bundle] + [a for k in knobs.items() for a in ("--set", "%s=%s" % k)]
                       + [dry, rendered], check=True, stdout=subprocess.DEVNULL)

        got, expected = read_float_samples(processed), read_float_samples(rendered)
        clipped = array.array("f", (max(-1.0, min(1.0, x)) for x in expected))
        differing = sum(1 for a, b in zip(got, clipped) if a != b)
        beyond = sum(1 for x in expected if abs(x) > 1.0)
        print("%s: %d samples from lv2proc, %d differ from the renderer's clipped to -1..1 (%d of the renderer's "
              "lie beyond 1)" % (name, len(got), differing, beyond))
        if len(got) != len(expected) or differing:
            failures.append("%s: lv2proc's output is not the renderer's" % name)

    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("lv2proc played the LV2 as the renderer plays the VST3, bit for bit, at every setting")


if __name__ == "__main__":
    main()
