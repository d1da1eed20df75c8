"""The audio files the host tests hand to real hosts and read back: the demo
riff, 32-bit float WAV files at 48 kHz, and how far one signal is from
another."""

import array
import math
import struct
import sys
import wave

RATE = 48000


def chunks(data):
    """Each RIFF chunk of a WAV file's bytes: its name, offset and size."""
    position = 12
    while position + 8 <= len(data):
        name, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        yield name, position + 8, size
        position += 8 + size + (size & 1)


def read_float_wav(path):
    """Channel 0 of a 32-bit float WAV file, and its channel count."""
    data = open(path, "rb").read()
    channels = None
    for name, offset, size in chunks(data):
        if name == b"fmt ":
            audio_format, channels = struct.unpack("<HH", data[offset:offset + 4])
            bits = struct.unpack("<H", data[offset + 14:offset + 16])[0]
            if (audio_format, bits) not in ((3, 32), (0xFFFE, 32)):
                sys.exit("%s: not 32-bit float" % path)
        if name == b"data":
            samples = array.array("f")
            samples.frombytes(data[offset:offset + size])
            return samples[0::channels], channels
    sys.exit("%s: no audio" % path)


def write_float_wav(path, samples, channels=1):
    """A 32-bit float WAV file at RATE, its samples interleaved."""
    data = samples.tobytes()
    header = (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
              + struct.pack("<IHHIIHH", 16, 3, channels, RATE, RATE * 4 * channels, 4 * channels, 32)
              + b"data" + struct.pack("<I", len(data)))
    with open(path, "wb") as f:
        f.write(header + data)


def read_float_samples(path):
    """Every sample of a 32-bit float WAV file, interleaved as stored."""
    data = open(path, "rb").read()
    read_float_wav(path)
    for name, offset, size in chunks(data):
        if name == b"data":
            samples = array.array("f")
            samples.frombytes(data[offset:offset + size])
            return samples
    sys.exit("%s: no audio" % path)


def read_riff(path, samples):
    """The demo riff's first samples, 24-bit PCM, as floats."""
    with wave.open(path) as w:
        if (w.getframerate(), w.getnchannels(), w.getsampwidth()) != (RATE, 1, 3):
            sys.exit("%s: expected 48 kHz mono 24-bit" % path)
        raw = w.readframes(samples)
    return array.array("f", (int.from_bytes(raw[i:i + 3], "little", signed=True) / 8388608.0
                             for i in range(0, 3 * samples, 3)))


def difference(a, b, first, last):
    """a - b over samples first to last: RMS in dB, and the largest."""
    errors = [a[i] - b[i] for i in range(first, last)]
    rms = math.sqrt(sum(e * e for e in errors) / len(errors))
    return 20 * math.log10(max(rms, 1e-30)), max(abs(e) for e in errors)
