#!/usr/bin/env bash
# The test command: set up the machine, build everything, run every test; then
# the Windows module under Wine, the ARM build under qemu, the sanitizer builds
# and the fuzzers.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$root/scripts/setup.sh" test

# The field's own VST3 validators, built from their sources beside the project
# (cached per source hash) and run by the suite against the built module.
validators="${GRAVELHOUND_VALIDATORS:-$root/../shared/validators}"
validators_bin=""
if [[ -f "$validators/build.sh" ]]; then
    validators_bin="$(bash "$validators/build.sh" | tail -n 1)"
else
    echo "No VST3 validators at $validators: Steinberg's validator, pluginval and moduleinfotool do not run."
fi

vst3sdk=""
[[ -d "$validators/vst3sdk/public.sdk" ]] && vst3sdk="$validators/vst3sdk"
configure -DGRAVELHOUND_VALIDATORS_BIN="$validators_bin" -DGRAVELHOUND_VST3SDK="$vst3sdk"
build
ctest --test-dir "$build_dir" --output-on-failure --timeout 1200

# The browser's site, zipped by the build and played from the zip above.
mkdir -p "$root/dist"
cp "$build_dir/dist/gravelhound-"*-web.zip "$root/dist/"

# The run command where a newcomer starts: a clone of this commit in a clean
# Debian 12, with the compiler cache the build above has just filled; and
# there, every package of the test profile resolved by apt.
bash "$root/tests/package/run_command_in_clean_root.sh"

# The Linux release for 64-bit PCs: built against Debian 11 with every library
# beyond the C and C++ runtimes linked in, and the tests a build for another
# system runs, against Debian 11's C library, held bit for bit to the build
# above. Then what it ships: its binaries' needs read from them, its archive
# unpacked into a fresh home in Debian 11, 12 and 13, and the Debian package of
# the same binaries held to lintian (no error may remain), then installed,
# used and purged in Debian 12 and 13.
configure_portable amd64
cmake --build "$(portable_dir amd64)" --parallel "$(nproc)"
xvfb-run --auto-servernum ctest --test-dir "$(portable_dir amd64)" --output-on-failure --timeout 1200
release="$(bash "$root/scripts/package-linux.sh" "$(portable_dir amd64)" "$root/dist" "$build_dir/presets/VST3")"
deb="$(bash "$root/scripts/package-deb.sh" "$(portable_dir amd64)" "$root/dist" "$build_dir/presets/VST3")"
/usr/bin/python3 "$root/tests/package/release_binaries_link.py" "$release" "$deb"
for system in bullseye bookworm trixie; do
    bash "$root/tests/package/linux_archive_in_a_fresh_home.sh" "$release" "$build_dir" "$(portable_dir amd64)" "$system"
done
lintian --fail-on error --display-info "$deb"
for system in bookworm trixie; do
    bash "$root/tests/package/deb_in_clean_root.sh" "$deb" "$build_dir" "$system"
done

# The Windows module, cross-built, and the same conformance tests built for
# Windows and run under Wine, on a virtual display for the editor. They compare
# its output with the Linux module's render from the run above. The validators,
# built for Windows too, run there on the Windows module.
windows_validators_bin=""
if [[ -f "$validators/build-windows.sh" ]]; then
    windows_validators_bin="$(bash "$validators/build-windows.sh" "$(windows_deps)" | tail -n 1)"
elif [[ -n "$validators_bin" ]]; then
    echo "No build-windows.sh in $validators: the validators do not run on the Windows module."
fi
configure_windows -DGRAVELHOUND_VALIDATORS_BIN="$windows_validators_bin"
cmake --build "$windows_dir" --parallel "$(nproc)"
xvfb-run --auto-servernum ctest --test-dir "$windows_dir" --output-on-failure --timeout 1200

# The Windows installer of what was just tested, installed silently in a fresh
# Wine prefix, tested there (by the Windows validators too) and uninstalled.
setup="$(bash "$root/scripts/package-windows.sh" "$windows_dir" "$root/dist" "$build_dir/presets/VST3")"
xvfb-run --auto-servernum bash "$root/tests/package/windows_installer_under_wine.sh" "$setup" "$windows_dir" \
    "$build_dir/presets/VST3" "$windows_validators_bin"

# The Linux release for 64-bit ARM, built the same way, and only what its
# tests run there: under qemu's emulator, against Debian 11's C library, the
# vector maths over every float, the module, LV2 and CLAP tests, and renders at
# every kind of setting, all held bit for bit to the main build above. Then its
# archive, its binaries' needs read from them, unpacked into a fresh home and
# played there.
configure_portable arm64
cmake --build "$(portable_dir arm64)" --parallel "$(nproc)" --target Gravelhound_VST3 Gravelhound_LV2 Gravelhound_CLAP \
    gravelhound-render gravelhound_vector_maths_tests gravelhound_module_tests gravelhound_module_realtime_tests \
    gravelhound_clap_tests
ctest --test-dir "$(portable_dir arm64)" --output-on-failure --timeout 1200
arm64_release="$(bash "$root/scripts/package-linux.sh" "$(portable_dir arm64)" "$root/dist" "$build_dir/presets/VST3")"
/usr/bin/python3 "$root/tests/package/release_binaries_link.py" "$arm64_release"
bash "$root/tests/package/arm64_archive_in_a_fresh_home.sh" "$arm64_release" "$build_dir" "$(portable_dir arm64)"

# AddressSanitizer with UndefinedBehaviorSanitizer: the whole suite again, and
# each fuzzer for a bounded time.
configure_sanitized asan "address,undefined"
cmake --build "$(sanitized_dir asan)" --parallel "$(nproc)"
ctest --test-dir "$(sanitized_dir asan)" --output-on-failure --timeout 1200

# ThreadSanitizer: the audio, state, automation and editor threads together.
configure_sanitized tsan thread
cmake --build "$(sanitized_dir tsan)" --parallel "$(nproc)" --target gravelhound_tests
ctest --test-dir "$(sanitized_dir tsan)" --output-on-failure --timeout 1200 -R '^Concurrency\.'

# RealtimeSanitizer: processBlock under every setting, the VST3 module's
# process call and the LV2's run as hosts call them, and the app's JACK
# callback, marked non-blocking.
configure_sanitized rtsan realtime
cmake --build "$(sanitized_dir rtsan)" --parallel "$(nproc)" --target gravelhound_realtime_tests \
    gravelhound_module_realtime_tests Gravelhound_Standalone jack_realtime_section jack-play-record
ctest --test-dir "$(sanitized_dir rtsan)" --output-on-failure --timeout 1200 -R '^Realtime\.'
