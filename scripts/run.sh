#!/usr/bin/env bash
# The main job: set up the machine, build the plug-in and its renderer, install
# the VST3 bundle where Linux hosts look for it, and play the demo riff through
# it at a few settings.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$root/scripts/setup.sh"
configure
build --target Gravelhound_VST3 gravelhound-render

bundle="$build_dir/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3"
dest="$HOME/.vst3"
mkdir -p "$dest"
rm -rf "$dest/Gravelhound.vst3"
cp -R "$bundle" "$dest/"
echo "Gravelhound.vst3 installed to $dest/Gravelhound.vst3"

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
