#!/usr/bin/env bash
# Installs everything the build, the tests and the tools need, from Debian's archive.
# Safe to run any number of times: it asks apt only for what is missing.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ pkg-config ccache
    # the framework, with the headers and system libraries it builds against
    juce-modules-source
    # FLAC input for the renderer, read through the system library
    libflac-dev
    # the chain's vector maths (Highway: headers, and its CPU detection,
    # which the built module loads)
    libhwy-dev
    # tests and benchmarks; the benchmarks time a peer, guitarix's Fuzz Face
    # LV2, through Debian's LV2 host library
    libgtest-dev libbenchmark-dev liblilv-dev guitarix-lv2
    # sanitizer and fuzzing builds: AddressSanitizer, UBSan, ThreadSanitizer,
    # RealtimeSanitizer and libFuzzer
    clang-22 libclang-rt-22-dev llvm-22
    # a real X display for the editor tests, and a font for text drawn by the tools
    xvfb xauth fonts-dejavu-core
    # the X libraries the host tests link by name to keep them resident
    libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2
    # a real DAW for the host tests: Ardour 7, run headless, and the Python
    # that drives it
    ardour python3
    # rendering the picture frames from their SVG sources
    librsvg2-bin pngquant
    # the Windows module: the mingw-w64 cross compilers, zlib for Windows, the
    # tools that fetch and unpack Debian's libpng and libjpeg-turbo sources,
    # and Wine to run the Windows tests
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
    dpkg-dev xz-utils debian-archive-keyring googletest wine64
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
