#!/usr/bin/env bash
# The Windows installer in a fresh Wine prefix, as a user's first install on a
# clean system: a silent install; every file in its place, byte for byte what
# the build made, and the uninstaller in the list of installed programs; the
# module conformance tests passing against the installed VST3, and Steinberg's
# validator and moduleinfotool (built for Windows, in VALIDATORS_BIN when
# given) too; then a silent uninstall that takes every file and the list's
# entry away again.
#
#   tests/package/windows_installer_under_wine.sh SETUP WINDOWS_BUILD_DIR PRESET_DIR [VALIDATORS_BIN]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
setup="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
build="$(cd "$2" && pwd)"
presets="$(cd "$3" && pwd)"
validators="${4:-}"
artefacts="$build/Gravelhound_artefacts/Release"

work="$(mktemp -d)"
prefix="$work/prefix"
trap 'WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

run() { "$root/scripts/wine-run.sh" "$prefix" "$@"; }
settle() { WINEPREFIX="$prefix" /usr/lib/wine/wineserver -w; }
drive="$prefix/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gravelhound'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Where each part belongs, and what it must be.
declare -A installed=(
    ["Program Files/Common Files/VST3/Gravelhound.vst3/Contents/x86_64-win/Gravelhound.vst3"]="$artefacts/VST3/Gravelhound.vst3/Contents/x86_64-win/Gravelhound.vst3"
    ["Program Files/Common Files/VST3/Gravelhound.vst3/Contents/Resources/moduleinfo.json"]="$artefacts/VST3/Gravelhound.vst3/Contents/Resources/moduleinfo.json"
    ["Program Files/Common Files/CLAP/Gravelhound.clap"]="$artefacts/CLAP/Gravelhound.clap"
    ["Program Files/Gravelhound/Gravelhound.exe"]="$artefacts/Standalone/Gravelhound.exe"
)
for preset in "$presets"/*.vstpreset; do
    installed["ProgramData/VST3 Presets/Pellworth/Gravelhound/$(basename "$preset")"]="$preset"
done
others=("Program Files/Gravelhound/Uninstall.exe" "ProgramData/Microsoft/Windows/Start Menu/Programs/Gravelhound.lnk")

run "$setup" /S
settle

for path in "${!installed[@]}"; do
    cmp -s "$drive/$path" "${installed[$path]}" || fail "C:/$path is not the build's"
done
for path in "${others[@]}"; do
    [[ -f "$drive/$path" ]] || fail "no C:/$path"
done

entry="$(run reg query "$key" 2>/dev/null | tr -d '\r' || true)"
for value in "DisplayName    REG_SZ    Gravelhound" "Publisher    REG_SZ    Pellworth" "DisplayVersion    REG_SZ    1.0.0" \
             "QuietUninstallString    REG_SZ    \"C:\\Program Files\\Gravelhound\\Uninstall.exe\" /S"; do
    grep -qF "$value" <<< "$entry" || fail "the uninstall entry lacks: $value"
done
size="$(sed -n 's/.*EstimatedSize *REG_DWORD *0x\([0-9a-f]*\).*/\1/p' <<< "$entry")"
[[ -n "$size" && $((16#$size)) -gt 1000 ]] || fail "the uninstall entry's size is '${size:-missing}'"

# The installed VST3 holds to the same conformance tests as the built one, and
# to the same validators.
vst3='C:\Program Files\Common Files\VST3\Gravelhound.vst3'
GRAVELHOUND_VST3_UNDER_TEST="$vst3" \
    run "$build/tests/module/gravelhound_module_tests.exe" --gtest_brief=1 || fail "the module tests fail against the installed VST3"
if [[ -n "$validators" ]]; then
    python3 "$root/tests/validators/steinberg_validator.py" "$root/scripts/wine-run.sh" "$prefix" \
        "$validators/validator.exe" "$vst3" || fail "Steinberg's validator fails the installed VST3"
    run "$validators/moduleinfotool.exe" -validate -path "$vst3" \
        || fail "moduleinfotool finds the installed VST3's moduleinfo.json not its module's"
else
    echo "No Windows validators given: Steinberg's validator and moduleinfotool do not run on the installed VST3."
fi

run 'C:\Program Files\Gravelhound\Uninstall.exe' /S
settle

for path in "${!installed[@]}" "${others[@]}" "Program Files/Gravelhound" "Program Files/Common Files/VST3/Gravelhound.vst3" \
            "ProgramData/VST3 Presets"; do
    [[ ! -e "$drive/$path" ]] || fail "the uninstaller left C:/$path"
done
run reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry stays"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
passed="the module tests"
[[ -z "$validators" ]] || passed+=", Steinberg's validator and moduleinfotool"
echo "installed silently in its places with its uninstall entry ($((16#$size)) KiB), passed $passed there, uninstalled without a trace"
