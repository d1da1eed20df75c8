#!/usr/bin/env bash
# A Linux release archive: the plug-ins, the factory presets, the renderer and
# (where it is built) the app as a user copies them into their home folder
# (~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin), so
#   tar -xzf gravelhound-VERSION-linux-PROCESSOR.tar.gz -C ~
# installs them. Prints the archive's path.
#
#   scripts/package-linux.sh BUILD_DIR OUT_DIR PRESET_DIR
#
# BUILD_DIR is a release build (scripts/env.sh, configure_portable); PRESET_DIR
# holds the factory .vstpresets, which the main build writes for every system.
set -euo pipefail

build="$(cd "$1" && pwd)"
out="$2"
presets="$(cd "$3" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
processor="$(sed -n 's/^GRAVELHOUND_PORTABLE_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt")"
case "$processor" in x86_64) name=x86_64 ;; aarch64) name=arm64 ;; *) echo "not a release build: $build" >&2; exit 2 ;; esac
artefacts="$build/Gravelhound_artefacts/Release"
archive="$out/gravelhound-${version}-linux-${name}.tar.gz"

stage="$build/release-archive"
rm -rf "$stage"
mkdir -p "$stage/.vst3" "$stage/.lv2" "$stage/.clap" "$stage/.local/bin" "$out"
cp -R "$artefacts/VST3/Gravelhound.vst3" "$stage/.vst3/"
cp -R "$artefacts/LV2/Gravelhound.lv2" "$stage/.lv2/"
install -m 644 "$artefacts/CLAP/Gravelhound.clap" "$stage/.clap/"
install -m 755 "$build/tools/gravelhound-render" "$stage/.local/bin/"
binaries=("$stage/.local/bin/gravelhound-render"
          "$stage/.vst3/Gravelhound.vst3/Contents/$processor-linux/Gravelhound.so"
          "$stage/.lv2/Gravelhound.lv2/libGravelhound.so"
          "$stage/.clap/Gravelhound.clap")
if [ -f "$artefacts/Standalone/Gravelhound" ]; then
    install -m 755 "$artefacts/Standalone/Gravelhound" "$stage/.local/bin/gravelhound"
    binaries+=("$stage/.local/bin/gravelhound")
fi
# The licences of the libraries the binaries carry.
portable_root="$(sed -n 's/^GRAVELHOUND_PORTABLE_ROOT:[A-Z]*=//p' "$build/CMakeCache.txt")"
mkdir -p "$stage/.local/share/doc/gravelhound"
cp -R "$portable_root/usr/local/share/licenses" "$stage/.local/share/doc/gravelhound/"
mkdir -p "$stage/.vst3/presets/Pellworth/Gravelhound"
cp "$presets/"*.vstpreset "$stage/.vst3/presets/Pellworth/Gravelhound/"
find "$stage" -type d -exec chmod 755 {} +
find "$stage/.vst3" "$stage/.lv2" "$stage/.local/share" -type f -exec chmod 644 {} +

# As released binaries ship: without symbols or build notes.
llvm-strip-22 --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"

# The same bytes from the same build, whenever it is packed.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@0" -C "$stage" -cf - .vst3 .lv2 .clap .local \
    | gzip -9n > "$archive"
echo "$archive"
