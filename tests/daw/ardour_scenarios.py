#!/usr/bin/env python3
"""Gravelhound in a real DAW: Ardour 7, headless, on its dummy audio backend.

Each scenario makes a session with a mono track holding the demo riff,
inserts the built plug-in (the VST3, and the LV2 when given), turns its knobs (or draws an automation lane) while
the engine runs, saves and closes the session, reopens it to read the knobs
back, and exports it with Ardour's export tool, which opens it once more. The
export must match what the offline renderer makes of the same recording with
the same settings, and every knob must read back as it was turned.

    ardour_scenarios.py --bundle Gravelhound.vst3 [--lv2 Gravelhound.lv2]
                        --renderer gravelhound-render --riff demo/dry-riff.wav --work FOLDER
                        [--seconds N]

Ardour's per-user files live in FOLDER, never in the user's home.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from audio_files import RATE, chunks, difference, read_float_wav, read_riff, write_float_wav  # noqa: E402
from waiting import give_up_after  # noqa: E402
SECONDS = 6
SAMPLES = RATE * SECONDS

# The first second is left out of every comparison: the plug-in in Ardour has
# run on silence since it was inserted, the renderer's only since preparing,
# and the 1 Hz DC trackers remember that for a while. The last 100 ms are left
# out too: Ardour de-clicks the end of an export.
COMPARED = (RATE, SAMPLES - RATE // 10)
RMS_BOUND_DB = -80.0
SAMPLE_BOUND = 1e-4

# Parameter indices as Ardour lists them, with each parameter's plain range.
FUZZ, TONE, BASS, GATE, BIAS, GLASSY = 0, 4, 5, 6, 7, 8
RANGES = {FUZZ: 11.0, TONE: 11.0, BASS: 11.0, GATE: 11.0, BIAS: 10.0, GLASSY: 1.0}
NAMES = {FUZZ: "Fuzz", TONE: "Tone", BASS: "Bass", GATE: "Gate", BIAS: "Bias", GLASSY: "GlassyCleans"}

# How Ardour names the plug-in in each format. A knob is turned by its index
# in both: a VST3's with its normalised value, an LV2's (a control port) with
# its plain value.
PLUGINS = {"VST3": "Gravelhound", "LV2": "urn:pellworth:gravelhound"}


def knob_value(plugin_type, index, plain):
    return plain / RANGES[index] if plugin_type == "VST3" else plain

# (name, knobs as {index: plain value}, automation lane on Fuzz as
# [(seconds, plain value)], samples where the lane rests and output is compared)
SCENARIOS = [
    ("Fuzz 8", {FUZZ: 8.0}, None, COMPARED),
    ("Fuzz 4 with Glassy Cleans", {FUZZ: 4.0, GLASSY: 1.0}, None, COMPARED),
    ("Tone 7, Bass 5 and Bias 8", {TONE: 7.0, BASS: 5.0, BIAS: 8.0}, None, COMPARED),
    # The gate cuts each sample below its threshold outright, so where the
    # two runs differ by a rounding error a sample at the threshold may pass
    # in one and be cut in the other: a step of the whole threshold. With Bias
    # moved the 1 Hz trackers leave errors of 1e-5 after a second, enough to
    # meet such samples; the gate is played on its own, where they stay at
    # the level of rounding.
    ("Gate 1", {GATE: 1.0}, None, COMPARED),
    # At rest at 0 for a second, a swell to 11 over two, then at rest again.
    # Ardour splits its cycles where automation moves, so the swell itself
    # may reach the plug-in in other blocks than the renderer's; where the
    # lane rests, after its low-pass and trackers settle, the two must agree.
    ("Fuzz automated from 0 to 11", {}, [(0.0, 0.0), (1.0, 0.0), (3.0, 11.0)], (int(4.5 * RATE), COMPARED[1])),
]


def fill_recording(path, samples):
    """Writes the recording over the samples of the region's audio file."""
    data = bytearray(open(path, "rb").read())
    for name, offset, size in chunks(data):
        if name == b"data":
            if size != 4 * len(samples):
                sys.exit("%s holds %d bytes of audio, not %d" % (path, size, 4 * len(samples)))
            data[offset:offset + size] = samples.tobytes()
            open(path, "wb").write(data)
            return
    sys.exit("%s: no audio" % path)


class Ardour:
    """Ardour's Lua session tool with its per-user files in one folder."""

    def __init__(self, work, bundle, lv2_bundle):
        self.home = os.path.join(work, "home")
        shutil.rmtree(self.home, ignore_errors=True)
        self.env = dict(os.environ, HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "ardour7")
        os.makedirs(config)
        # The dummy backend is hidden unless asked for.
        with open(os.path.join(config, "config"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n'
                    '    <Option name="hide-dummy-backend" value="0"/>\n  </Config>\n</Ardour>\n')

        # Ardour finds VST3 plug-ins in ~/.vst3, but only those its scanner has
        # listed in its cache, and only while the cache is newer than the
        # module by whole seconds: the module's time is set well back first.
        installed = os.path.join(self.home, ".vst3", os.path.basename(bundle.rstrip("/")))
        shutil.copytree(bundle, installed)
        past = time.time() - 3600
        for folder, _, files in os.walk(installed):
            for name in files:
                os.utime(os.path.join(folder, name), (past, past))
        subprocess.run(["/usr/lib/ardour7/ardour-vst3-scanner", "-q", installed], check=True,
                       env=dict(self.env, LD_LIBRARY_PATH="/usr/lib/ardour7"))
        # LV2 plug-ins are found in ~/.lv2 when Ardour starts.
        if lv2_bundle:
            shutil.copytree(lv2_bundle, os.path.join(self.home, ".lv2", os.path.basename(lv2_bundle.rstrip("/"))))

    def run(self, script, **settings):
        return self.command(["ardour7-lua", os.path.join(HERE, "ardour", script)], **settings)

    def export(self, session, name, wav):
        # Ardour 7.3's export is not reliable on its own: now and then it
        # aborts while tearing down its export graph (free(): invalid pointer
        # in ExportGraphBuilder::reset, seen as often without the plug-in in
        # the session), or never finishes an export that otherwise takes it
        # seconds. Such a run is started again; the export it finally writes
        # is checked in full.
        for attempt in range(5):
            if os.path.exists(wav):
                os.remove(wav)
            try:
                result = self.command(["ardour7-export", "--bitdepth", "float", "--output", wav, session, name],
                                      timeout=60, check=False)
            except subprocess.TimeoutExpired:
                print("    ardour7-export hung; trying again")
                continue
            if result.returncode >= 0:
                return self.checked(result)
            print("    ardour7-export died of signal %d; trying again" % -result.returncode)
        sys.exit("ardour7-export failed five times on %s" % session)

    def command(self, command, timeout=120, check=True, **settings):
        result = subprocess.run(command, env=dict(self.env, **{k: str(v) for k, v in settings.items()}),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, timeout=timeout)
        return self.checked(result) if check else result

    @staticmethod
    def checked(result):
        if result.returncode != 0 or "Error:" in result.stdout:
            sys.exit("%s failed with %d:\n%s" % (" ".join(result.args), result.returncode, result.stdout))
        return result.stdout.splitlines()


def mark_session_range(session, name):
    """Makes the range create_session.lua added the session range."""
    path = os.path.join(session, name + ".ardour")
    text = open(path).read()
    marked = text.replace('name="range1"', 'name="session"').replace('flags="IsRangeMarker"', 'flags="IsSessionRange"')
    if marked.count('flags="IsSessionRange"') != 1:
        sys.exit("%s: no range to make the session range" % path)
    open(path, "w").write(marked)


def render(renderer, bundle, dry, out, knobs, lane):
    command = [renderer, "--plugin", bundle]
    for index, plain in knobs.items():
        command += ["--set", "%s=%.9g" % (NAMES[index], plain)]
    if lane:
        command += ["--automate", "Fuzz=" + ",".join("%g:%g" % point for point in lane)]
    subprocess.run(command + [dry, out], check=True, stdout=subprocess.DEVNULL)
    return read_float_wav(out)[0]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--bundle", "--renderer", "--riff", "--work"):
        parser.add_argument(option, required=True)
    parser.add_argument("--lv2")
    parser.add_argument("--seconds", type=int, help="give up after this long, ending Ardour")
    args = parser.parse_args()
    if args.seconds:
        give_up_after(args.seconds)

    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    ardour = Ardour(work, os.path.abspath(args.bundle), args.lv2 and os.path.abspath(args.lv2))
    recording = read_riff(args.riff, SAMPLES)
    dry = os.path.join(work, "dry.wav")
    write_float_wav(dry, recording)

    failures = []
    plugin_types = ["VST3"] + (["LV2"] if args.lv2 else [])
    for number, (plugin_type, (name, knobs, lane, (first, last))) in enumerate(
            (t, scenario) for t in plugin_types for scenario in SCENARIOS):
        started = time.time()
        folder = os.path.join(work, "scenario-%d" % number)
        shutil.rmtree(folder, ignore_errors=True)
        session, exported = os.path.join(folder, "session"), os.path.join(folder, "export.wav")
        os.makedirs(folder)
        key = str
        settings = dict(SESSION_DIR=session, SESSION_NAME="scenario", SAMPLES=SAMPLES,
                        PLUGIN=PLUGINS[plugin_type], PLUGIN_TYPE=plugin_type, HARNESS=os.path.join(HERE, "ardour"),
                        KNOBS=",".join("%s=%.9g" % (key(i), knob_value(plugin_type, i, v)) for i, v in knobs.items()),
                        LANE=",".join("%d:%.9g" % (round(t * RATE), knob_value(plugin_type, FUZZ, v)) for t, v in lane or []),
                        LANE_KNOB=key(FUZZ), KEYS=",".join(key(i) for i in RANGES))

        made = ardour.run("create_session.lua", **settings)
        source = next(line.split(" ", 2)[2] for line in made if line.startswith("recording file "))
        fill_recording(source, recording)
        mark_session_range(session, "scenario")
        reopened = ardour.run("reopen_session.lua", **settings)
        ardour.export(session, "scenario", exported)

        # Every knob reads back after reopening exactly as it stood once turned.
        turned = {line.split()[1]: line.split()[2] for line in made if line.startswith("turned ")}
        read_back = {line.split()[1]: line.split()[2] for line in reopened if line.startswith("parameter ")}
        wrong = ["%s was turned to %s and reads back %s" % (NAMES[i], turned.get(key(i)), read_back.get(key(i)))
                 for i in knobs if turned.get(key(i)) is None or read_back.get(key(i)) != turned.get(key(i))]

        output, channels = read_float_wav(exported)
        expected = render(args.renderer, ardour.home + "/.vst3/Gravelhound.vst3", dry,
                          os.path.join(folder, "render.wav"), knobs, lane)
        rms_db, largest = difference(output, expected, first, last)

        ok = not wrong and rms_db < RMS_BOUND_DB and largest < SAMPLE_BOUND and len(output) == SAMPLES
        print("%-4s %-36s difference %7.1f dB RMS, largest %.3g, %d channels, %.0f s%s"
              % (plugin_type, name, rms_db, largest, channels, time.time() - started, "" if ok else "  FAILED"))
        for line in wrong:
            print("    " + line)
        if not ok:
            failures.append("%s %s" % (plugin_type, name))

    if failures:
        sys.exit("failed: " + ", ".join(failures))


if __name__ == "__main__":
    main()
