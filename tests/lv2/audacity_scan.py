#!/usr/bin/env python3
"""The LV2 plug-in in Debian's Audacity (3.2.4), run on a virtual X display of
its own with a home, configuration and temporary folder in the work folder,
so that nothing of the user's is read or touched.

    audacity_scan.py --lv2-folder DIR --uri URI --work FOLDER
        [--riff demo/dry-riff.wav --renderer gravelhound-render [--bundle Gravelhound.vst3]
         [--set NAME=VALUE ...]]
        [--screenshot PNG]

First Audacity starts once and checks the plug-ins it has not seen, as it
does at every start-up, in a process of its own (audacity --host), and writes
what it found in its plug-in registry (pluginregistry.cfg): the plug-in's
entry must say Valid=1 and Enabled=1. One that fails the check is kept as Valid=0,
Enabled=0, and left out of the Effect menu.

With --riff and --renderer, Audacity starts again with its scripting module
(mod-script-pipe, which Debian's package ships) and through it imports the
riff, applies the plug-in at each setting and exports the result, which must
equal the renderer's output for the same knobs: the largest difference below
1e-4. The settings reach Audacity as user presets, since it ignores the
parameters a script gives an LV2 effect. Before that, the riff exported
untouched must come back exactly as it went in, so that a difference is the
plug-in's and not the round trip's. --set gives one setting of its own in
place of the usual four.

With --screenshot, the plug-in's dialog is opened in that second start as a
user opens it (a shortcut, pressed on the main window) and saved as a PNG.

Needs, besides audacity: xvfb (Xvfb), python3-xlib, and liblilv-0-0 (which
audacity depends on). The picture is taken through the X connection, so no
screenshot tool is needed.
"""

import argparse
import array
import base64
import ctypes
import errno
import fcntl
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, XK, display, error, protocol
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from audio_files import RATE, difference, read_float_wav  # noqa: E402
from jack_rig import LEAD_IN, write_dry_riff  # noqa: E402
from waiting import give_up_after, wait_for  # noqa: E402

LARGEST = 1e-4
# How far Audacity's export may be shifted against the renderer's output: Audacity
# trims a latency the plug-in reports, and the renderer may not.
MOST_DELAY = 4096

# Knobs by parameter ID, in their own units, as the jalv test plays them.
SETTINGS = [
    ("the defaults", {}),
    ("Fuzz 8", {"Fuzz": "8"}),
    ("Fuzz 4 with Glassy Cleans", {"Fuzz": "4", "GlassyCleans": "1"}),
    ("Tone 7, Bass 5 and Bias 8", {"Tone": "7", "Bass": "5", "Bias": "8"}),
]

# A shortcut no menu item of Audacity's has, given to the plug-in's menu item
# so that its dialog opens as a user opens it: scripted effects never show one.
SHORTCUT = ("Ctrl+Shift+G", ["Control_L", "Shift_L"], "g")

PIPE = "/tmp/audacity_script_pipe.%s.%d"


class Failed(Exception):
    """Ends the test with a failure, once everything started is stopped."""


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lv2-folder", required=True, help="a folder holding the bundle")
    parser.add_argument("--uri", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--riff")
    parser.add_argument("--renderer")
    parser.add_argument("--bundle", help="the VST3 bundle the renderer hosts (default: its own choice)")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                        help="one setting of these knobs in place of the usual ones")
    parser.add_argument("--screenshot", help="a PNG of the plug-in's dialog in Audacity")
    parser.add_argument("--seconds", type=int, help="give up after this long, ending Audacity")
    args = parser.parse_args()
    if bool(args.riff) != bool(args.renderer):
        parser.error("--riff and --renderer go together")
    if not os.path.isdir(args.lv2_folder):
        parser.error("no folder " + args.lv2_folder)
    if args.set and not args.riff:
        parser.error("--set goes with --riff")
    if any("=" not in knob for knob in args.set):
        parser.error("--set takes NAME=VALUE")
    args.lv2_folder = os.path.abspath(args.lv2_folder)
    args.work = os.path.abspath(args.work)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    return args


# --- Audacity's configuration ---------------------------------------------

def config_name(name):
    """A key or group as wxFileConfig writes it: a backslash before anything
    but letters, digits and the few signs it leaves alone."""
    return "".join(c if c.isalnum() or c in "@_/-!.*%()" or ord(c) > 127 else "\\" + c for c in name)


def script_module():
    """Debian's mod-script-pipe beside the audacity found on PATH, or None."""
    found = shutil.which("audacity")
    if not found:
        return None
    path = os.path.join(os.path.dirname(os.path.realpath(found)), "..", "lib", "audacity", "modules",
                        "mod-script-pipe.so")
    return os.path.normpath(path) if os.path.exists(path) else None


def audacity_version():
    """Debian's version of audacity, as (major, minor, micro)."""
    run = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "audacity"], capture_output=True, text=True)
    match = re.match(r"(?:\d+:)?(\d+)\.(\d+)\.(\d+)", run.stdout)
    if run.returncode != 0 or not match:
        sys.exit("audacity is not installed from Debian's package: %s" % run.stderr.strip())
    return match.groups()


def write_config(folder, temp, scripting, shortcut_for=None):
    """audacity.cfg as Audacity would have it once a user had dealt with what
    it asks at the first start.

    Without [Version] Audacity takes the file for an older version's and drops
    the [GUI] group, and with it the setting that keeps the welcome window
    ("How to get help") away. TempDir keeps its projects' autosave files out
    of /var/tmp/audacity-<user>. Audacity loads a module only when the file's
    entry names the same path and modification time it finds, and an
    entry of 1 (0 is off, 4 is new, which it leaves unloaded). Export2 writes
    32-bit float WAV (SF_FORMAT_WAV | SF_FORMAT_FLOAT) rather than 16-bit, and
    an empty project closes without asking to be saved."""
    major, minor, micro = audacity_version()
    lines = ["PrefsVersion=1.1.1r1",
             "[GUI]", "ShowSplashScreen=0", "EmptyCanBeDirty=0",
             "[Version]", "Major=" + major, "Minor=" + minor, "Micro=" + micro,
             "[Directories]", "TempDir=" + temp,
             "[SamplingRate]", "DefaultProjectSampleRate=%d" % RATE,
             "[FileFormats]", "ExportFormat_SF1=%d" % (0x10000 | 0x0006),
             "[FileFormats/ExportFormat_SF1_Type]", "WAV_10000=6"]
    module = script_module()
    if module:
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(os.stat(module).st_mtime))
        lines += ["[Module]", "mod-script-pipe=%d" % (1 if scripting else 0),
                  "[ModulePath]", "mod-script-pipe=" + module,
                  "[ModuleDateTime]", "mod-script-pipe=" + stamp]
    if shortcut_for:
        # Audacity names an effect's menu item by its plug-in ID; a "/" in it
        # would read as a subgroup, which is why URIs like ours (urn:) suit this.
        lines += ["[NewKeys]", config_name(shortcut_for) + "=" + SHORTCUT[0]]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "audacity.cfg"), "w") as f:
        f.write("\n".join(lines) + "\n")


def read_registry(path):
    """pluginregistry.cfg's plug-in entries: (ID, lines) for each, where the ID
    is the plug-in ID Audacity keeps the entry under (base64 in the group's
    name) and lines are the entry's own lines."""
    entries, current = [], None
    for line in open(path, encoding="utf-8", errors="replace").read().splitlines():
        if line.startswith("["):
            current = None
            group = line.strip("[]").replace("\\", "")
            if group.startswith("pluginregistry/") and "/base64:" in group:
                encoded = group.rsplit("base64:", 1)[1]
                try:
                    plugin_id = base64.b64decode(encoded + "=" * (-len(encoded) % 4)).decode(errors="replace")
                except ValueError:
                    plugin_id = encoded
                current = (plugin_id, [])
                entries.append(current)
        elif current is not None:
            current[1].append(line)
    return entries


def field(lines, key):
    for line in lines:
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    return None


def same_uri_elsewhere(uri, own_folder):
    """Bundles in the standard LV2 folders, which Audacity searches after ours,
    whose manifest names the same URI."""
    found = []
    for folder in ("/usr/local/lib/lv2", "/usr/lib/lv2", "/usr/local/lib64/lv2", "/usr/lib64/lv2"):
        if not os.path.isdir(folder) or os.path.realpath(folder) == os.path.realpath(own_folder):
            continue
        for bundle in os.listdir(folder):
            manifest = os.path.join(folder, bundle, "manifest.ttl")
            try:
                if "<%s>" % uri in open(manifest, errors="replace").read():
                    found.append(os.path.join(folder, bundle))
            except OSError:
                pass
    return found


# --- The plug-in's ports, as lilv reads them --------------------------------

def control_inputs(lv2_folder, uri):
    """The plug-in's input control ports, through lilv as Audacity reads them:
    a list of dicts with name, symbol, default, minimum and maximum."""
    lilv = ctypes.CDLL("liblilv-0.so.0")
    p = ctypes.c_void_p
    for name, result, parameters in (
            ("lilv_world_new", p, []), ("lilv_world_free", None, [p]),
            ("lilv_new_uri", p, [p, ctypes.c_char_p]), ("lilv_new_file_uri", p, [p, ctypes.c_char_p, ctypes.c_char_p]),
            ("lilv_node_free", None, [p]), ("lilv_world_load_bundle", None, [p, p]),
            ("lilv_world_get_all_plugins", p, [p]), ("lilv_plugins_get_by_uri", p, [p, p]),
            ("lilv_plugin_get_num_ports", ctypes.c_uint32, [p]),
            ("lilv_plugin_get_port_by_index", p, [p, ctypes.c_uint32]),
            ("lilv_port_is_a", ctypes.c_bool, [p, p, p]),
            ("lilv_port_get_symbol", p, [p, p]), ("lilv_port_get_name", p, [p, p]),
            ("lilv_port_get_range", None, [p, p, ctypes.POINTER(p), ctypes.POINTER(p), ctypes.POINTER(p)]),
            ("lilv_node_as_string", ctypes.c_char_p, [p]), ("lilv_node_as_float", ctypes.c_float, [p])):
        getattr(lilv, name).restype = result
        getattr(lilv, name).argtypes = parameters

    world = lilv.lilv_world_new()
    try:
        for bundle in sorted(os.listdir(lv2_folder)):
            if os.path.isfile(os.path.join(lv2_folder, bundle, "manifest.ttl")):
                node = lilv.lilv_new_file_uri(world, None, os.path.join(lv2_folder, bundle, "").encode())
                lilv.lilv_world_load_bundle(world, node)
                lilv.lilv_node_free(node)
        uri_node = lilv.lilv_new_uri(world, uri.encode())
        plugin = lilv.lilv_plugins_get_by_uri(lilv.lilv_world_get_all_plugins(world), uri_node)
        lilv.lilv_node_free(uri_node)
        if not plugin:
            raise RuntimeError("lilv finds no plug-in %s in %s" % (uri, lv2_folder))
        classes = [lilv.lilv_new_uri(world, b"http://lv2plug.in/ns/lv2core#" + name)
                   for name in (b"ControlPort", b"InputPort")]
        ports = []
        for index in range(lilv.lilv_plugin_get_num_ports(plugin)):
            port = lilv.lilv_plugin_get_port_by_index(plugin, index)
            if not all(lilv.lilv_port_is_a(plugin, port, c) for c in classes):
                continue
            name_node = lilv.lilv_port_get_name(plugin, port)
            limits = [p() for _ in range(3)]
            lilv.lilv_port_get_range(plugin, port, *[ctypes.byref(limit) for limit in limits])
            values = [lilv.lilv_node_as_float(limit) if limit else None for limit in limits]
            ports.append({"name": lilv.lilv_node_as_string(name_node).decode(),
                          "symbol": lilv.lilv_node_as_string(lilv.lilv_port_get_symbol(plugin, port)).decode(),
                          "default": values[0], "minimum": values[1], "maximum": values[2]})
            lilv.lilv_node_free(name_node)
            for limit in limits:
                if limit:
                    lilv.lilv_node_free(limit)
        for c in classes:
            lilv.lilv_node_free(c)
        return ports
    finally:
        lilv.lilv_world_free(world)


def squashed(name):
    return re.sub(r"[^0-9a-z]", "", name.lower())


def preset_parameters(ports, knobs):
    """A preset's parameters as Audacity keeps them: every input control port
    by its name (spaces made underscores, as Audacity writes Link_Sliders="0"),
    at the knob's value where a knob names the port by its name or symbol and
    at its default elsewhere. Audacity loads an LV2 preset only when every
    port is in it and each value is within its port's range."""
    values = {port["name"]: port["default"] for port in ports}
    for knob, value in knobs.items():
        matches = [port for port in ports if squashed(knob) in (squashed(port["name"]), squashed(port["symbol"]))]
        if len(matches) != 1:
            raise RuntimeError("no single control port for the knob %s among %s"
                               % (knob, ", ".join(port["name"] for port in ports)))
        values[matches[0]["name"]] = float(value)
    for port in ports:
        value = values[port["name"]]
        if value is None or not port["minimum"] <= value <= port["maximum"]:
            raise RuntimeError("%s=%s is outside its port's range %s to %s"
                               % (port["name"], value, port["minimum"], port["maximum"]))
        if re.search(r"[\"=]", port["name"]):
            raise RuntimeError("Audacity cannot read back a parameter named %r" % port["name"])
    # repr: the shortest text that reads back as the same double, so that a
    # value at a port's bound, a float, is not taken as outside it.
    return " ".join('%s="%r"' % (name.strip().replace(" ", "_"), value) for name, value in values.items())


def write_presets(config, lines, presets):
    """User presets for the plug-in, added to pluginsettings.cfg: (name,
    parameters) each. Audacity keeps an effect's settings under
    Effect_<family>_<vendor>_<symbol>, from its registry entry, in base64;
    but some plug-ins' settings (guitarix's Fuzz Face's, whose ID has "_"
    in it, escaped) Audacity 3.2.4 keeps at the top of the file instead, as it
    does when it finds no registry entry for an ID: so the presets go in
    both places."""
    key = "Effect_%s_%s_%s" % (field(lines, "EffectFamily"), field(lines, "Vendor"), field(lines, "Symbol"))
    group = "pluginsettings/base64:" + base64.b64encode(key.encode()).decode() + "/private/"
    with open(os.path.join(config, "pluginsettings.cfg"), "a") as f:
        for name, parameters in presets:
            for where in (group, ""):
                f.write("[%sUserPresets/%s]\nParameters=%s\n" % (config_name(where), name, parameters))


# --- The X display and its windows ----------------------------------------

class Display:
    """Xvfb, and a connection to it."""

    def __init__(self, work):
        self.xvfb = None
        # A display of its own, away from :0, where the framework looks when
        # DISPLAY is unset, and from the numbers the JACK tests' rig takes;
        # the next number when another server takes this one first.
        self.connection = None
        for number in range(300, 400):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            self.xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-nolisten", "tcp", "-noreset",
                                          "-screen", "0", "1280x1024x24"],
                                         stdout=open(os.path.join(work, "xvfb.log"), "ab"), stderr=subprocess.STDOUT)
            try:
                wait_for("the X server", lambda: self.xvfb.poll() is not None
                         or os.path.exists("/tmp/.X11-unix/X%d" % number), 20)
            except RuntimeError:
                self.close()
                raise
            if self.xvfb.poll() is None:
                self.name = ":%d" % number
                self.connection = display.Display(self.name)
                return
        raise RuntimeError("no display number free for Xvfb (see xvfb.log)")

    def windows(self):
        """The top-level windows shown: (window, title, geometry)."""
        shown = []
        for window in self.connection.screen().root.query_tree().children:
            try:
                if window.get_attributes().map_state == X.IsViewable:
                    title = window.get_full_property(self.connection.intern_atom("_NET_WM_NAME"),
                                                     self.connection.intern_atom("UTF8_STRING"))
                    title = title.value.decode(errors="replace") if title else (window.get_wm_name() or "")
                    shown.append((window, title, window.get_geometry()))
            except error.XError:
                pass  # gone since the list was made
        return shown

    def titles(self):
        return ", ".join('"%s"' % title for _, title, _ in self.windows()) or "none"

    def ask_to_close(self, window):
        """WM_DELETE_WINDOW, as a window manager sends it when its close box is
        clicked; a dialog takes it as Cancel."""
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=self.connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [self.connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])))
        self.connection.sync()

    def press(self, window, modifiers, key):
        """A key pressed with modifiers held, with the window focused: there is
        no window manager to give it the focus."""
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        geometry = window.get_geometry()
        xtest.fake_input(self.connection, X.MotionNotify, x=geometry.x + geometry.width // 2,
                         y=geometry.y + geometry.height // 2)
        self.connection.sync()
        time.sleep(0.5)
        codes = [self.connection.keysym_to_keycode(XK.string_to_keysym(name)) for name in modifiers + [key]]
        for code in codes:
            xtest.fake_input(self.connection, X.KeyPress, code)
            self.connection.sync()
            time.sleep(0.05)
        for code in reversed(codes):
            xtest.fake_input(self.connection, X.KeyRelease, code)
            self.connection.sync()
            time.sleep(0.05)

    def save_png(self, geometry, path, trim=False):
        """The screen's pixels under a rectangle, as an RGB PNG; with trim,
        less the rows at the bottom that are all the colour of the last."""
        image = self.connection.screen().root.get_image(geometry.x, geometry.y, geometry.width, geometry.height,
                                                       X.ZPixmap, 0xFFFFFFFF)
        data, stride = image.data, geometry.width * 4
        height = geometry.height
        if trim:
            blank = data[(height - 1) * stride:height * stride]
            while height > 1 and data[(height - 2) * stride:(height - 1) * stride] == blank:
                height -= 1
            height = min(geometry.height, height + 8)
        rows = bytearray()
        for y in range(height):
            row = data[y * stride:(y + 1) * stride]
            rgb = bytearray(geometry.width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
            rows += b"\0" + rgb

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n"
                    + chunk(b"IHDR", struct.pack(">IIBBBBB", geometry.width, height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
        return geometry.width, height

    def close(self):
        if self.connection:
            self.connection.close()
        if self.xvfb is None:
            return
        self.xvfb.terminate()
        try:
            self.xvfb.wait(10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()


# --- Audacity ---------------------------------------------------------------

class Audacity:
    """One run of Audacity on the display, in its own process group so that
    whatever it starts (it checks new plug-ins in a process of its own) is
    ended with it."""

    def __init__(self, work, screen, lv2_folder, name):
        self.work, self.screen, self.name = work, screen, name
        self.home = os.path.join(work, "home")
        self.config = os.path.join(self.home, ".config", "audacity")
        self.env = dict(os.environ, HOME=self.home, DISPLAY=screen.name, LV2_PATH=lv2_folder,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                        # Where wxWidgets writes a crash report, rather than /tmp.
                        TMPDIR=os.path.join(work, "tmp"),
                        JACK_NO_START_SERVER="1")
        # Audacity puts its own folders after ours on LV2_PATH, and last a
        # relative "lv2", which lilv looks up from the current folder; a
        # folder of that name there crashes lilv 0.24.14 in lilv_world_load_all.
        # So Audacity runs in an empty folder of its own.
        self.cwd = os.path.join(work, "cwd")
        for folder in (self.env["XDG_RUNTIME_DIR"], self.env["TMPDIR"], self.cwd):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)
        self.process = self.main = None
        self.crashes = set()

    def start(self):
        self.started = time.time()
        self.process = subprocess.Popen(["audacity"], cwd=self.cwd, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=open(os.path.join(self.work, self.name + ".log"), "wb"),
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def main_window(self, seconds):
        """Audacity's project window once shown, titled "Audacity" until a file
        names the project: Audacity shows it after it has checked the new
        plug-ins and written their registry."""
        def shown():
            if self.process.poll() is not None:
                raise RuntimeError("Audacity ended with status %d before it showed its window (see %s.log)"
                                   % (self.process.returncode, self.name))
            windows = self.screen.windows()
            for window, title, _ in windows:
                # wxWidgets' report of a crash, waiting for someone to send it:
                # Audacity's own, which ends it once dismissed, or that of the
                # process it checks a plug-in in, which it goes on without.
                if title.startswith("Debug report") and window.id not in self.crashes:
                    print("a crash report came up (%s); dismissed" % title)
                    self.crashes.add(window.id)
                    self.screen.ask_to_close(window)
            return next((window for window, title, _ in windows if title == "Audacity"), None)
        try:
            self.main = wait_for("Audacity's window", shown, seconds)
            return self.main
        except RuntimeError as e:
            raise RuntimeError("%s; windows shown: %s" % (e, self.screen.titles()))

    def save_dialogs(self):
        """Pictures of the windows shown besides the main one, in the work
        folder: a dialog that holds Audacity up says why only in pixels."""
        saved = []
        for window, title, geometry in self.screen.windows():
            if self.main is None or window.id != self.main.id:
                path = os.path.join(self.work, "dialog-%d.png" % len(saved))
                try:
                    self.screen.save_png(geometry, path)
                    saved.append(os.path.basename(path))
                except error.XError:
                    pass
        return "; pictures of them: " + ", ".join(saved) if saved else ""

    def settle(self, quiet=2, seconds=20):
        """Waits until the windows shown have stayed the same for a while:
        Audacity shows its dialogs (the list of plug-ins that failed its check
        among them) just after its main window, and a main window asked to
        close before they are up leaves Audacity running."""
        deadline = time.time() + seconds
        shown, since = None, time.time()
        while time.time() < deadline:
            now = sorted(window.id for window, _, _ in self.screen.windows())
            if now != shown:
                shown, since = now, time.time()
            elif time.time() - since >= quiet:
                break
            time.sleep(0.2)
        return self.screen.titles()

    def stop(self, seconds=30):
        """Asks every window shown to close, dialogs first, as a user would,
        and waits for Audacity to end; ends its process group when it does not.
        Returns how it ended."""
        if self.process is None:
            return "not started"
        deadline = time.time() + seconds
        while self.process.poll() is None and time.time() < deadline:
            # The main window last: it takes no notice while a dialog is up.
            windows = self.screen.windows()
            for window, _, _ in sorted(windows, key=lambda w: self.main is not None and w[0].id == self.main.id):
                try:
                    self.screen.ask_to_close(window)
                except error.XError:
                    pass
            try:
                self.process.wait(3)
            except subprocess.TimeoutExpired:
                pass
        if self.process.poll() is not None:
            how = "closed its windows and ended with status %d" % self.process.returncode
        else:
            how = "did not end when its windows were closed, so was stopped"
        # Its plug-in check processes, if any are left, go with it.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.process.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.process.wait(10)
                time.sleep(0.5)
            except subprocess.TimeoutExpired:
                pass
        return how


class ScriptPipe:
    """Audacity's scripting pipes (mod-script-pipe), which serve one client:
    the connection is held from the first command to the last."""

    def __init__(self, audacity, seconds):
        self.audacity = audacity
        deadline = time.time() + seconds
        self.to = None
        while self.to is None:
            # The module makes the pipes afresh and waits for a writer to its
            # "to" end; a writer's open without blocking succeeds only then.
            try:
                self.to = os.open(PIPE % ("to", os.getuid()), os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno not in (errno.ENOENT, errno.ENXIO):
                    raise
                if audacity.process.poll() is not None or time.time() > deadline:
                    raise RuntimeError("Audacity's script pipe never opened (is mod-script-pipe loaded? see %s.log)"
                                       % audacity.name)
                time.sleep(0.2)
        fcntl.fcntl(self.to, fcntl.F_SETFL, fcntl.fcntl(self.to, fcntl.F_GETFL) & ~os.O_NONBLOCK)
        self.reply = os.open(PIPE % ("from", os.getuid()), os.O_RDONLY | os.O_NONBLOCK)

    def __call__(self, command, seconds=60):
        """Runs a command; returns its output, or raises with it if Audacity
        says the command failed."""
        os.write(self.to, (command + "\n").encode())
        received, deadline = b"", time.time() + seconds
        while not re.search(rb"^BatchCommand finished: .*\n\n", received, re.M):
            if time.time() > deadline or self.audacity.process.poll() is not None:
                raise RuntimeError("no answer from Audacity to %s within %d s: %r (windows shown: %s%s)"
                                   % (command, seconds, received.decode(errors="replace"),
                                      self.audacity.screen.titles(), self.audacity.save_dialogs()))
            ready, _, _ = select.select([self.reply], [], [], 0.5)
            if ready:
                data = os.read(self.reply, 65536)
                if not data:
                    time.sleep(0.1)  # the module has yet to open its end
                received += data
        text = received.decode(errors="replace")
        body, status = text.rsplit("BatchCommand finished:", 1)
        if not status.strip().startswith("OK"):
            raise RuntimeError("Audacity could not run %s: %s" % (command, text.strip()))
        return body.strip()

    def close(self):
        for fd in (self.to, self.reply):
            os.close(fd)


def other_audacity():
    """Another Audacity of this user: its script pipe has the same name."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            mine = os.stat("/proc/" + pid).st_uid == os.getuid()
            if mine and open("/proc/%s/comm" % pid).read().strip() == "audacity":
                return pid
        except OSError:
            continue
    return None


def quoted(path):
    return '"%s"' % path


def audacity_render(pipe, effect, dry, output):
    """The dry riff as Audacity exports it after applying the effect command
    (none: as imported): channel 0."""
    pipe("SelectAll:")
    pipe("RemoveTracks:")
    pipe("Import2: Filename=" + quoted(dry))
    pipe("SelectAll:")
    if effect:
        pipe(effect)
    pipe("Export2: Filename=%s NumChannels=1" % quoted(output))
    return read_float_wav(output)[0]


def renderer_output(args, knobs, dry, output):
    command = [args.renderer] + (["--plugin", args.bundle] if args.bundle else [])
    for knob, value in knobs.items():
        command += ["--set", "%s=%s" % (knob, value)]
    run = subprocess.run(command + [dry, output], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise RuntimeError("the renderer failed (exit %d): %s" % (run.returncode, run.stderr.strip()))
    return read_float_wav(output)[0]


def aligned_difference(ours, theirs):
    """The delay of Audacity's output against the renderer's (in samples,
    positive when Audacity's is later) with the least difference over the riff,
    and that difference: RMS in dB and the largest."""
    def pair(delay):
        return (ours[delay:], theirs) if delay >= 0 else (ours, theirs[-delay:])

    def over(delay):
        a, b = pair(delay)
        return (delay,) + difference(a, b, LEAD_IN, min(len(a), len(b)))

    result = over(0)
    if result[2] < LARGEST:
        return result

    def error_at(delay):
        a, b = pair(delay)
        return sum(abs(a[i] - b[i]) for i in range(LEAD_IN, min(len(a), len(b)), 97))

    return over(min(range(-MOST_DELAY, MOST_DELAY + 1), key=error_at))


def write_silence(work):
    """A second of silence, for a selection to open the dialog on: Audacity
    applies effects to a selection only."""
    path = os.path.join(work, "silence.wav")
    data = array.array("f", [0.0]) * RATE
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data) * 4) + b"WAVEfmt "
                + struct.pack("<IHHIIHH", 16, 3, 1, RATE, RATE * 4, 4, 32)
                + b"data" + struct.pack("<I", len(data) * 4) + data.tobytes())
    return path


# --- The test ---------------------------------------------------------------

def scan(args, screen, audacity):
    """The first start: Audacity checks the new plug-ins and writes their
    registry. Returns the plug-in's ID and its entry's lines, for a valid,
    enabled entry."""
    # Scripting stays off here: the process Audacity checks new plug-ins in
    # (audacity --host) loads the module too and makes the pipes afresh,
    # which leaves the main process waiting on pipes no one can open any more.
    write_config(audacity.config, os.path.join(args.work, "audacity-temp"), scripting=False)
    audacity.start()
    try:
        audacity.main_window(180)
        print("Audacity checked its new plug-ins and showed its window in %.1f s" % (time.time() - audacity.started))
    except RuntimeError as e:
        raise Failed(str(e))
    shown = audacity.settle()
    # The registry is on disk by now, whatever Audacity shows.
    print("Audacity, showing %s, %s" % (shown, audacity.stop()))

    registry = os.path.join(audacity.config, "pluginregistry.cfg")
    entries = read_registry(registry) if os.path.exists(registry) else []
    lv2 = [(plugin_id, lines) for plugin_id, lines in entries if "LV2" in (field(lines, "ProviderID") or "")]
    found = [(plugin_id, lines) for plugin_id, lines in lv2 if field(lines, "Path") == args.uri]
    if not found:
        raise Failed("Audacity's registry has no LV2 entry for %s (it lists %d LV2 plug-ins)" % (args.uri, len(lv2)))
    plugin_id, lines = found[0]
    print("Audacity's registry (%s), entry %s:" % (os.path.relpath(registry, args.work), plugin_id))
    for line in lines:
        print("  " + line)
    faults = ["%s=%s" % (key, field(lines, key)) for key in ("Valid", "Enabled") if field(lines, key) != "1"]
    if faults:
        raise Failed("Audacity keeps %s as %s: the plug-in failed Audacity's check, which leaves it out of the "
                     "Effect menu (windows shown: %s)" % (args.uri, ", ".join(faults), shown))
    return plugin_id, lines


def scripted(args, screen, audacity, plugin_id, lines):
    """The second start, scripted: the riff through the effect compared with
    the renderer, and the dialog's picture. Returns the failures."""
    settings = []
    if args.riff:
        # Audacity 3.2.4 applies a scripted LV2 effect with its current
        # settings, whatever parameters the command gives (and without a word
        # about them), but loads a user preset named with Use_Preset: so each
        # setting goes in as a preset before Audacity starts.
        write_dry_riff(args.riff, args.work)
        chosen = [("--set " + " ".join(args.set), dict(s.split("=", 1) for s in args.set))] if args.set else SETTINGS
        try:
            ports = control_inputs(args.lv2_folder, args.uri)
            print("its parameters: " + ", ".join("%s (%g to %g, default %g)" % (
                port["name"], port["minimum"], port["maximum"], port["default"]) for port in ports))
            settings = [(setting, knobs, "setting%d" % number, preset_parameters(ports, knobs))
                        for number, (setting, knobs) in enumerate(chosen)]
        except RuntimeError as e:
            return [str(e)]
        write_presets(audacity.config, lines, [(preset, parameters) for _, _, preset, parameters in settings])

    # Left over from the first start if it had to be stopped: Audacity would
    # offer to recover it, in a dialog that holds everything else up.
    temp = os.path.join(args.work, "audacity-temp")
    shutil.rmtree(temp, ignore_errors=True)
    write_config(audacity.config, temp, scripting=True, shortcut_for=plugin_id if args.screenshot else None)
    # The pipes' names are fixed, one pair for each user, and each Audacity
    # that loads the module makes them afresh: so one Audacity of a user at a
    # time. The lock keeps two runs of this test from overlapping.
    with open("/tmp/audacity_script_pipe.lock.%d" % os.getuid(), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        other = other_audacity()
        if other:
            return ["another Audacity of this user is running (process %s), whose script pipe would be ours" % other]
        failures = []
        audacity.start()
        pipe = None
        try:
            audacity.main_window(120)
            pipe = ScriptPipe(audacity, 60)
            commands = json.loads(pipe("GetInfo: Type=Commands Format=JSON"))
            command = next((c["id"] for c in commands if c["name"] == field(lines, "Name")), None)
            if command is None:
                raise RuntimeError("Audacity has no scripting command for %s" % field(lines, "Name"))
            print("Audacity's scripting command for the plug-in: " + command)
            # The picture first: Audacity's dialog shows the last settings
            # applied, and before any it shows the plug-in's defaults.
            if args.screenshot:
                pipe("Import2: Filename=" + quoted(write_silence(args.work)))
                pipe("SelectAll:")
                failures += screenshot(screen, audacity, args.screenshot)
            if settings:
                failures += compare_with_renderer(args, pipe, command, settings)
        except RuntimeError as e:
            failures.append(str(e))
        finally:
            if pipe:
                try:
                    # Nothing left to save, so that Audacity closes when asked.
                    pipe("SelectAll:", 10)
                    pipe("RemoveTracks:", 10)
                except RuntimeError:
                    pass
                pipe.close()
            print("scripted Audacity " + audacity.stop())
            # The module removes its pipes when it ends in good order.
            if not other_audacity():
                for end in ("to", "from"):
                    if os.path.exists(PIPE % (end, os.getuid())):
                        os.unlink(PIPE % (end, os.getuid()))
    return failures


def compare_with_renderer(args, pipe, command, settings):
    """The riff through the effect in Audacity at each setting, against the
    renderer's output for the same knobs. Returns the failures."""
    failures = []
    dry = os.path.join(args.work, "dry.wav")
    untouched = audacity_render(pipe, None, dry, os.path.join(args.work, "audacity-untouched.wav"))
    riff = read_float_wav(dry)[0]
    if untouched != riff:
        failures.append("Audacity's import and export alone change the riff (%d samples in, %d out)"
                        % (len(riff), len(untouched)))

    for number, (setting, knobs, preset, _) in enumerate(settings):
        ours = audacity_render(pipe, '%s: Use_Preset="User Preset:%s"' % (command, preset), dry,
                               os.path.join(args.work, "audacity-%d.wav" % number))
        theirs = renderer_output(args, knobs, dry, os.path.join(args.work, "render-%d.wav" % number))
        delay, rms, largest = aligned_difference(ours, theirs)
        print("%s in Audacity: delay %d samples, difference %.1f dB RMS (largest %.3g)"
              % (setting, delay, rms, largest))
        if largest >= LARGEST or len(ours) != len(theirs):
            failures.append("%s: Audacity's export is not the renderer's output (%d and %d samples)"
                            % (setting, len(ours), len(theirs)))
    return failures


def screenshot(screen, audacity, path):
    """The plug-in's dialog, opened by its shortcut on the main window, saved
    as a PNG and cancelled. Returns the failures."""
    main = audacity.main
    before = {window.id for window, _, _ in screen.windows()}
    screen.press(main, SHORTCUT[1], SHORTCUT[2])
    try:
        window, title, _ = wait_for("the plug-in's dialog", lambda: next(
            (w for w in screen.windows() if w[0].id not in before), None), 30)
    except RuntimeError:
        return ["the shortcut opened no dialog (windows shown: %s)" % screen.titles()]
    # Its own editor may take a moment to draw. Audacity's own controls sit
    # in a scrolled box that it makes no taller than its top rows: the dialog,
    # made as tall as the screen allows (there is no window manager to stop
    # it), shows them all, and the picture leaves out the empty rows below.
    time.sleep(2)
    top = 20
    window.configure(y=top, height=screen.connection.screen().height_in_pixels - 2 * top)
    screen.connection.sync()
    time.sleep(2)
    size = screen.save_png(window.get_geometry(), path, trim=True)
    print('screenshot of Audacity\'s "%s" dialog (%dx%d): %s' % ((title,) + size + (path,)))
    screen.ask_to_close(window)
    try:
        wait_for("the dialog to close", lambda: window.id not in {w.id for w, _, _ in screen.windows()}, 20)
    except RuntimeError as e:
        return [str(e)]
    return []


def stray_processes(home):
    """Any process still running with the test's home."""
    strays = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            environment = open("/proc/%s/environ" % pid, "rb").read().decode(errors="replace")
            command = open("/proc/%s/cmdline" % pid, "rb").read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if "HOME=" + home + "\0" in environment:
            strays.append("%s %s" % (pid, command.strip()))
    return strays


def main():
    # Each line as it comes, so that a run stopped by the test's timeout still
    # shows how far it got.
    sys.stdout.reconfigure(line_buffering=True)
    args = arguments()
    if args.seconds:
        give_up_after(args.seconds)
    others = same_uri_elsewhere(args.uri, args.lv2_folder)
    if others:
        print("note: %s is also in %s; lilv keeps the bundle it finds first, ours, which LV2_PATH lists first"
              % (args.uri, ", ".join(others)))
    failures = []
    screen = Display(args.work)
    audacity = Audacity(args.work, screen, args.lv2_folder, "audacity-scan")
    try:
        plugin_id, lines = scan(args, screen, audacity)
        if args.riff or args.screenshot:
            if script_module() is None:
                print("SKIPPED: this Audacity has no mod-script-pipe module, so the riff and the dialog "
                      "cannot be scripted")
            else:
                failures += scripted(args, screen, Audacity(args.work, screen, args.lv2_folder, "audacity-scripted"),
                                     plugin_id, lines)
    except Failed as e:
        failures.append(str(e))
    finally:
        audacity.stop(5)
        screen.close()
        try:
            wait_for("every process to end", lambda: not stray_processes(audacity.home), 10)
        except RuntimeError:
            failures.append("processes left behind: " + "; ".join(stray_processes(audacity.home)))

    if failures:
        sys.exit("failed:\n  " + "\n  ".join(failures))
    print("Audacity accepts %s: Valid=1, Enabled=1%s" % (
        args.uri, "; its export equals the renderer's output at every setting" if args.riff else ""))


if __name__ == "__main__":
    main()
