#!/usr/bin/env bash
# The 64-bit ARM release unpacked into an empty home folder, as a user does:
#   - it holds the VST3 bundle, the LV2 bundle, the CLAP, the renderer and the
#     factory presets (the main build's), each where hosts (and the shell) look
#     in a home folder, and nothing else;
#   - its renderer and VST3 plug-in, run under the emulator against Debian
#     11's C library, render the demo riff to the same bytes as the main
#     build's renderer and plug-in;
#   - its LV2 Turtle is the main build's, word for word.
#
#   tests/package/arm64_archive_in_a_fresh_home.sh ARCHIVE MAIN_BUILD_DIR RELEASE_BUILD_DIR
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
archive="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
main_build="$(cd "$2" && pwd)"
release_root="$(sed -n 's/^GRAVELHOUND_PORTABLE_ROOT:[A-Z]*=//p' "$3/CMakeCache.txt")"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tar -xzf "$archive" -C "$home"

source "$root/tests/package/release_files.sh"
presets=("$main_build"/presets/VST3/*.vstpreset)
expected_files="$(release_files aarch64 "$main_build/presets/VST3")"
for preset in "${presets[@]}"; do
    cmp -s "$preset" "$home/.vst3/presets/Pellworth/Gravelhound/$(basename "$preset")" || fail "$(basename "$preset") is not the main build's"
done
actual_files="$(cd "$home" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
[[ "$actual_files" == "$expected_files" ]] || fail "the archive holds:"$'\n'"$actual_files"

for binary in .clap/Gravelhound.clap .local/bin/gravelhound-render .lv2/Gravelhound.lv2/libGravelhound.so \
              .vst3/Gravelhound.vst3/Contents/aarch64-linux/Gravelhound.so; do
    llvm-readelf-22 -h "$home/$binary" | grep -q "Machine:[[:space:]]*AArch64" \
        || fail "$binary is not a 64-bit ARM binary"
done

"$main_build/tools/gravelhound-render" "$root/demo/dry-riff.wav" "$home/expected.wav" > /dev/null
HOME="$home" "$release_root/run" "$home/.local/bin/gravelhound-render" --plugin "$home/.vst3/Gravelhound.vst3" \
    "$root/demo/dry-riff.wav" "$home/rendered.wav" > /dev/null
cmp "$home/expected.wav" "$home/rendered.wav" || fail "the archive's renderer and plug-in render differently from the main build"

for turtle in manifest.ttl dsp.ttl ui.ttl presets.ttl; do
    cmp "$main_build/Gravelhound_artefacts/Release/LV2/Gravelhound.lv2/$turtle" "$home/.lv2/Gravelhound.lv2/$turtle" \
        || fail "the LV2's $turtle differs from the main build's"
done

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "The ARM archive in a fresh home: complete, and renders as the main build on Debian 11's C library."
