#!/usr/bin/env python3
"""Writes the seed corpus of the recording-reading fuzzer: the renderer's own
outputs of a short stereo take and a mono one, in every format and sample
size it writes, each behind the byte that makes the fuzzer read it under its
own format's name (0: .wav, 1: .aiff, 2: .flac).

    python3 fuzz/make_recording_seeds.py build/tools/gravelhound-render fuzz/corpus/recordings
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

OUTPUTS = [("wav", "32", 0), ("wav", "24", 0), ("wav", "16", 0),
           ("aiff", "24", 1), ("aiff", "16", 1), ("flac", "24", 2), ("flac", "16", 2)]


def write_take(path, channels, frames=96, rate=44100):
    with wave.open(path, "wb") as take:
        take.setnchannels(channels)
        take.setsampwidth(2)
        take.setframerate(rate)
        samples = []
        for i in range(frames):
            for c in range(channels):
                samples.append(int(12000 * math.sin(2 * math.pi * (220 + 110 * c) * i / rate)))
        take.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main(renderer, folder):
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for channels, label in ((2, "stereo"), (1, "mono")):
            take = os.path.join(work, "take-%s.wav" % label)
            write_take(take, channels)
            for ending, bits, selector in OUTPUTS:
                rendered = os.path.join(work, "out.%s" % ending)
                subprocess.run([renderer, "--bits", bits, take, rendered], check=True, stdout=subprocess.DEVNULL)
                with open(rendered, "rb") as f:
                    data = f.read()
                with open(os.path.join(folder, "%s-%s-%s.seed" % (label, ending, bits)), "wb") as f:
                    f.write(bytes([selector]) + data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
