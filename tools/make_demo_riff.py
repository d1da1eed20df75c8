#!/usr/bin/env python3
"""Writes the dry demo riff: a few seconds of a plucked electric-guitar-like
line, synthesised with the Karplus-Strong plucked string, 48 kHz, mono, 24-bit.

Deterministic: the pluck noise comes from a fixed linear congruential
generator and all arithmetic is IEEE double, so every run writes the same
bytes.

    python3 tools/make_demo_riff.py demo/dry-riff.wav
"""

import math
import struct
import sys
import wave

RATE = 48000
TEMPO = 112.0  # beats per minute
E2 = 82.4069

# (semitones above low E, length in eighth notes, palm-muted)
RIFF = [
    (0, 1, True), (0, 1, True), (12, 1, False), (0, 1, True),
    (10, 1, False), (0, 1, True), (7, 1, False), (8, 1, False),
    (0, 1, True), (0, 1, True), (12, 1, False), (0, 1, True),
    (15, 2, False), (14, 1, False), (12, 1, False),
    (3, 1, True), (3, 1, True), (15, 1, False), (3, 1, True),
    (5, 1, True), (5, 1, True), (17, 1, False), (5, 1, True),
    (0, 4, False), (7, 2, False), (12, 2, False),
]


class Noise:
    """A 32-bit linear congruential generator: the same pluck every run."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) % 2**32
        return self.state / 2**31 - 1.0


def pluck(frequency, seconds, muted, noise):
    """One note: a delay line filled with filtered noise, averaged as it
    circulates. A muted note loses its highs and its sustain faster."""
    period = RATE / frequency
    length = int(period)
    fraction = period - length
    # Soften the pick: a one-pole low-pass over the excitation.
    line, smoothed = [], 0.0
    brightness = 0.35 if muted else 0.7
    for _ in range(length):
        smoothed += brightness * (noise.next() - smoothed)
        line.append(smoothed)
    decay = 0.982 if muted else 0.9985
    out = []
    index, previous = 0, 0.0
    for _ in range(int(seconds * RATE)):
        current = line[index]
        following = line[(index + 1) % length]
        # Fractional delay by linear interpolation keeps the pitch in tune.
        sample = current + fraction * (following - current)
        line[index] = decay * 0.5 * (current + previous)
        previous = current
        index = (index + 1) % length
        out.append(sample)
    # A short fade so that a cut note does not click.
    fade = min(len(out), int(0.004 * RATE))
    for i in range(fade):
        out[-1 - i] *= i / fade
    return out


def riff():
    noise = Noise(20261213)
    eighth = 60.0 / TEMPO / 2.0
    samples = []
    for semitones, eighths, muted in RIFF:
        frequency = E2 * 2.0 ** (semitones / 12.0)
        note = pluck(frequency, eighth * eighths, muted, noise)
        level = 0.55 if muted else 0.8
        samples.extend(level * s for s in note)
    # Let the last note ring out.
    samples.extend(0.8 * s for s in pluck(E2, 1.2, False, noise))
    peak = max(abs(s) for s in samples)
    return [0.5 * s / peak for s in samples]


def write_wav(path, samples):
    frames = bytearray()
    for s in samples:
        value = max(-2**23, min(2**23 - 1, int(round(s * (2**23 - 1)))))
        frames += struct.pack('<i', value)[:3]
    with wave.open(path, 'wb') as f:
        f.setnchannels(1)
        f.setsampwidth(3)
        f.setframerate(RATE)
        f.writeframes(bytes(frames))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: make_demo_riff.py OUT.wav')
    write_wav(sys.argv[1], riff())
