#!/usr/bin/env python3
"""A batch spread over two machines with GNU parallel, as the README tells a
user to: two OpenSSH servers of this test's own, on loopback addresses and
high ports, each a "machine" with a home folder of its own, logged into with a
key pair made for the run and checked against host keys made for it.

- Every take goes to one machine or the other with its recording, the renderer
  and the plug-in copied there by parallel; the outputs that come back must
  equal, byte for byte, the same batch rendered here. Midway, one machine is
  killed (its server and everything it runs) while it renders a take: parallel
  must run that take again on the other (--retries) and it must still be equal.
- A manifest is rendered as three parts over both machines, on a folder they
  share, and must equal the manifest rendered here in one run.

Nothing is left behind: the servers end and the run's folder is removed.
Prints the time each way took.
"""

import argparse
import os
import random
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


def state_of(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return ""


def renderer_running_on(home):
    """A renderer process that runs from the machine's home, with its arguments."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            exe = os.readlink(entry / "exe")
            arguments = (entry / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if exe.startswith(str(home) + "/") and exe.endswith("gravelhound-render"):
            return int(entry.name), [a.decode() for a in arguments if a]
    return None, []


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
                      "  BatchMode yes\n  LogLevel ERROR\n  ConnectTimeout 5\n")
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


def parallel(rig, arguments, cwd):
    """GNU parallel over both machines, with its own settings kept in the run's folder."""
    environment = dict(os.environ, HOME=str(rig.work / "local-home"))
    (rig.work / "local-home").mkdir(exist_ok=True)
    return subprocess.Popen(["parallel", "--will-cite", "--ssh", rig.ssh, "-S", ",".join(MACHINES)] + arguments,
                            cwd=cwd, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def timed(label, seconds, takes):
    print(f"{label}: {takes} takes in {seconds:.2f} s ({takes / seconds:.1f} takes a second)", flush=True)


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
        (work / "gravelhound").mkdir()
        shutil.copy2(args.renderer, work / "gravelhound" / "gravelhound-render")
        shutil.copytree(args.bundle, work / "gravelhound" / "Gravelhound.vst3", symlinks=True)

        started = time.monotonic()
        subprocess.run([str(args.renderer), "--plugin", str(args.bundle)] + SETTINGS + [str(t) for t in takes]
                       + ["-o", str(work / "local")], check=True, stdout=subprocess.DEVNULL)
        timed("this machine, one batch", time.monotonic() - started, len(takes))

        rig = Rig(work)

        # Each take by itself: its recording goes out, its render comes back,
        # both are removed from the machine after.
        command = ("mkdir -p out && gravelhound/gravelhound-render --plugin gravelhound/Gravelhound.vst3 "
                   + " ".join(f"'{s}'" for s in SETTINGS) + " {} out/{/.}.wav")
        joblog = work / "joblog"
        started = time.monotonic()
        run = parallel(rig, ["--basefile", "gravelhound", "--transferfile", "{}", "--return", "out/{/.}.wav",
                             "--cleanup", "--retries", "2", "--joblog", str(joblog), command, ":::"]
                       + [f"takes/{n}" for n in names], cwd=work)

        # Once the first machine has finished a take or two, it goes down in
        # the middle of its next: the render is held still first, so it
        # cannot finish before the machine is gone.
        killed_take = None
        while run.poll() is None and killed_take is None:
            pid, arguments = renderer_running_on(work / "m1")
            if pid is not None and len(list((work / "out").glob("*.wav"))) >= 2:
                os.kill(pid, signal.SIGSTOP)
                if state_of(pid) == "T":
                    killed_take = Path(arguments[-2]).name
                    rig.kill("m1")
                else:
                    os.kill(pid, signal.SIGCONT)
            time.sleep(0.005)
        output, _ = run.communicate()
        timed("two machines through parallel, take by take", time.monotonic() - started, len(takes))

        if run.returncode != 0:
            failures.append(f"parallel ended with {run.returncode}:\n{output}")
        if killed_take is None:
            failures.append("the first machine never rendered a take after its first two to be killed in")
        else:
            attempts = [line.split("\t") for line in joblog.read_text().splitlines()[1:]]
            on = lambda host, ok: any(a[1] == host and (a[6] == "0") == ok and a[-1].endswith(f"out/{Path(killed_take).stem}.wav")
                                      for a in attempts)
            print(f"killed the first machine while it rendered {killed_take}", flush=True)
            # The joblog keeps a take's last attempt.
            if not on("m2", True) or on("m1", True):
                failures.append(f"{killed_take} was not rendered again on the other machine:\n" + joblog.read_text())
        failures += same_files(work / "local", work / "out", names)

        # A manifest in three parts over both machines, on a folder they share.
        rng = random.Random(3)
        rows = ["input,Fuzz,Tone,automate"]
        for n in names:
            rows.append(f"takes/{n},{rng.uniform(0, 11):.2f},{rng.uniform(0, 11):.1f},\"Bias=0:{rng.uniform(0, 10):.1f},0.2:5\"")
        (work / "jobs.csv").write_text("\n".join(rows) + "\n")
        started = time.monotonic()
        subprocess.run([str(args.renderer), "--plugin", str(args.bundle), "--manifest", str(work / "jobs.csv"),
                        "-o", str(work / "manifest-here")], check=True, stdout=subprocess.DEVNULL)
        timed("this machine, the manifest", time.monotonic() - started, len(takes))

        if "m1" not in rig.servers:
            rig.start("m1")
        started = time.monotonic()
        shared = work / "gravelhound"
        run = parallel(rig, [f"{shared}/gravelhound-render --plugin {shared}/Gravelhound.vst3 --manifest {work}/jobs.csv "
                             f"-o {work}/manifest-parts --shard {{}}/3", ":::", "1", "2", "3"], cwd=work)
        output, _ = run.communicate()
        timed("two machines through parallel, the manifest in three parts", time.monotonic() - started, len(takes))
        if run.returncode != 0:
            failures.append(f"parallel ended with {run.returncode} on the manifest:\n{output}")
        counts = [int(line.split()[1]) for line in output.splitlines() if line.startswith("rendered ")]
        if sorted(counts) != sorted([len(range(k, len(names), 3)) for k in range(3)]):
            failures.append(f"the three parts rendered {counts} takes:\n{output}")
        failures += same_files(work / "manifest-here", work / "manifest-parts", names)
    finally:
        if rig is not None:
            rig.close()
        if not failures and not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    if failures:
        print("\n".join(failures[:20]), file=sys.stderr)
        print(f"parallel_over_ssh: {len(failures)} problems; the run is kept in {work}", file=sys.stderr)
        return 1
    print(f"parallel_over_ssh: {len(names)} takes equal to this machine's, take by take and as manifest parts")
    return 0


if __name__ == "__main__":
    sys.exit(main())
