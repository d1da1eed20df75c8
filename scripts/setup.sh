#!/usr/bin/env bash
# Installs what the build needs from Debian's archive: for the run command
# ("run": the plug-in, the app and the renderer), for the browser's page
# ("web", scripts/web.sh) or for the test command ("test", the default:
# everything). Safe to run any number of times: it asks apt only for what is
# missing.
#
#   setup.sh [--simulate] [run|web|test]
#
# --simulate has apt resolve what it would install, and installs nothing:
# a package that is misspelt, gone from the archive or not built for the
# architecture asked fails it, with apt's own lines saying which.
set -euo pipefail

# What building and running the plug-in, the app and the renderer need.
run_packages=(
    # toolchain
    cmake ninja-build g++ pkg-config ccache python3
    # the framework, with the headers and system libraries it builds against
    juce-modules-source
    # FLAC input for the renderer, read through the system library
    libflac-dev
    # the renderer's manifest reader (linked statically: nothing to install
    # where the renderer runs)
    libcsv-dev
    # the chain's vector maths (Highway: headers, and its CPU detection,
    # which the built module loads)
    libhwy-dev
    # the app's JACK support (the framework loads libjack when it runs)
    libjack-jackd2-dev
    # LV2 hosting for the LV2 tests and the benchmarks' peer, and the test and
    # benchmark libraries: the build describes its tests whether or not they run
    liblilv-dev libgtest-dev libbenchmark-dev
    # a font for the text the renderer draws on its plots
    fonts-dejavu-core
    # the CLAP 1.1 interface headers (in DPF's sources: distrho/src/clap)
    dpf-source
)

# What the browser's page needs besides: the chain built as WebAssembly, node
# to build and serve the site, and npm for the module's pinned packages.
web_packages=(emscripten nodejs npm)

# What the test command needs besides.
test_packages=(
    # the benchmarks' peer, guitarix's Fuzz Face LV2
    guitarix-lv2
    # sanitizer and fuzzing builds: AddressSanitizer, UBSan, ThreadSanitizer,
    # RealtimeSanitizer and libFuzzer
    clang-22 libclang-rt-22-dev llvm-22
    # a real X display for the editor tests, and the X libraries the host
    # tests link by name to keep them resident
    xvfb xauth libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2
    # a user's drag on an embedded editor, through the X server's test extension
    libxtst-dev
    # a real DAW for the host tests: Ardour 7, run headless
    ardour
    # a real audio server for the app and for jalv, a second real LV2 host,
    # and the X client that closes and clicks the app's windows
    jackd2 jalv python3-xlib
    # LV2 hosts that speak only audio and control ports: lv2proc, offline,
    # and Audacity; and lilv's lv2info, which shows the bundle as hosts read it
    lv2proc audacity lilv-utils
    # a CLAP host that is not ours: Qtractor's plug-in scanner
    qtractor
    # the Debian package: its manual page, its check, and the clean Debian 12
    # it is installed into
    help2man lintian debootstrap
    # the Windows installer
    nsis
    # a batch spread over two machines: GNU parallel over ssh, to two OpenSSH
    # servers of the test's own on this machine's loopback addresses
    parallel openssh-server openssh-client rsync
    # the LV2 Turtle's validator, and the desktop entry's
    sordi desktop-file-utils
    # rendering the picture frames and the icon from their SVG sources
    librsvg2-bin pngquant
    # the Windows module: the mingw-w64 cross compilers, zlib for Windows, the
    # tools that fetch and unpack Debian's libpng and libjpeg-turbo sources,
    # and Wine to run the Windows tests
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
    dpkg-dev xz-utils debian-archive-keyring googletest wine64
    # the Windows app's icon file, and the tool that reads it back from the app
    icoutils
    # the Linux releases, built by clang against Debian 11 roots unpacked from
    # the archive: the 64-bit ARM linker and qemu to run what it links
    binutils-aarch64-linux-gnu qemu-user
    # the Web Audio Module's and the page's tests: a browser to play them in,
    # driven from node
    chromium
)

simulate=false
if [[ "${1:-}" == --simulate ]]; then
    simulate=true
    shift
fi
profile="${1:-test}"
case "$profile" in
    run)  packages=("${run_packages[@]}") ;;
    web)  packages=("${run_packages[@]}" "${web_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
    *)    echo "usage: setup.sh [--simulate] [run|web|test]" >&2; exit 2 ;;
esac

# Every installed package's name, and the names it stands in for: node's own
# builds carry npm inside them (and conflict with Debian's), which counts.
installed="$(dpkg-query -W -f='${db:Status-Abbrev}|${Package},${Provides}\n' 2>/dev/null |
    sed -n 's/^ii *|//p' | sed 's/ *([^)]*)//g' | tr ',' '\n' | tr -d ' ')"

missing=()
for p in "${packages[@]}"; do
    grep -qxF "$p" <<< "$installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    if $simulate; then
        if ! plan="$(apt-get install --simulate --no-install-recommends "${missing[@]}" 2>&1)"; then
            grep -v '^\(Inst\|Conf\) ' <<< "$plan" >&2
            echo "setup: apt cannot install the $profile profile's packages" >&2
            exit 1
        fi
        echo "setup: apt resolves all ${#missing[@]} missing packages of the $profile profile," \
            "$(grep -c '^Inst ' <<< "$plan") to install with what they depend on"
    else
        echo "setup: installing ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
fi
