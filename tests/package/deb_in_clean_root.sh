#!/usr/bin/env bash
# The Debian package installed, used and purged in a clean Debian 12: a
# minimal root made by debootstrap (once, then kept in the cache, as the
# Windows libraries are), copied afresh for every run. Inside it:
#   - apt installs the package and what it depends on from Debian's archive;
#   - gravelhound-render, finding the plug-in in /usr/lib/vst3 by itself,
#     renders the demo riff to the same bytes as the build's own renderer;
#   - lilv finds the LV2 plug-in under /usr/lib/lv2;
#   - the desktop entry validates;
#   - apt-get purge leaves none of the package's files behind.
#
#   tests/package/deb_in_clean_root.sh PACKAGE BUILD_DIR
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
package="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="$(cd "$2" && pwd)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/gravelhound/debian-12-root"
mirror="http://deb.debian.org/debian"

sudo_cmd=()
[[ $EUID -eq 0 ]] || sudo_cmd=(sudo)

# The clean root, with the tools the checks use inside it.
if [[ ! -f "$cache/.complete" ]]; then
    "${sudo_cmd[@]}" rm -rf "$cache"
    mkdir -p "$(dirname "$cache")"
    "${sudo_cmd[@]}" debootstrap --variant=minbase bookworm "$cache" "$mirror" > "$cache.log" 2>&1
    "${sudo_cmd[@]}" cp /etc/resolv.conf "$cache/etc/resolv.conf"
    "${sudo_cmd[@]}" chroot "$cache" apt-get update -qq
    "${sudo_cmd[@]}" chroot "$cache" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends lilv-utils desktop-file-utils > /dev/null
    "${sudo_cmd[@]}" touch "$cache/.complete"
fi

work="$(mktemp -d)"
clean_up() { "${sudo_cmd[@]}" rm -rf "$work"; }
trap clean_up EXIT

system="$work/root"
"${sudo_cmd[@]}" cp -a "$cache" "$system"
"${sudo_cmd[@]}" cp /etc/resolv.conf "$system/etc/resolv.conf"
"${sudo_cmd[@]}" cp "$package" "$root_dir/demo/dry-riff.wav" "$system/tmp/"
inside() { "${sudo_cmd[@]}" chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
# No terminal inside the root for dpkg to log to.
apt=(apt-get -o Dpkg::Use-Pty=0 -y -qq)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

inside "${apt[@]}" update
inside env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install --no-install-recommends "/tmp/$(basename "$package")" > /dev/null

"$build/tools/gravelhound-render" --plugin "$build/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3" \
    "$root_dir/demo/dry-riff.wav" "$work/expected.wav" > /dev/null
inside gravelhound-render /tmp/dry-riff.wav /tmp/rendered.wav
cmp "$work/expected.wav" "$system/tmp/rendered.wav" || fail "the installed renderer and plug-in render differently from the build"

inside lv2ls | grep -qx 'urn:pellworth:gravelhound' || fail "lilv does not find urn:pellworth:gravelhound under /usr/lib/lv2"
inside desktop-file-validate /usr/share/applications/gravelhound.desktop || fail "the desktop entry does not validate"

inside env DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge gravelhound > /dev/null
left=0
while read -r path; do
    [[ -e "$system/$path" && ! -d "$system/$path" ]] && { echo "left behind: /$path"; left=$((left + 1)); }
done < <(dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./||')
for bundle in usr/lib/vst3/Gravelhound.vst3 usr/lib/lv2/Gravelhound.lv2 usr/share/doc/gravelhound; do
    [[ -e "$system/$bundle" ]] && { echo "left behind: /$bundle"; left=$((left + 1)); }
done
[[ $left -eq 0 ]] || fail "apt-get purge left $left of the package's files behind"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "installed, rendered the same bytes, found by lilv, desktop entry valid, purged without a trace"
