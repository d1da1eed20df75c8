#!/usr/bin/env bash
# The Debian package: the 64-bit PC release build's binaries (the same the
# archive for any Linux holds), laid out where Debian keeps plug-ins and
# programs for every user, with a manual page for each program, the copyright
# in Debian's machine-readable form and the dependencies its binaries link,
# then checked by lintian.
#
#   scripts/package-deb.sh BUILD_DIR OUT_DIR PRESET_DIR
#
# BUILD_DIR is the release build (scripts/env.sh, configure_portable amd64);
# PRESET_DIR holds the factory .vstpresets, which the main build writes.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
out="$2"
presets="$(cd "$3" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
artefacts="$build/Gravelhound_artefacts/Release"
stage="$build/deb-root"
package="$out/gravelhound_${version}_amd64.deb"

rm -rf "$stage"
mkdir -p "$stage/DEBIAN" "$out"

install -d "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$stage/usr/lib/clap" "$stage/usr/bin" \
    "$stage/usr/share/applications" "$stage/usr/share/icons/hicolor/256x256/apps" \
    "$stage/usr/share/man/man1" "$stage/usr/share/doc/gravelhound" "$stage/usr/share/vst3/presets/Pellworth/Gravelhound"
cp -R "$artefacts/VST3/Gravelhound.vst3" "$stage/usr/lib/vst3/"
cp -R "$artefacts/LV2/Gravelhound.lv2" "$stage/usr/lib/lv2/"
install -m 644 "$artefacts/CLAP/Gravelhound.clap" "$stage/usr/lib/clap/"
install -m 755 "$artefacts/Standalone/Gravelhound" "$stage/usr/bin/gravelhound"
install -m 755 "$build/tools/gravelhound-render" "$stage/usr/bin/gravelhound-render"
# The factory presets where VST3 hosts look for every user's.
install -m 644 "$presets/"*.vstpreset "$stage/usr/share/vst3/presets/Pellworth/Gravelhound/"
find "$stage/usr/lib" -type f -exec chmod 644 {} +
find "$stage/usr/lib" -type d -exec chmod 755 {} +

# As Debian's own packages ship them: without symbols or build notes.
binaries=("$stage/usr/bin/gravelhound" "$stage/usr/bin/gravelhound-render"
          "$stage/usr/lib/vst3/Gravelhound.vst3/Contents/x86_64-linux/Gravelhound.so"
          "$stage/usr/lib/lv2/Gravelhound.lv2/libGravelhound.so"
          "$stage/usr/lib/clap/Gravelhound.clap")
llvm-strip-22 --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"

sed 's|@GRAVELHOUND_APP@|gravelhound|' "$root/app/gravelhound.desktop.in" > "$stage/usr/share/applications/gravelhound.desktop"
install -m 644 "$root/resources/icon.png" "$stage/usr/share/icons/hicolor/256x256/apps/gravelhound.png"

help2man --no-info --version-string="$version" --section=1 \
         --name="play a recording through the Gravelhound fuzz plug-in" \
         --output="$stage/usr/share/man/man1/gravelhound-render.1" "$stage/usr/bin/gravelhound-render"
install -m 644 "$root/packaging/debian/gravelhound.1" "$stage/usr/share/man/man1/gravelhound.1"
gzip -9n "$stage/usr/share/man/man1/"*.1

install -m 644 "$root/packaging/debian/copyright" "$stage/usr/share/doc/gravelhound/copyright"
portable_root="$(sed -n 's/^GRAVELHOUND_PORTABLE_ROOT:[A-Z]*=//p' "$build/CMakeCache.txt")"
cp -R "$portable_root/usr/local/share/licenses" "$stage/usr/share/doc/gravelhound/"
find "$stage/usr/share/doc/gravelhound/licenses" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
install -D -m 644 "$root/packaging/debian/lintian-overrides" "$stage/usr/share/lintian/overrides/gravelhound"
gzip -9n < "$root/packaging/debian/changelog" > "$stage/usr/share/doc/gravelhound/changelog.gz"

# The libraries the binaries link, as the packages that provide them.
depends="$(bash "$root/scripts/shlib-depends.sh" amd64 "${binaries[@]}")"

cat > "$stage/DEBIAN/control" <<CONTROL
Package: gravelhound
Version: $version
Architecture: amd64
Maintainer: Pellworth <packages@pellworth.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Description: fuzz distortion plug-in for guitar: VST3, LV2, CLAP and an app
 Gravelhound is a fuzz distortion effect: a tanh drive with a bias offset, a
 waveshaper between two DC blockers, a fuzz-dependent low-pass, an optional
 "Glassy Cleans" peak, a tone blend, a soft clipper, a bass blend and a gate.
 .
 This package holds the plug-in for VST3, LV2 and CLAP hosts, the standalone
 app, which plays a guitar through it over JACK or ALSA, and
 gravelhound-render, which plays recordings through it offline.
CONTROL

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)

dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" > /dev/null
echo "$package"
