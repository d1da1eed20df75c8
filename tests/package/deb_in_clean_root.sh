#!/usr/bin/env bash
# The Debian package installed, used and purged in a clean Debian system (12
# unless another release is named): a minimal root made by debootstrap (once,
# then kept in the cache, as the Windows libraries are), copied afresh for
# every run. Inside it:
#   - apt installs the tools the checks use, then the package and what it
#     depends on, from the archive this machine's apt uses;
#   - gravelhound-render, finding the plug-in in /usr/lib/vst3 by itself,
#     renders the demo riff to the same bytes as the build's own renderer;
#   - the factory presets, where VST3 hosts look for every user's, play as
#     the build's renderer plays the preset by name;
#   - lilv finds the LV2 plug-in under /usr/lib/lv2, with its presets;
#   - the desktop entry validates;
#   - apt-get purge leaves none of the package's files behind.
#
#   tests/package/deb_in_clean_root.sh PACKAGE BUILD_DIR [RELEASE]
#
# BUILD_DIR is the main build, whose renderer and plug-in give the sound the
# package's must make.
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
package="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="$(cd "$2" && pwd)"
source "$root_dir/tests/package/clean_root.sh"

work="$(mktemp -d)"
clean_up() { "${sudo_cmd[@]}" rm -rf "$work"; }
trap clean_up EXIT

system="$work/root"
fresh_clean_root "$system" "${3:-bookworm}"
"${sudo_cmd[@]}" cp "$package" "$root_dir/demo/dry-riff.wav" "$system/tmp/"
# No terminal inside the root for dpkg to log to.
apt=(apt-get -o Dpkg::Use-Pty=0 -y -qq)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

inside "${apt[@]}" update
inside env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install --no-install-recommends lilv-utils desktop-file-utils > /dev/null
inside env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install --no-install-recommends "/tmp/$(basename "$package")" > /dev/null

"$build/tools/gravelhound-render" --plugin "$build/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3" \
    "$root_dir/demo/dry-riff.wav" "$work/expected.wav" > /dev/null
inside gravelhound-render /tmp/dry-riff.wav /tmp/rendered.wav
cmp "$work/expected.wav" "$system/tmp/rendered.wav" || fail "the installed renderer and plug-in render differently from the build"

"$build/tools/gravelhound-render" --plugin "$build/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3" \
    --preset "Glass Lead" "$root_dir/demo/dry-riff.wav" "$work/glass-lead.wav" > /dev/null
inside gravelhound-render --state-in "/usr/share/vst3/presets/Pellworth/Gravelhound/Glass Lead.vstpreset" \
    /tmp/dry-riff.wav /tmp/glass-lead.wav
cmp "$work/glass-lead.wav" "$system/tmp/glass-lead.wav" || fail "the installed Glass Lead preset plays differently from the build's"

inside lv2ls | grep -qx 'urn:pellworth:gravelhound' || fail "lilv does not find urn:pellworth:gravelhound under /usr/lib/lv2"
# Read whole first: grep -q stops reading at the first match, and lv2info,
# still writing, would end on a broken pipe.
lv2_description="$(inside lv2info urn:pellworth:gravelhound)"
grep -qx '[[:space:]]*Glass Lead' <<< "$lv2_description" || fail "lilv lists no Glass Lead preset for the LV2"
inside desktop-file-validate /usr/share/applications/gravelhound.desktop || fail "the desktop entry does not validate"

inside env DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge gravelhound > /dev/null
left=0
while read -r path; do
    [[ -e "$system/$path" && ! -d "$system/$path" ]] && { echo "left behind: /$path"; left=$((left + 1)); }
done < <(dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./||')
for bundle in usr/lib/vst3/Gravelhound.vst3 usr/lib/lv2/Gravelhound.lv2 usr/share/doc/gravelhound \
              usr/share/vst3/presets/Pellworth/Gravelhound; do
    [[ -e "$system/$bundle" ]] && { echo "left behind: /$bundle"; left=$((left + 1)); }
done
[[ $left -eq 0 ]] || fail "apt-get purge left $left of the package's files behind"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "installed, rendered the same bytes, presets in place, found by lilv, desktop entry valid, purged without a trace"
