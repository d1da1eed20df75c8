#!/usr/bin/env bash
# The 64-bit PC release unpacked by a user with an empty home, in a fresh copy
# of a clean Debian root (bullseye, bookworm or trixie) with only what a
# desktop has installed (ALSA, X11's libraries, a font) and the tools the
# checks use. The user runs the README's lines, then:
#   - the archive holds the VST3 bundle, the LV2 bundle, the CLAP, the
#     renderer, the app and the factory presets (the main build's), each
#     where hosts and the shell look in a home folder, and nothing else;
#   - gravelhound-render, on the PATH the README sets, finding the plug-in in
#     ~/.vst3 by itself, renders the demo riff to the same bytes as the main
#     build's renderer and plug-in;
#   - lilv finds the LV2 in ~/.lv2 with its presets, and lv2apply plays the
#     riff through it to the bytes the main build's renderer plays;
#   - our CLAP host's tests pass against the CLAP and the VST3 in the home;
#   - the VST3 module's tests pass against ~/.vst3/Gravelhound.vst3;
#   - the app opens its window on a virtual display and ends cleanly when
#     asked to.
# The test binaries are the release build's, built against Debian 11 as the
# archive is, so they run in each root.
#
#   tests/package/linux_archive_in_a_fresh_home.sh ARCHIVE MAIN_BUILD_DIR RELEASE_BUILD_DIR SUITE
set -euo pipefail

root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
archive="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
main_build="$(cd "$2" && pwd)"
release_build="$(cd "$3" && pwd)"
suite="$4"
source "$root_dir/tests/package/clean_root.sh"

work="$(mktemp -d)"
clean_up() { "${sudo_cmd[@]}" rm -rf --one-file-system "$work"; }
trap clean_up EXIT

system="$work/root"
fresh_clean_root "$system" "$suite"

# Everything run in the root runs in mount and process namespaces of its own:
# /proc and /dev/shm are mounted there alone and go with the namespace, and
# every process started inside (Xvfb, the app) ends with it, however the test
# ends (unshare takes the namespace's first process with it when it is
# killed), so the trap has nothing to unmount or stop before removing the
# root. That first process is a shell of the check's own, not the command:
# the first process of a namespace hears only the signals it has a handler
# for, and xvfb-run, made first, would wait for ever for its server's signal.
# The user's commands run in a network namespace of their own too, which
# gives each virtual display a socket name apart from those of the displays
# of tests running beside this one.
in_root() {
    local namespaces=(--mount --propagation private --pid --fork --kill-child --mount-proc="$system/proc")
    if [[ "$1" == --offline ]]; then
        namespaces+=(--net)
        shift
    fi
    "${sudo_cmd[@]}" unshare "${namespaces[@]}" sh -ec '
        system="$1"
        shift
        mount -t tmpfs -o mode=1777 shm "$system/dev/shm"
        # With "|| exit" the shell stays first in the namespace while chroot
        # runs: a shell may replace itself with a last command on its own.
        chroot "$system" "$@" || exit $?
    ' sh "$system" "$@"
}

# What a desktop has that the archive's binaries load: ALSA (which the app
# links), the X11 libraries the framework opens when it shows a window, and
# a font. Then the checks' own tools, and the libraries the test binaries
# link (lilv comes with lilv-utils).
desktop=(libasound2 libx11-6 libxext6 libxcursor1 libxinerama1 libxrandr2 libxss1 fonts-dejavu-core)
tools=(lilv-utils xvfb xauth x11-utils libxtst6)
apt=(apt-get -o Dpkg::Use-Pty=0 -y -qq)
if ! { in_root "${apt[@]}" update &&
       in_root env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install --no-install-recommends \
           "${desktop[@]}" "${tools[@]}"; } > "$work/apt.log" 2>&1; then
    tail -n 20 "$work/apt.log"
    echo "FAIL: apt could not install the desktop's libraries and the checks' tools in $suite"
    exit 1
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The README's lines, read from its block for any Linux on a PC; each later
# session of the user's sets the PATH as its export line does.
readme_lines="$(awk '/^### / { section = /^### Any Linux/ } section && /^```/ { if (fenced) exit; fenced = 1; next }
                     section && fenced' "$root_dir/README.md")"
path_lines="$(grep '^export ' <<< "$readme_lines" || true)"
[[ -n "$path_lines" ]] ||
    { echo "FAIL: the README's block for any Linux sets no PATH:"$'\n'"$readme_lines"; exit 1; }

user=player
user_home="/home/$user"
home="$system$user_home"
inside useradd --uid 1000 --user-group --no-create-home --home-dir "$user_home" --shell /bin/bash "$user"
"${sudo_cmd[@]}" install -d -o 1000 -g 1000 -m 755 "$home"
"${sudo_cmd[@]}" install -o 1000 -g 1000 -m 644 "$archive" "$home/"

# A command of the user's, in their home, as a login shell starts it.
as_user() {
    local script="$1"
    shift
    in_root --offline setpriv --reuid=1000 --regid=1000 --clear-groups \
        env -i HOME="$user_home" USER="$user" LOGNAME="$user" SHELL=/bin/bash LANG=C.UTF-8 \
            PATH=/usr/local/bin:/usr/bin:/bin "$@" \
        bash -ec "cd; $script"
}
# With the PATH the README sets.
as_user_with_path() {
    local script="$1"
    shift
    as_user "$path_lines"$'\n'"$script" "$@"
}

as_user "$readme_lines" || { echo "FAIL: the README's lines failed as a user runs them"; exit 1; }

# The files the test binaries read from their build's paths, at the same paths
# in the root: the fuzzers' damaged-state seeds, the processor's and the
# component's, and the main build's module render; and the folder the module
# tests write their own render to.
source_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$release_build/CMakeCache.txt")"
reference_render="$(sed -n 's/^GRAVELHOUND_REFERENCE_MODULE_RENDER:FILEPATH=//p' "$release_build/CMakeCache.txt")"
built_in="$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$release_build/CMakeCache.txt")"
checks=/opt/checks
"${sudo_cmd[@]}" mkdir -p "$system$checks" "$system$source_dir/fuzz/corpus" "$system$(dirname "$reference_render")"
"${sudo_cmd[@]}" cp -R "$source_dir/fuzz/corpus/state" "$source_dir/fuzz/corpus/component-state" "$system$source_dir/fuzz/corpus/"
"${sudo_cmd[@]}" cp "$reference_render" "$system$reference_render"
"${sudo_cmd[@]}" install -d -o 1000 -g 1000 "$system$built_in/tests/module"
"${sudo_cmd[@]}" cp "$release_build/tests/clap/gravelhound_clap_tests" "$release_build/tests/module/gravelhound_module_tests" \
    "$root_dir/demo/dry-riff.wav" "$system$checks/"

# What it holds.
source "$root_dir/tests/package/release_files.sh"
presets=("$main_build"/presets/VST3/*.vstpreset)
expected_files="$(release_files x86_64 "$main_build/presets/VST3" app)"
actual_files="$(cd "$home" && find . -type f ! -name "$(basename "$archive")" | sed 's|^\./||' | LC_ALL=C sort)"
[[ "$actual_files" == "$expected_files" ]] || fail "the archive holds:"$'\n'"$actual_files"
for preset in "${presets[@]}"; do
    cmp -s "$preset" "$home/.vst3/presets/Pellworth/Gravelhound/$(basename "$preset")" ||
        fail "$(basename "$preset") is not the main build's"
done

# How far one 32-bit float WAV file is from another, for a FAIL line.
how_far() {
    python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
from audio_files import read_float_samples
a, b = read_float_samples(sys.argv[2]), read_float_samples(sys.argv[3])
if len(a) != len(b):
    print("%d samples against %d" % (len(a), len(b)))
else:
    differ = [abs(x - y) for x, y in zip(a, b) if x != y]
    print("%d of %d samples differ, by up to %.3g" % (len(differ), len(a), max(differ, default=0.0)))
' "$root_dir/tests" "$1" "$2"
}

# The renderer, finding the plug-in in ~/.vst3 by itself.
"$main_build/tools/gravelhound-render" --plugin "$main_build/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3" \
    "$root_dir/demo/dry-riff.wav" "$work/expected.wav" > /dev/null
if ! as_user_with_path "gravelhound-render $checks/dry-riff.wav rendered.wav > /dev/null"; then
    fail "the archive's gravelhound-render failed"
elif ! cmp -s "$work/expected.wav" "$home/rendered.wav"; then
    fail "the archive's renderer and plug-in render differently from the main build: $(how_far "$work/expected.wav" "$home/rendered.wav")"
fi

# lilv, as LV2 hosts find plug-ins in a home folder. Read whole first: grep -q
# stops reading at the first match, and lv2info, still writing, would end on
# a broken pipe.
lv2_plugins="$(as_user lv2ls || true)"
grep -qx 'urn:pellworth:gravelhound' <<< "$lv2_plugins" || fail "lilv does not find urn:pellworth:gravelhound in ~/.lv2"
lv2_description="$(as_user 'lv2info urn:pellworth:gravelhound' || true)"
grep -qx '[[:space:]]*Glass Lead' <<< "$lv2_description" || fail "lilv lists no Glass Lead preset for the LV2"
# lv2apply, in lilv-utils from Debian 11 on, wants as many channels as the
# plug-in has inputs, and writes the format it reads: the riff in stereo, as
# 32-bit float.
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from lv2proc_offline import stereo_riff; stereo_riff(sys.argv[2], sys.argv[3])' \
    "$root_dir/tests/lv2" "$root_dir/demo/dry-riff.wav" "$work/dry-stereo.wav"
"${sudo_cmd[@]}" cp "$work/dry-stereo.wav" "$system$checks/"
"$main_build/tools/gravelhound-render" --plugin "$main_build/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3" \
    "$work/dry-stereo.wav" "$work/expected-stereo.wav" > /dev/null
if ! as_user "lv2apply -i $checks/dry-stereo.wav -o lv2apply.wav urn:pellworth:gravelhound > /dev/null"; then
    fail "lv2apply failed to play the riff through the LV2"
elif ! apart="$(how_far "$work/expected-stereo.wav" "$home/lv2apply.wav")" || [[ "$apart" != "0 of "* ]]; then
    # Its samples: the WAV file's other chunks are libsndfile's.
    fail "lv2apply plays the LV2 differently from the main build's renderer: $apart"
fi

# A test binary's run, as the user, against the plug-ins in the home; its
# output only when it fails.
passes() {
    local what="$1" script="$2"
    if ! as_user "$script" GRAVELHOUND_VST3_UNDER_TEST="$user_home/.vst3/Gravelhound.vst3" \
            GRAVELHOUND_CLAP_UNDER_TEST="$user_home/.clap/Gravelhound.clap" > "$work/$what.log" 2>&1; then
        tail -n 40 "$work/$what.log"
        fail "$what failed against the archive's plug-ins"
    fi
}

# Our CLAP host's tests, the editor's among them on a virtual display.
display="xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24'"
passes "the CLAP tests" "$display $checks/gravelhound_clap_tests"

# The VST3 module's tests, all but those that use their build's paths for
# more than inputs: the LV2's, which load the build's LV2 bundle, and the
# renderer's automation, which runs the build's renderer beside the module.
passes "the VST3 module tests" \
    "$checks/gravelhound_module_tests --gtest_filter='BuiltModule.*-BuiltModule.AFuzzSwellAtTheInterfaceSoundsAsTheRenderersAutomation'"

# The app, started as a user starts it from the PATH, on a virtual display:
# its window shown, then asked to end as a session's end asks it.
app_script='
gravelhound > app.log 2>&1 &
app=$!
for tries in $(seq 600); do
    if xwininfo -root -tree | grep -q "\"Gravelhound\""; then
        kill -TERM $app
        status=0
        wait $app || status=$?
        [ $status -eq 0 ] || { echo "the app ended with status $status when asked to end"; exit 1; }
        exit 0
    fi
    kill -0 $app 2> /dev/null || { status=0; wait $app || status=$?; echo "the app ended with status $status before it showed its window"; exit 1; }
    sleep 0.1
done
echo "the app showed no Gravelhound window in a minute"
exit 1
'
if ! app_problem="$(as_user_with_path "$display sh -c '$app_script'" 2>&1)"; then
    fail "${app_problem:-the app failed on a virtual display}"$'\n'"$(cat "$home/app.log" 2> /dev/null)"
fi

if ((failures)); then
    echo "$failures check(s) failed in $suite"
    exit 1
fi
echo "The PC archive in a fresh home on $suite: complete, renders as the main build, lilv finds and plays its LV2 as the main build, its CLAP and VST3 pass their tests, and the app opens its window."
