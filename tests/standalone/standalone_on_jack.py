#!/usr/bin/env python3
"""The standalone app on a real audio server: JACK's own server on its dummy
backend, and the app on a virtual X display, both started here and stopped
again at the end.

A JACK client plays the demo riff into the app's inputs and records its
outputs; the recording, aligned for the delay through the server, must equal
the offline renderer's output at the same (default) settings sample for
sample, since the app runs the same code. The app must end cleanly, with exit
status 0 and its JACK ports gone, both when sent SIGTERM (its state saved) and
when its window, which must have room for the editor, is closed; and no JACK,
X or app process may be left behind.

    standalone_on_jack.py --app Gravelhound --client jack-play-record
        --renderer gravelhound-render --bundle Gravelhound.vst3
        --riff demo/dry-riff.wav --work FOLDER
"""

import argparse
import array
import os
import shutil
import signal
import subprocess
import sys
import time

from app_window import act_as_window_manager, close_and_wait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from audio_files import RATE, difference, read_float_wav, read_riff, write_float_wav  # noqa: E402

PERIOD = 512
SECONDS = 5
EXTRA = 8 * PERIOD
# The riff comes after seconds of silence, played to the app and rendered
# alike: the app has idled on silence since it started and the renderer starts
# fresh, and the silence settles both into the same state (the 1 Hz DC
# trackers forget where they began to below -200 dB in four seconds). So the
# riff is compared from its first note, however long the app idled first.
LEAD_IN = 4 * RATE
SERVER = "gravelhound-test-%d" % os.getpid()


def wait_for(what, test, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        result = test()
        if result:
            return result
        time.sleep(0.1)
    raise RuntimeError("gave up waiting for " + what)


class Rig:
    """Xvfb and jackd, and the app's processes, all ended on close()."""

    def __init__(self, work, app):
        self.work, self.app, self.processes = work, app, []
        # A display of its own, well away from :0, where the framework looks
        # when DISPLAY is unset, and from xvfb-run's numbers. Without -noreset
        # the server would forget every atom whenever its last client left,
        # the window manager's among them.
        number = next(n for n in range(150, 250) if not os.path.exists("/tmp/.X%d-lock" % n)
                      and not os.path.exists("/tmp/.X11-unix/X%d" % n))
        self.display = ":%d" % number
        self.xvfb = self.start(["Xvfb", self.display, "-nolisten", "tcp", "-noreset",
                                "-screen", "0", "1280x1024x24"])
        wait_for("the X server", lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), 20)
        act_as_window_manager(self.display)

        self.env = dict(os.environ, HOME=os.path.join(work, "home"), DISPLAY=self.display,
                        JACK_DEFAULT_SERVER=SERVER, JACK_NO_AUDIO_RESERVATION="1")
        # Synchronous, with a long timeout: each cycle waits for every client
        # to finish, so a machine too busy to keep time makes the server late
        # rather than hand the recorder a buffer the app has not finished.
        self.jackd = self.start(["jackd", "--no-realtime", "--sync", "--timeout", "10000", "-n", SERVER,
                                 "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
        wait_for("the JACK server", lambda: "system:playback_1" in self.ports(), 20)

    def start(self, command, **options):
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=open(os.path.join(
            self.work, os.path.basename(command[0]) + ".log"), "ab"), stderr=subprocess.STDOUT,
            env=getattr(self, "env", None), **options)
        self.processes.append(process)
        return process

    def ports(self):
        result = subprocess.run(["jack_lsp"], env=self.env, capture_output=True, text=True)
        return result.stdout.split("\n") if result.returncode == 0 else []

    def launch_app(self):
        app = self.start([self.app])
        wait_for("the app's JACK ports", lambda: "Gravelhound:out_1" in self.ports(), 30)
        return app

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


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


def compare(recorded, expected):
    """The delay through the server, and the difference once aligned."""
    def error_at(delay):
        return sum(abs(recorded[delay + i] - expected[i]) for i in range(LEAD_IN, len(expected), 97))

    delay = min(range(0, EXTRA + 1), key=error_at)
    return (delay,) + difference(recorded[delay:], expected, LEAD_IN, len(expected))


def stray_processes(rig):
    """Any process still running with this test's JACK server, X display or home."""
    strays = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            command = open("/proc/%s/cmdline" % pid, "rb").read().replace(b"\0", b" ").decode(errors="replace")
            environment = open("/proc/%s/environ" % pid, "rb").read().decode(errors="replace")
        except OSError:
            continue
        if SERVER in command or int(pid) == rig.xvfb.pid or "HOME=" + rig.env["HOME"] + "\0" in environment:
            strays.append("%s %s" % (pid, command.strip()))
    return strays


def main():
    parser = argparse.ArgumentParser()
    for option in ("--app", "--client", "--renderer", "--bundle", "--riff", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    config = os.path.join(work, "home", ".config")
    os.makedirs(config)
    # JACK, and the input heard: the framework's app mutes its input until a
    # user says otherwise, against feedback through a laptop's microphone.
    with open(os.path.join(config, "Gravelhound.settings"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                '  <VALUE name="audioSetup">\n'
                '    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>\n'
                '  </VALUE>\n'
                '  <VALUE name="shouldMuteInput" val="0"/>\n</PROPERTIES>\n')

    dry = array.array("f", [0.0]) * LEAD_IN + read_riff(args.riff, SECONDS * RATE)
    dry.tofile(open(os.path.join(work, "dry.f32"), "wb"))
    write_float_wav(os.path.join(work, "dry.wav"), dry)
    subprocess.run([args.renderer, "--plugin", args.bundle, os.path.join(work, "dry.wav"),
                    os.path.join(work, "render.wav")], check=True, stdout=subprocess.DEVNULL)
    expected = read_float_wav(os.path.join(work, "render.wav"))[0]

    failures = []
    rig = Rig(work, os.path.abspath(args.app))
    try:
        app = rig.launch_app()
        subprocess.run([args.client, "Gravelhound", os.path.join(work, "dry.f32"),
                        os.path.join(work, "recorded.f32"), str(EXTRA)], env=rig.env, check=True)
        recorded = array.array("f")
        recorded.frombytes(open(os.path.join(work, "recorded.f32"), "rb").read())
        delay, rms_db, largest = compare(recorded[0::2], expected)
        _, rms_db_right, largest_right = compare(recorded[1::2], expected)
        print("played through JACK: delay %d samples, difference %.1f dB RMS (largest %.3g), right %.1f dB RMS"
              % (delay, rms_db, largest, rms_db_right))
        if max(largest, largest_right) != 0:
            failures.append("the app's output is not the renderer's")

        app.send_signal(signal.SIGTERM)
        failures.append(settle(app, rig, "SIGTERM"))
        saved = open(os.path.join(config, "Gravelhound.settings")).read()
        if 'name="filterState"' not in saved:
            failures.append("the app did not save the plug-in's state on SIGTERM")

        app = rig.launch_app()
        # This raises if no window with room for the editor shows.
        size, _, seconds = close_and_wait(rig.display, app)
        print("the window: %dx%d; closed, the app ended %.1f s later" % (size + (seconds,)))
        failures.append(settle(app, rig, "closing the window"))
    finally:
        rig.close()

    try:
        wait_for("every process to end", lambda: not stray_processes(rig), 10)
    except RuntimeError:
        failures.append("processes left behind: " + "; ".join(stray_processes(rig)))

    failures = [f for f in failures if f]
    if failures:
        sys.exit("failed:\n  " + "\n  ".join(failures))
    print("the app played, and ended cleanly both ways, leaving nothing behind")


if __name__ == "__main__":
    main()
