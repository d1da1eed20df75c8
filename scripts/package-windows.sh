#!/usr/bin/env bash
# The Windows installer: what the Windows build made, in a 64-bit setup
# program built with NSIS (packaging/windows/gravelhound.nsi).
#
#   scripts/package-windows.sh WINDOWS_BUILD_DIR OUT_DIR PRESET_DIR
#
# PRESET_DIR holds the factory .vstpresets, which the Linux build writes for
# every system.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
presets="$(cd "$3" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
artefacts="$build/Gravelhound_artefacts/Release"
setup="$out/Gravelhound-$version-windows-x64-setup.exe"

makensis -V2 -DVERSION="$version" \
    -DVST3="$artefacts/VST3/Gravelhound.vst3" \
    -DCLAP="$artefacts/CLAP/Gravelhound.clap" \
    -DAPP="$artefacts/Standalone/Gravelhound.exe" \
    -DPRESETS="$presets" \
    -DOUTFILE="$setup" \
    "$root/packaging/windows/gravelhound.nsi" > /dev/null
echo "$setup"
