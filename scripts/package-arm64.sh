#!/usr/bin/env bash
# The 64-bit ARM Linux release: the plug-ins, the factory presets and the
# renderer as a user copies them into their home folder (~/.vst3, ~/.lv2,
# ~/.clap, ~/.local/bin), so
#   tar -xzf gravelhound-VERSION-linux-arm64.tar.gz -C ~
# installs them. Prints the archive's path, then the Debian packages of the
# shared libraries its binaries link (what the README asks a Raspberry Pi to
# have installed).
#
#   scripts/package-arm64.sh BUILD_DIR OUT_DIR PRESET_DIR
#
# PRESET_DIR holds the factory .vstpresets, which the Linux build writes for
# every system.
set -euo pipefail

build="$(cd "$1" && pwd)"
out="$2"
presets="$(cd "$3" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
artefacts="$build/Gravelhound_artefacts/Release"
archive="$out/gravelhound-${version}-linux-arm64.tar.gz"

stage="$build/arm64-archive"
rm -rf "$stage"
mkdir -p "$stage/.vst3" "$stage/.lv2" "$stage/.clap" "$stage/.local/bin" "$out"
cp -R "$artefacts/VST3/Gravelhound.vst3" "$stage/.vst3/"
cp -R "$artefacts/LV2/Gravelhound.lv2" "$stage/.lv2/"
install -m 644 "$artefacts/CLAP/Gravelhound.clap" "$stage/.clap/"
install -m 755 "$build/tools/gravelhound-render" "$stage/.local/bin/"
mkdir -p "$stage/.vst3/presets/Pellworth/Gravelhound"
cp "$presets/"*.vstpreset "$stage/.vst3/presets/Pellworth/Gravelhound/"
find "$stage" -type d -exec chmod 755 {} +
find "$stage/.vst3" "$stage/.lv2" -type f -exec chmod 644 {} +

# As released binaries ship: without symbols or build notes.
binaries=("$stage/.local/bin/gravelhound-render"
          "$stage/.vst3/Gravelhound.vst3/Contents/aarch64-linux/Gravelhound.so"
          "$stage/.lv2/Gravelhound.lv2/libGravelhound.so"
          "$stage/.clap/Gravelhound.clap")
aarch64-linux-gnu-strip --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"

# The same bytes from the same build, whenever it is packed.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@0" -C "$stage" -cf - .vst3 .lv2 .clap .local \
    | gzip -9n > "$archive"
echo "$archive"

# The libraries the binaries link, as the ARM packages that provide them.
bash "$(dirname "$0")/shlib-depends.sh" arm64 "${binaries[@]}"
