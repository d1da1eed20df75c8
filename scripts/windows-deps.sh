#!/usr/bin/env bash
# Builds the libraries the Windows module links statically, from Debian's own
# source packages, with the mingw-w64 toolchain: the image libraries libpng
# and libjpeg-turbo (Debian's JUCE has its bundled copies removed; zlib comes
# ready built in libz-mingw-w64-dev), and Highway, the chain's vector maths.
#
# Usage: windows-deps.sh WORK_DIR
# Prints the install prefix on its last line. The result is cached outside the
# checkout, keyed on this script and the toolchain file, so a fresh clone in
# another folder reuses it. The machine's apt configuration is never touched:
# the source list and apt's state live in WORK_DIR.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mkdir -p "$1" && cd "$1" && pwd)"
toolchain="$root/cmake/toolchains/x86_64-w64-mingw32.cmake"

key="$(cat "${BASH_SOURCE[0]}" "$root/scripts/private-apt.sh" "$root/scripts/static-libs.sh" "$toolchain" | sha256sum | cut -c1-16)"
prefix="${GRAVELHOUND_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/gravelhound}/win64-deps-$key"

if [ -f "$prefix/VERSIONS" ]; then
    echo "$prefix"
    exit 0
fi

# Debian's source packages, fetched with an apt of the script's own.
source "$root/scripts/private-apt.sh"
source "$root/scripts/static-libs.sh"
private_apt "$work/apt" \
    "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(archive_for bookworm) bookworm main"

sources="$work/sources"
rm -rf "$sources" "$work/stage"
mkdir -p "$sources"
(cd "$sources" && apt-get "${apt_options[@]}" -qq source libpng1.6 libjpeg-turbo highway >/dev/null)

stage="$work/stage"
static_cmake=(
    -G Ninja -Wno-dev
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER_LAUNCHER=ccache
    -DCMAKE_INSTALL_PREFIX="$stage"
)

build_static_jpeg
# libjpeg's Windows configuration skips its `boolean` typedef once the Windows
# headers have made a global one. The framework includes jpeglib.h inside a
# namespace and names the namespace's own, so always declare it: the same type
# (unsigned char), and a repeated identical typedef is legal in C and C++.
sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
    "$stage/include/jconfig.h"
if grep -q '__RPCNDR_H__' "$stage/include/jconfig.h"; then
    echo "windows-deps: jconfig.h no longer has the expected boolean guard" >&2
    exit 1
fi
build_static_png
build_static_hwy

(cd "$sources" && ls -1 ./*.dsc | sed 's|^\./||; s|\.dsc$||') > "$stage/VERSIONS"

mkdir -p "$(dirname "$prefix")"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "$prefix"
