"""A real audio server for the tests that play a program through JACK: JACK's
own server on its dummy backend, with a virtual X display beside it, both
started for one test and stopped again at its end, and how a recording made
through it lines up with the renderer's output."""

import argparse
import array
import hashlib
import os
import shutil
import signal
import subprocess
import sys

from audio_files import RATE, difference, read_float_wav, read_riff, write_float_wav
from waiting import wait_for

PERIOD = 512
# Room at the end of a recording for the delay through the server.
EXTRA = 8 * PERIOD
# Recordings start with seconds of silence, played to the program and rendered
# alike: the program has idled on silence since it started and the renderer
# starts fresh, and the silence settles both into the same state (the 1 Hz DC
# trackers forget where they began to below -200 dB in four seconds). So the
# riff is compared from its first note, however long the program idled first.
LEAD_IN = 4 * RATE
# How much of the riff is played after it.
SECONDS = 5


def arguments(*own_options):
    """The command line such a test takes: the JACK player-recorder, the
    riff, the work folder, and the test's own options (the program it plays,
    the renderer and bundle it compares with); the work folder made afresh,
    with an empty home and the dry riff in it."""
    parser = argparse.ArgumentParser()
    for option in own_options + ("--client", "--riff", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(os.path.join(args.work, "home"))
    write_dry_riff(args.riff, args.work)
    return args


def app_settings(work):
    """The app's settings in the work folder's home, as the app keeps them:
    JACK, with the input heard (the framework's app mutes its input until a
    user says otherwise, against feedback through a laptop's microphone).
    Returns the file's path."""
    config = os.path.join(work, "home", ".config")
    os.makedirs(config, exist_ok=True)
    path = os.path.join(config, "Gravelhound.settings")
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                '  <VALUE name="audioSetup">\n'
                '    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>\n'
                '  </VALUE>\n'
                '  <VALUE name="shouldMuteInput" val="0"/>\n</PROPERTIES>\n')
    return path


def write_dry_riff(riff, work):
    """The lead-in and the riff's first seconds, as the player reads them
    (dry.f32) and as the renderer does (dry.wav), in the work folder."""
    dry = array.array("f", [0.0]) * LEAD_IN + read_riff(riff, SECONDS * RATE)
    dry.tofile(open(os.path.join(work, "dry.f32"), "wb"))
    write_float_wav(os.path.join(work, "dry.wav"), dry)


def render(renderer, bundle, work, settings):
    """The renderer's output for the dry riff with each of the settings
    ("NAME=VALUE") given with --set: channel 0."""
    output = os.path.join(work, "render.wav")
    subprocess.run([renderer, "--plugin", bundle] + [a for s in settings for a in ("--set", s)]
                   + [os.path.join(work, "dry.wav"), output], check=True, stdout=subprocess.DEVNULL)
    return read_float_wav(output)[0]


class Rig:
    """Xvfb and jackd, and the programs started on them, all ended on close()
    (or at once, should the rig fail to come up)."""

    def __init__(self, work, test):
        # JACK keeps its servers in a registry of eight entries in shared
        # memory, which a server leaves as it found it only when it ends in
        # good order. A killed server leaves its entry behind, and one that
        # outlives its test (ctest's timeout ends the test's own process, not
        # what it started) keeps its entry while it runs; once eight are
        # taken no server starts. Only a server of the same name takes such
        # an entry back, so each test's server keeps one name from run to run,
        # made of its test's and its work folder's (two runs in one folder at
        # once would spoil each other's files anyway), and whatever an earlier
        # run in this folder left running is ended first.
        self.work, self.processes = work, []
        self.server = "%s-%s" % (test, hashlib.sha1(work.encode()).hexdigest()[:8])
        self.home = os.path.join(work, "home")
        end_processes([pid for pid, _ in self.stray_processes()])

        # A display of its own, well away from :0, where the framework looks
        # when DISPLAY is unset, and from xvfb-run's numbers.
        number = next(n for n in range(150, 250) if not os.path.exists("/tmp/.X%d-lock" % n)
                      and not os.path.exists("/tmp/.X11-unix/X%d" % n))
        self.display = ":%d" % number
        self.env = dict(os.environ, HOME=self.home, DISPLAY=self.display,
                        JACK_DEFAULT_SERVER=self.server, JACK_NO_AUDIO_RESERVATION="1")
        try:
            # Without -noreset the X server would forget every atom whenever
            # its last client left, the window manager's among them.
            self.start(["Xvfb", self.display, "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24"])
            wait_for("the X server", lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), 20)
            # Synchronous, with a long timeout: each cycle waits for every
            # client to finish, so a machine too busy to keep time makes the
            # server late rather than hand the recorder a buffer the program
            # has not finished.
            self.start(["jackd", "--no-realtime", "--sync", "--timeout", "10000", "-n", self.server,
                        "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)])
            wait_for("the JACK server", lambda: "system:playback_1" in self.ports(), 20)
        except BaseException:
            self.close()
            raise

    def start(self, command, **options):
        """A program started on the rig, its output in <work>/<name>.log."""
        options.setdefault("stdin", subprocess.DEVNULL)
        options.setdefault("env", self.env)
        process = subprocess.Popen(command, stdout=open(os.path.join(
            self.work, os.path.basename(command[0]) + ".log"), "ab"), stderr=subprocess.STDOUT, **options)
        self.processes.append(process)
        return process

    def play_and_record(self, client, target):
        """The dry riff played into the target client's inputs by the JACK
        player-recorder, and its first two outputs recorded: interleaved."""
        recording = os.path.join(self.work, "recorded.f32")
        subprocess.run([client, target, os.path.join(self.work, "dry.f32"), recording, str(EXTRA)],
                       env=self.env, check=True)
        recorded = array.array("f")
        recorded.frombytes(open(recording, "rb").read())
        return recorded

    def ports(self):
        # A client can hang on a server that is going away.
        try:
            result = subprocess.run(["jack_lsp"], env=self.env, capture_output=True, text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return []
        return result.stdout.split("\n") if result.returncode == 0 else []

    def close(self):
        # SIGTERM, which jackd answers by leaving JACK's registry of servers
        # as it found it.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def finish(self, failures, success):
        """Once closed: fails with every failure named, a process still
        running with the rig's server, display or home among them; or says
        what succeeded."""
        try:
            wait_for("every process to end", lambda: not self.stray_processes(), 10)
        except RuntimeError:
            failures.append("processes left behind: " + "; ".join(
                "%d %s" % stray for stray in self.stray_processes()))

        failures = [f for f in failures if f]
        if failures:
            sys.exit("failed:\n  " + "\n  ".join(failures))
        print(success)

    def stray_processes(self):
        """Any process running with this rig's JACK server or its home, the
        rig's X server among them: its ID and its command."""
        strays = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                command = open("/proc/%s/cmdline" % pid, "rb").read().replace(b"\0", b" ").decode(errors="replace")
                environment = open("/proc/%s/environ" % pid, "rb").read().decode(errors="replace")
            except OSError:
                continue
            if self.server in command or "HOME=" + self.home + "\0" in environment:
                strays.append((int(pid), command.strip()))
        return strays


def end_processes(pids):
    """Ends each process, with SIGTERM and then, for any still there ten
    seconds on, SIGKILL, and waits until each is gone: a server that has
    ended holds its name until it is reaped."""
    def send(signal_number):
        for pid in pids:
            try:
                os.kill(pid, signal_number)
            except ProcessLookupError:
                pass

    def gone():
        return not any(os.path.exists("/proc/%d" % pid) for pid in pids)

    send(signal.SIGTERM)
    try:
        wait_for("an earlier run's processes to end", gone, 10)
    except RuntimeError:
        send(signal.SIGKILL)
        wait_for("an earlier run's processes to end", gone, 10)


def compare(recorded, expected):
    """The delay through the server, and the difference over the riff once
    aligned: RMS in dB and the largest."""
    def error_at(delay):
        return sum(abs(recorded[delay + i] - expected[i]) for i in range(LEAD_IN, len(expected), 97))

    delay = min(range(0, EXTRA + 1), key=error_at)
    return (delay,) + difference(recorded[delay:], expected, LEAD_IN, len(expected))
