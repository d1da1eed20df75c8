#!/usr/bin/env bash
# The root the Linux releases build against: Debian 11's C library, GCC 10's
# C++ runtime and the headers of what they may link or load at run time (ALSA,
# X11, JACK), unpacked from Debian 11's packages for the given processor, with
# the libraries the releases carry inside them (zlib, libpng, libjpeg-turbo,
# FreeType, libFLAC and Highway) built into it statically from Debian 12's
# source packages, under /usr/local.
#
#   scripts/portable-root.sh ARCH WORK_DIR     ARCH: amd64 or arm64
#
# Prints the root on its last line. The root is cached outside the checkout,
# keyed on the scripts that make it and the toolchain, so a clone in another
# folder reuses it. Nothing here needs root rights or touches the machine's
# apt: the packages are unpacked, not installed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arch="$1"
work="$(mkdir -p "$2" && cd "$2" && pwd)"
processor="$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2> /dev/null)"
toolchain="$root/cmake/toolchains/portable-linux.cmake"

key="$(cat "${BASH_SOURCE[0]}" "$root/scripts/private-apt.sh" "$root/scripts/static-libs.sh" "$toolchain" \
    | sha256sum | cut -c1-16)"
cache="${GRAVELHOUND_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/gravelhound}"
portable_root="$cache/debian-11-$arch-root-$key"
if [ -f "$portable_root/VERSIONS" ]; then
    echo "$portable_root"
    exit 0
fi

source "$root/scripts/private-apt.sh"
source "$root/scripts/static-libs.sh"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# Debian 11's development packages for the processor, with everything they
# depend on, as an empty system would install them.
private_apt "$work/apt-$arch" "deb [arch=$arch signed-by=$keyring] $(archive_for bullseye) bullseye main" \
    -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
packages=(libc6-dev libstdc++-10-dev libgcc-10-dev linux-libc-dev libasound2-dev libjack-jackd2-dev
          libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev libgtest-dev libgmock-dev
          liblilv-dev libcsv-dev libxtst-dev)
closure="$(apt-get "${apt_options[@]}" -s install --no-install-recommends "${packages[@]}" \
    | awk '/^Inst /{print $2}')"
debs="$work/debs-$arch"
rm -rf "$debs" "$work/root"
mkdir -p "$debs" "$work/root"
# shellcheck disable=SC2086
(cd "$debs" && apt-get "${apt_options[@]}" -qq download $closure)
for deb in "$debs"/*.deb; do
    dpkg-deb -x "$deb" "$work/root"
done
# Links that name their targets from /, as on an installed system, must name
# them inside the root, or the compiler would follow them into this machine's.
find "$work/root" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$work/root$(readlink "$link")")" "$link"
done

# Debian 12's sources of the libraries carried inside, built with the
# release's own toolchain against the root.
private_apt "$work/apt-src" "deb-src [signed-by=$keyring] $(archive_for bookworm) bookworm main"
sources="$work/sources"
rm -rf "$sources"
mkdir -p "$sources"
(cd "$sources" && apt-get "${apt_options[@]}" -qq source zlib libpng1.6 libjpeg-turbo freetype flac highway >/dev/null)

stage="$work/root/usr/local"
export DESTDIR="$work/root"
static_cmake=(
    -G Ninja -Wno-dev
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DGRAVELHOUND_PORTABLE_ROOT="$work/root"
    -DGRAVELHOUND_PORTABLE_ARCH="$processor"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER_LAUNCHER=ccache
    -DCMAKE_INSTALL_PREFIX=/usr/local
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
)
build_static_zlib
# libpng's hand-written NEON code is 32-bit ARM assembly, which clang does not
# take for 64-bit ARM: its filters run in C there, as the framework's own copy
# would run them.
if [ "$arch" = arm64 ]; then
    build_static_png -DPNG_ARM_NEON=off
else
    build_static_png
fi
build_static_jpeg
build_static_freetype
build_static_flac
build_static_hwy

# Their licences, which travel with every release that carries them.
cd "$sources"
for notice in zlib-*/LICENSE libpng1.6-*/LICENSE libjpeg-turbo-*/LICENSE.md libjpeg-turbo-*/README.ijg \
              freetype-*/LICENSE.TXT freetype-*/docs/FTL.TXT freetype-*/docs/GPLv2.TXT flac-*/COPYING.Xiph \
              highway-*/LICENSE; do
    library="${notice%%/*}"
    install -D -m 644 "$notice" "$stage/share/licenses/${library%%-[0-9]*}/$(basename "$notice")"
done
cd "$root"

# What the build and its tests run for the root's system, they run through
# `run`: with the root's own loader, C library and C++ runtime, as on a Debian
# 11 system, and on another processor under qemu's user-mode emulator.
loader="$(cd "$work/root" && echo lib/"$processor"-linux-gnu/ld-linux-*.so.*)"
emulator=""
if [ "$processor" != "$(uname -m)" ]; then
    emulator="/usr/bin/qemu-$processor -L \"\$here\" "
fi
cat > "$work/root/run" <<RUN
#!/bin/sh
here="\$(dirname "\$0")"
exec $emulator"\$here/$loader" --library-path "\$here/lib/$processor-linux-gnu:\$here/usr/lib/$processor-linux-gnu" "\$@"
RUN
chmod 755 "$work/root/run"

(cd "$debs" && ls -1 ./*.deb | sed 's|^\./||; s|\.deb$||'
 cd "$sources" && ls -1 ./*.dsc | sed 's|^\./||; s|\.dsc$||') > "$work/root/VERSIONS"

# Roots made by older versions of these scripts are of no more use.
mkdir -p "$cache"
rm -rf "$cache/debian-11-$arch-root-"*
mv "$work/root" "$portable_root"
echo "$portable_root"
