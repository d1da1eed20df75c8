#!/usr/bin/env bash
# The main job: set up the machine, build the plug-in (VST3, LV2 and CLAP), the app
# and the renderer, install them where Linux hosts and desktops look for a
# user's own, and play the demo riff through the plug-in at a few settings.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$root/scripts/setup.sh" run
configure
build --target Gravelhound_VST3 Gravelhound_LV2 Gravelhound_CLAP Gravelhound_Standalone gravelhound-render \
    gravelhound_factory_presets

# Each format where Linux hosts and desktops look for a user's own.
artefacts="$build_dir/Gravelhound_artefacts/Release"
bundle="$artefacts/VST3/Gravelhound.vst3"
install_bundle() {
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "$(basename "$1") installed to $2/$(basename "$1")"
}
install_bundle "$bundle" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Gravelhound.lv2" "$HOME/.lv2"
install_bundle "$artefacts/CLAP/Gravelhound.clap" "$HOME/.clap"

# The factory presets where VST3 hosts look for a user's presets of the plug-in.
presets="$HOME/.vst3/presets/Pellworth/Gravelhound"
mkdir -p "$presets"
cp "$build_dir/presets/VST3/"*.vstpreset "$presets/"
echo "$(ls "$presets" | wc -l) factory presets installed to $presets"

app="$HOME/.local/bin/gravelhound"
applications="$HOME/.local/share/applications"
icons="$HOME/.local/share/icons/hicolor/256x256/apps"
mkdir -p "$(dirname "$app")" "$applications" "$icons"
install -m 755 "$artefacts/Standalone/Gravelhound" "$app"
install -m 644 "$root/resources/icon.png" "$icons/gravelhound.png"
sed "s|@GRAVELHOUND_APP@|$app|" "$root/app/gravelhound.desktop.in" > "$applications/gravelhound.desktop"
echo "The app installed to $app, in the desktop's menu as Gravelhound"

render="$build_dir/tools/gravelhound-render"
demo="$root/demo/dry-riff.wav"
out="$root/out"
mkdir -p "$out"

render_demo() {
    local name="$1"; shift
    printf '%-10s ' "$name:"
    "$render" --plugin "$bundle" "$@" --plot "$out/$name.png" "$demo" "$out/$name.wav"
}

render_demo clean --set Fuzz=0 --set Bias=0
render_demo default
render_demo full-fuzz --set Fuzz=11 --set "Glassy Cleans=on"

echo
echo "The dry riff:     $demo"
echo "Renders, plots:   $out/{clean,default,full-fuzz}.{wav,png}"
echo "Render your own:  $render --help"
echo "Play live:        gravelhound (JACK or ALSA; Options sets the audio device and shows every knob)"
