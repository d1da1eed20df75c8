#!/usr/bin/env python3
"""A batch spread over two machines with GNU parallel, as the README tells a
user to: two OpenSSH servers of this test's own, on loopback addresses and
high ports, each a "machine" with a home folder of its own, logged into with a
key pair made for the run and checked against host keys made for it. Their
sshd keeps its default MaxStartups, which drops logins that come too many at
once, as every real machine's does.

Both of the README's recipes run two ways: with parallel's own job count (one
a core, so on a machine with many cores more logins at once than sshd
admits), and with 16 jobs a machine whatever the cores. A job's exit status
does not prove its output came back, so each recipe ends as the README's do,
with the renderer's --only-missing finishing whatever was lost; every output
must then equal, byte for byte, the same batch rendered here.
- Take by take: every take goes to one machine or the other with its
  recording, the renderer and the plug-in copied there by parallel. Midway,
  one machine is killed (its server and everything it runs) while a render
  of its waits there.
- On a folder both share: a manifest in three parts, one machine killed
  while a part of its waits there.

Nothing is left behind: the servers end and the run's folder is removed.
Prints the time each way took and how many renders the last step finished.
"""

import argparse
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import wave
from pathlib import Path

MACHINES = {"m1": "127.0.0.2", "m2": "127.0.0.3"}
SETTINGS = ["--set", "Fuzz=7", "--set", "Glassy Cleans=on", "--set", "Gate=2"]


def free_port(address):
    with socket.socket() as s:
        s.bind((address, 0))
        return s.getsockname()[1]


def wait_for_port(address, port, server, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if server.poll() is not None:
            sys.exit(f"parallel_over_ssh: the server on {address}:{port} ended with {server.returncode}")
        try:
            socket.create_connection((address, port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    sys.exit(f"parallel_over_ssh: nothing listens on {address}:{port}")


def write_takes(folder, count):
    """Short guitar-like takes of different lengths, pitches and channel counts."""
    folder.mkdir(parents=True)
    rng = random.Random(38)
    takes = []
    for i in range(count):
        channels = 1 + i % 2
        rate = (44100, 48000)[i % 3 == 0]
        frames = int(rate * rng.uniform(0.15, 0.4))
        pitch = rng.uniform(80.0, 330.0)
        path = folder / f"take-{i:04d}.wav"
        with wave.open(str(path), "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(2)
            w.setframerate(rate)
            samples = bytearray()
            for n in range(frames):
                t = n / rate
                value = int(12000 * (2.718 ** (-3 * t)) * ((n * pitch / rate) % 1.0 - 0.5))
                samples += struct.pack("<h", value) * channels
            w.writeframes(bytes(samples))
        takes.append(path)
    return takes


def descendants(root):
    children = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                ppid = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry.name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


# The renderer as the machines run it: the real one beside it, but on a
# machine asked to hold a render, the first one to start waits there until
# the machine goes down, so that it is killed in the middle of a batch
# however fast the batch runs.
HOLDING_RENDERER = """#!/bin/sh
if [ -e "$HOME/hold" ] && mkdir "$HOME/held" 2>/dev/null; then
    printf '%s\\n' "$*" > "$HOME/held/arguments"
    exec sleep 3600
fi
exec "$(dirname "$0")/gravelhound-render.real" "$@"
"""


def same_files(expected_folder, actual_folder, names):
    problems = []
    for name in names:
        expected, actual = expected_folder / name, actual_folder / name
        if not actual.exists():
            problems.append(f"{actual} is missing")
        elif expected.read_bytes() != actual.read_bytes():
            problems.append(f"{actual} differs from {expected}")
    extra = sorted({p.name for p in actual_folder.iterdir()} - set(names))
    if extra:
        problems.append(f"{actual_folder} also holds {extra}")
    return problems


class Rig:
    """The two machines, and the ssh settings that reach them."""

    def __init__(self, work):
        self.work = work
        self.servers = {}
        self.ports = {}
        self.made_privsep = False
        self.sshd = shutil.which("sshd", path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
        if self.sshd is None:
            sys.exit("parallel_over_ssh: no sshd (Debian's openssh-server)")

        run = lambda *command: subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "gravelhound-test", "-f", str(work / "user-key"))
        run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "gravelhound-test-host", "-f", str(work / "host-key"))
        (work / "authorized_keys").write_text((work / "user-key.pub").read_text())

        # As root, sshd wants its privilege-separation folder, which the
        # package's service makes when it starts.
        if os.geteuid() == 0 and not Path("/run/sshd").exists():
            Path("/run/sshd").mkdir(mode=0o755)
            self.made_privsep = True

        host_key = (work / "host-key.pub").read_text().split()[:2]
        known, client = [], []
        for name, address in MACHINES.items():
            port = free_port(address)
            self.ports[name] = port
            home = work / name
            home.mkdir()
            # sshd starts every command in the account's home through its
            # shell; this machine's home is the folder of its own.
            (home / "login").write_text('#!/bin/sh\ncd "$HOME" || exit 1\nexec /bin/sh -c "$SSH_ORIGINAL_COMMAND"\n')
            (home / "login").chmod(0o755)
            (home / "sshd_config").write_text(
                f"Port {port}\nListenAddress {address}\nHostKey {work / 'host-key'}\nPidFile none\n"
                f"AuthorizedKeysFile {work / 'authorized_keys'}\nAuthenticationMethods publickey\n"
                "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                "PermitRootLogin prohibit-password\nAllowTcpForwarding no\nX11Forwarding no\n"
                f"SetEnv HOME={home}\nForceCommand {home / 'login'}\n")
            known.append(f"[{address}]:{port} {' '.join(host_key)}\n")
            client.append(f"Host {name}\n  HostName {address}\n  Port {port}\n")
        (work / "known_hosts").write_text("".join(known))
        client.append(f"Host *\n  IdentityFile {work / 'user-key'}\n  IdentitiesOnly yes\n"
                      f"  UserKnownHostsFile {work / 'known_hosts'}\n  StrictHostKeyChecking yes\n"
                      "  BatchMode yes\n  LogLevel ERROR\n  ConnectTimeout 30\n")
        (work / "ssh_config").write_text("".join(client))
        self.ssh = f"ssh -F {work / 'ssh_config'}"

        for name in MACHINES:
            self.start(name)

    def start(self, name):
        assert name not in self.servers
        log = open(self.work / f"{name}-sshd.log", "ab")
        self.servers[name] = subprocess.Popen(
            [self.sshd, "-D", "-e", "-f", str(self.work / name / "sshd_config")],
            stdout=log, stderr=log, start_new_session=True)
        wait_for_port(MACHINES[name], self.ports[name], self.servers[name])

    def fresh(self, name):
        """The machine up, and asked to hold nothing."""
        if name not in self.servers:
            self.start(name)
        (self.work / name / "hold").unlink(missing_ok=True)
        shutil.rmtree(self.work / name / "held", ignore_errors=True)

    def release_held(self, name):
        """Ends the render the machine holds, if it holds one."""
        for pid in descendants(self.servers[name].pid):
            try:
                if Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[:2] == [b"sleep", b"3600"]:
                    os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def kill(self, name):
        """The machine goes down: its server and everything under it at once."""
        server = self.servers.pop(name)
        for pid in descendants(server.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        server.wait()

    def close(self):
        for name in list(self.servers):
            self.kill(name)
        if self.made_privsep:
            shutil.rmtree("/run/sshd", ignore_errors=True)


def parallel(rig, logins, arguments, cwd):
    """GNU parallel over both machines, with its own settings kept in the run's folder."""
    environment = dict(os.environ, HOME=str(rig.work / "local-home"))
    (rig.work / "local-home").mkdir(exist_ok=True)
    return subprocess.Popen(["parallel", "--will-cite", "--ssh", rig.ssh, "-S", logins] + arguments,
                            cwd=cwd, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def timed(label, seconds, takes):
    print(f"{label}: {takes} takes in {seconds:.2f} s ({takes / seconds:.1f} takes a second)", flush=True)


def kill_midway(rig, run, outputs, hold_after):
    """Once `hold_after` outputs are in, both machines hold their next render
    (parallel may well give all of a few jobs to one of them); once one is
    held and at least one output is in, that machine goes down with it.
    Returns the machine and what its held render was given, or None if the
    batch ended first."""
    while run.poll() is None:
        done = len(list(outputs.glob("*.wav")))
        for name in MACHINES:
            home = rig.work / name
            if done >= hold_after:
                (home / "hold").touch()
            if done >= 1 and (home / "held" / "arguments").exists():
                held = (home / "held" / "arguments").read_text().strip()
                for other in MACHINES:
                    (rig.work / other / "hold").unlink(missing_ok=True)
                rig.kill(name)
                # The other may have come to hold one too: that render fails,
                # as a job on a machine that stays up can.
                for other in rig.servers:
                    rig.release_held(other)
                return name, held
        time.sleep(0.01)
    return None


def finish(command, work, total):
    """The recipes' last step, run here: renders what did not come back.
    Returns how many it rendered, and a failure if it failed."""
    finishing = subprocess.run(command + ["--only-missing"], cwd=work,
                               capture_output=True, text=True)
    summary = re.match(rf"rendered (\d+) of {total} files \((\d+) complete already\)", finishing.stdout)
    if finishing.returncode != 0 or summary is None:
        return 0, f"the finishing step ended with {finishing.returncode}:\n{finishing.stdout}{finishing.stderr}"
    if int(summary.group(1)) + int(summary.group(2)) != total:
        return 0, f"the finishing step did not count every file: {finishing.stdout}"
    # However many logins were dropped, the machines must have done some of it.
    if int(summary.group(1)) == total:
        return total, "nothing came back from the machines: the last step rendered it all"
    return int(summary.group(1)), None


def run_recipe(rig, recipe, logins, outputs, arguments, hold_after, held_take, finishing, expected, names):
    """One recipe through parallel with both machines up, one of them killed
    midway, then its last step: every output must be the expected one."""
    for name in MACHINES:
        rig.fresh(name)
    shutil.rmtree(outputs, ignore_errors=True)
    started = time.monotonic()
    run = parallel(rig, logins, arguments, cwd=rig.work)
    held = kill_midway(rig, run, outputs, hold_after)
    output, _ = run.communicate()
    finished, failure = finish(finishing, rig.work, len(names))
    timed(recipe, time.monotonic() - started, len(names))
    print(f"  parallel ended with {run.returncode}; "
          + (f"{held[0]} was killed holding {held_take(held[1])}" if held else "no machine was killed")
          + f"; the last step rendered {finished} takes", flush=True)

    failures = [failure] if failure else []
    if held is None:
        failures.append(f"the batch ended before a machine could be killed in it:\n{output}")
    failures += same_files(expected, outputs, names)
    return [f"{recipe}: {f}" for f in failures]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--renderer", required=True, type=Path)
    parser.add_argument("--bundle", required=True, type=Path)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--takes", type=int, default=40)
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    args = parser.parse_args()

    work = args.work.resolve() / "run"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []
    rig = None
    try:
        takes = write_takes(work / "takes", args.takes)
        names = [t.name for t in takes]
        # What each machine is given: the renderer and the plug-in, side by side.
        given = work / "gravelhound"
        given.mkdir()
        shutil.copy2(args.renderer, given / "gravelhound-render.real")
        (given / "gravelhound-render").write_text(HOLDING_RENDERER)
        (given / "gravelhound-render").chmod(0o755)
        shutil.copytree(args.bundle, given / "Gravelhound.vst3", symlinks=True)
        here = [str(args.renderer), "--plugin", str(args.bundle)]

        started = time.monotonic()
        subprocess.run(here + SETTINGS + [str(t) for t in takes] + ["-o", str(work / "local")],
                       check=True, stdout=subprocess.DEVNULL)
        timed("this machine, one batch", time.monotonic() - started, len(takes))

        rng = random.Random(3)
        rows = ["input,Fuzz,Tone,automate"]
        for n in names:
            rows.append(f"takes/{n},{rng.uniform(0, 11):.2f},{rng.uniform(0, 11):.1f},\"Bias=0:{rng.uniform(0, 10):.1f},0.2:5\"")
        (work / "jobs.csv").write_text("\n".join(rows) + "\n")
        started = time.monotonic()
        subprocess.run(here + ["--manifest", str(work / "jobs.csv"), "-o", str(work / "manifest-here")],
                       check=True, stdout=subprocess.DEVNULL)
        timed("this machine, the manifest", time.monotonic() - started, len(takes))

        rig = Rig(work)
        ways = [("parallel's own job count", "m1,m2"), ("16 jobs a machine", "16/m1,16/m2")]
        for way, logins in ways:
            # Each take by itself: its recording goes out, its render comes
            # back, both are removed from the machine after.
            command = ("mkdir -p out && gravelhound/gravelhound-render --plugin gravelhound/Gravelhound.vst3 "
                       + " ".join(f"'{s}'" for s in SETTINGS) + " {} out/{/.}.wav")
            failures += run_recipe(
                rig, f"take by take, {way}", logins, work / "out",
                ["--sshdelay", "0.1", "--basefile", "gravelhound", "--retries", "2", "--transferfile", "{}",
                 "--return", "out/{/.}.wav", "--cleanup", command, ":::"] + [f"takes/{n}" for n in names],
                2, lambda held: held.split()[-2],
                [str(given / "gravelhound-render.real"), "--plugin", str(given / "Gravelhound.vst3")]
                + SETTINGS + [f"takes/{n}" for n in names] + ["-o", "out"],
                work / "local", names)

            # A manifest in three parts over both machines, on a folder they share.
            parts = work / "manifest-parts"
            failures += run_recipe(
                rig, f"the manifest in three parts, {way}", logins, parts,
                ["--sshdelay", "0.1", "--retries", "2", f"{given}/gravelhound-render --plugin {given}/Gravelhound.vst3 "
                 f"--manifest {work}/jobs.csv -o {parts} --shard {{}}/3", ":::", "1", "2", "3"],
                0, lambda held: "part " + held.split()[-1],
                here + ["--manifest", str(work / "jobs.csv"), "-o", str(parts)],
                work / "manifest-here", names)
    finally:
        if rig is not None:
            rig.close()
        if not failures and not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    if failures:
        print("\n".join(failures[:20]), file=sys.stderr)
        print(f"parallel_over_ssh: {len(failures)} problems; the run is kept in {work}", file=sys.stderr)
        return 1
    print(f"parallel_over_ssh: {len(names)} takes equal to this machine's, take by take and as manifest parts, "
          f"both ways")
    return 0


if __name__ == "__main__":
    sys.exit(main())
