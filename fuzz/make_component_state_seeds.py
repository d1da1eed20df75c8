#!/usr/bin/env python3
"""Writes the seeds of the component-state fuzzer (fuzz/corpus/component-state)
from a factory .vstpreset the build wrote: the component state inside it, the
whole file as some hosts pass it, and each of them damaged where the
framework's client reads a length or an offset it states.

    make_component_state_seeds.py build/presets/VST3/Glass\\ Lead.vstpreset
"""

import struct
import sys

import seed_folder


def component_state(preset):
    """The "Comp" chunk of a .vstpreset: the module's component state."""
    list_at = struct.unpack_from("<q", preset, 40)[0]
    if preset[list_at:list_at + 4] != b"List":
        sys.exit("no chunk list where the header says")
    for i in range(struct.unpack_from("<i", preset, list_at + 4)[0]):
        chunk, offset, size = struct.unpack_from("<4sqq", preset, list_at + 8 + 20 * i)
        if chunk == b"Comp":
            return preset[offset:offset + size]
    sys.exit("no component state in the preset")


def changed(data, at, form, value):
    data = bytearray(data)
    struct.pack_into(form, data, at, value)
    return bytes(data)


def main():
    preset = open(sys.argv[1], "rb").read()
    state = component_state(preset)
    if state[:4] != b"VstW":
        sys.exit("the component state is not wrapped as the client wraps it")
    list_at = struct.unpack_from("<q", preset, 40)[0]
    seeds = {
        "state.bin": state,
        "whole-preset.bin": preset,
        "header-length-2gb.bin": changed(state, 4, ">I", 0x7FFFFFF0),
        "header-length-past-the-end.bin": changed(state, 4, ">I", len(state)),
        "bank-cut-inside-its-header.bin": state[:16 + 100],
        "negative-chunk-size.bin": changed(state, 16 + 156, ">I", 0x80000000),
        "vstw-alone.bin": b"VstW\0",
        "bank-of-four-bytes.bin": b"CcnK",
        "preset-list-past-the-end.bin": changed(preset, 40, "<q", 0x7FFFFF00),
        "preset-chunk-before-the-file.bin": changed(preset, list_at + 8 + 4, "<q", -40),
    }
    seed_folder.write("component-state", seeds)


if __name__ == "__main__":
    main()
