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

key="$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-16)"
prefix="${GRAVELHOUND_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/gravelhound}/win64-deps-$key"

if [ -f "$prefix/VERSIONS" ]; then
    echo "$prefix"
    exit 0
fi

# A private apt: Debian's source index, from the archive this machine's apt
# uses, in the work folder, read with options that point every apt path there.
apt_dir="$work/apt"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
archive="$(bash "$root/scripts/archive-uri.sh" bookworm)"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive bookworm main" \
    > "$apt_dir/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State=$apt_dir/state"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
)
apt-get "${apt_options[@]}" -qq update

sources="$work/sources"
rm -rf "$sources" "$work/stage"
mkdir -p "$sources"
(cd "$sources" && apt-get "${apt_options[@]}" -qq source libpng1.6 libjpeg-turbo highway >/dev/null)

stage="$work/stage"
cross=(
    -G Ninja -Wno-dev
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER_LAUNCHER=ccache
    -DCMAKE_INSTALL_PREFIX="$stage"
)

# libjpeg-turbo without its SIMD code (which needs nasm): the plug-in reads no
# JPEG, the framework only links the decoder in.
jpeg_src="$(echo "$sources"/libjpeg-turbo-*/)"
cmake -S "$jpeg_src" -B "$work/jpeg-build" "${cross[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
cmake --build "$work/jpeg-build" --target install >/dev/null
# The framework reads libjpeg's internal declarations too (it defines JPEG_INTERNALS).
cp "$jpeg_src/jpegint.h" "$stage/include/"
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

png_src="$(echo "$sources"/libpng1.6-*/)"
cmake -S "$png_src" -B "$work/png-build" "${cross[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -Dld-version-script=OFF >/dev/null
cmake --build "$work/png-build" --target install >/dev/null

# Highway's library part is its CPU detection; the vector maths are headers.
hwy_src="$(echo "$sources"/highway-*/)"
cmake -S "$hwy_src" -B "$work/hwy-build" "${cross[@]}" \
    -DBUILD_SHARED_LIBS=OFF -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF \
    -DHWY_ENABLE_INSTALL=ON >/dev/null
cmake --build "$work/hwy-build" --target install >/dev/null
# The vector maths themselves are headers of Highway's contrib part, whose
# compiled libraries (sorting, image) the module does not need.
mkdir -p "$stage/include/hwy/contrib"
cp -r "$hwy_src/hwy/contrib/math" "$stage/include/hwy/contrib/"

(cd "$sources" && ls -1 ./*.dsc | sed 's|^\./||; s|\.dsc$||') > "$stage/VERSIONS"

mkdir -p "$(dirname "$prefix")"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "$prefix"
