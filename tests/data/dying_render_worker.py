#!/usr/bin/python3
"""A stand-in for a batch worker of the renderer that dies on any file named
crash*, as a worker would if the plug-in crashed on it. It answers the check
and every other job as rendered, and touches the job's output so a test can
see which files it was given."""

import os
import signal
import sys


def jobs(stream):
    """Each job, and each answer: every field as <length>:<bytes>, then a newline."""
    while True:
        arguments = []
        while True:
            first = stream.read(1)
            if not first:
                return
            if first == b"\n":
                break
            length = first
            while not length.endswith(b":"):
                length += stream.read(1)
            arguments.append(stream.read(int(length[:-1])).decode())
        yield arguments


for arguments in jobs(sys.stdin.buffer):
    if arguments[-1] != "--list":
        if os.path.basename(arguments[-2]).startswith("crash"):
            os.kill(os.getpid(), signal.SIGSEGV)
        with open(arguments[-1], "ab"):
            pass
    sys.stdout.write("1:08:rendered0:\n")
    sys.stdout.flush()
