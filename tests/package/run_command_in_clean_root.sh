#!/usr/bin/env bash
# The run command as a newcomer first meets it: in a clean Debian 12 (a fresh
# copy of the cached debootstrap root, with nothing installed into it), a
# clone of the commit under test runs `bash scripts/run.sh` as the README
# says, as root with a clean environment. It must end well, write the renders
# and their plots, and put each format and the app where the README says.
# Then apt resolves there, installing nothing, every package the test
# command's setup would add.
#
# The setup and the configure start from nothing. Only this machine's compiler
# cache (which the test command's own build has just filled) and a cache of
# apt's downloaded packages are lent to the root, by bind mounts made in a
# mount namespace of the check's own: they go when it ends, however it ends,
# so removing the root never reaches into them.
#
#   tests/package/run_command_in_clean_root.sh [COMMIT]   (HEAD by default)
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root_dir/tests/package/clean_root.sh"

commit="$(git -C "$root_dir" rev-parse --verify "${1:-HEAD}^{commit}")"
ccache_dir="$(ccache --get-config cache_dir)"
apt_archives="${XDG_CACHE_HOME:-$HOME/.cache}/gravelhound/clean-root-apt-archives"
mkdir -p "$ccache_dir" "$apt_archives/partial"

work="$(mktemp -d)"
clean_up() { "${sudo_cmd[@]}" rm -rf "$work"; }
trap clean_up EXIT

system="$work/root"
fresh_clean_root "$system"
# At this checkout's own path, so that the compiler cache knows every path.
checkout="$root_dir"
git clone -q --no-checkout "$root_dir" "$work/clone"
git -C "$work/clone" -c advice.detachedHead=false checkout -q "$commit"
"${sudo_cmd[@]}" mkdir -p "$(dirname "$system$checkout")"
"${sudo_cmd[@]}" mv "$work/clone" "$system$checkout"
"${sudo_cmd[@]}" mkdir -p "$system/root/.cache/ccache"

with_caches() {
    "${sudo_cmd[@]}" unshare --mount --propagation private sh -ec '
        system="$1" ccache_dir="$2" apt_archives="$3"
        shift 3
        mount --bind "$ccache_dir" "$system/root/.cache/ccache"
        mount --bind "$apt_archives" "$system/var/cache/apt/archives"
        mount -t proc proc "$system/proc"
        exec chroot "$system" "$@"
    ' sh "$system" "$ccache_dir" "$apt_archives" "${clean_root_env[@]}" "$@"
}

compiles() {
    ccache --print-stats | awk '
        /^(direct|preprocessed)_cache_hit\t/ { hits += $2 }
        /^cache_miss\t/ { misses += $2 }
        END { print hits, misses }'
}

echo "The run command in a clean Debian 12, on ${commit:0:12}:"
read -r hits_before misses_before < <(compiles)
started=$SECONDS
status=0
with_caches sh -c 'cd "$0" && bash scripts/run.sh' "$checkout" > "$work/run.log" 2>&1 || status=$?
took=$((SECONDS - started))
read -r hits_after misses_after < <(compiles)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

home="$system/root"
if [[ $status -ne 0 ]]; then
    tail -n 40 "$work/run.log"
    fail "bash scripts/run.sh exited with $status"
else
    for render in clean default full-fuzz; do
        for file in "$render.wav" "$render.png"; do
            [[ -s "$system$checkout/out/$file" ]] || fail "no out/$file"
        done
    done
    [[ -f "$home/.vst3/Gravelhound.vst3/Contents/x86_64-linux/Gravelhound.so" ]] || fail "no VST3 module in ~/.vst3/Gravelhound.vst3"
    [[ -f "$home/.lv2/Gravelhound.lv2/manifest.ttl" ]] || fail "no LV2 bundle in ~/.lv2/Gravelhound.lv2"
    [[ -f "$home/.clap/Gravelhound.clap" ]] || fail "no ~/.clap/Gravelhound.clap"
    [[ -f "$home/.vst3/presets/Pellworth/Gravelhound/Glass Lead.vstpreset" ]] ||
        fail "no factory presets in ~/.vst3/presets/Pellworth/Gravelhound"
    [[ -x "$home/.local/bin/gravelhound" ]] || fail "no app at ~/.local/bin/gravelhound"
    grep -qx 'Exec=/root/.local/bin/gravelhound' "$home/.local/share/applications/gravelhound.desktop" 2> /dev/null ||
        fail "no menu entry starting ~/.local/bin/gravelhound in ~/.local/share/applications/gravelhound.desktop"
fi

hits=$((hits_after - hits_before))
compiled=$((hits + misses_after - misses_before))
# Counted over the whole machine while it ran.
echo "  took ${took} s; the compiler cache served ${hits} of ${compiled} compilations"

# The test profile, resolved where a newcomer starts: everything the run
# profile has not installed already.
with_caches bash "$checkout/scripts/setup.sh" --simulate test | sed 's/^/  /' ||
    fail "apt cannot resolve the test profile's packages in a clean Debian 12"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "  exit 0, renders and plots in out/, VST3, LV2, CLAP, the app and its menu entry in place"
