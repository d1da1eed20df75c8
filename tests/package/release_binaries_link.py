#!/usr/bin/env python3
"""What every binary a release ships asks of the system it runs on.

The releases run on Debian 11 and everything since: no binary may need a
newer C library or C++ runtime than Debian 11's, nor any shared library beyond
the C and C++ runtimes (and, for the app, ALSA). The framework loads X11 and
JACK itself, when they are there. A newer toolchain or a library linked by
mistake would raise these unnoticed; this reads them from each binary in the
given archives and Debian packages, prints them, and fails on any beyond.

    release_binaries_link.py RELEASE...   (.tar.gz archives or .deb packages)
"""
import os
import re
import subprocess
import sys
import tarfile
import tempfile

# The newest symbol version of each runtime Debian 11 has.
NEWEST = {"GLIBC": (2, 31), "GLIBCXX": (3, 4, 28), "CXXABI": (1, 3, 12), "GCC": (10, 0)}

RUNTIMES = {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1",
            "libstdc++.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"}
# The app plays through ALSA (or JACK, which it loads when it starts).
APP_LIBRARIES = RUNTIMES | {"libasound.so.2"}
APPS = {"gravelhound"}


def unpack(release, into):
    if release.endswith(".deb"):
        subprocess.run(["dpkg-deb", "-x", release, into], check=True)
    else:
        with tarfile.open(release) as archive:
            archive.extractall(into)


def elf_files(folder):
    for parent, _, names in os.walk(folder):
        for name in sorted(names):
            path = os.path.join(parent, name)
            if not os.path.islink(path):
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        yield path


def needs(path):
    dynamic = subprocess.run(["llvm-readelf-22", "--needed-libs", path],
                             check=True, capture_output=True, text=True).stdout
    libraries = sorted(line.strip() for line in dynamic.splitlines()[1:] if line.strip() not in ("", "]"))
    versions = subprocess.run(["llvm-readelf-22", "-V", path],
                              check=True, capture_output=True, text=True).stdout
    newest = {}
    for runtime, number in re.findall(r"Name: (GLIBC|GLIBCXX|CXXABI|GCC)_([0-9.]+)", versions):
        version = tuple(int(part) for part in number.split("."))
        newest[runtime] = max(newest.get(runtime, version), version)
    return libraries, newest


def main(releases):
    failures = 0
    for release in releases:
        with tempfile.TemporaryDirectory() as folder:
            unpack(release, folder)
            binaries = list(elf_files(folder))
            if not binaries:
                print("FAIL: %s holds no binaries" % release)
                failures += 1
            for path in binaries:
                name = os.path.relpath(path, folder)
                libraries, newest = needs(path)
                shown = " ".join("%s_%s" % (runtime, ".".join(map(str, version)))
                                 for runtime, version in sorted(newest.items()))
                print("%s: %s\n    %s" % (name, shown, " ".join(libraries)))
                allowed = APP_LIBRARIES if os.path.basename(path) in APPS else RUNTIMES
                beyond = [library for library in libraries if library not in allowed]
                if beyond:
                    print("FAIL: %s links %s" % (name, " ".join(beyond)))
                    failures += 1
                for runtime, version in newest.items():
                    if version > NEWEST[runtime]:
                        print("FAIL: %s needs %s_%s, newer than Debian 11 has"
                              % (name, runtime, ".".join(map(str, version))))
                        failures += 1
    if failures:
        print("%d check(s) failed" % failures)
        return 1
    print("Every binary released needs no more than Debian 11's C library and C++ runtime.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
