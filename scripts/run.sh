#!/usr/bin/env bash
# The main job: set up the machine, build the plug-in and install the VST3 bundle
# where Linux hosts look for it.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$root/scripts/setup.sh"
configure
build --target Gravelhound_VST3

bundle="$build_dir/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3"
dest="$HOME/.vst3"
mkdir -p "$dest"
rm -rf "$dest/Gravelhound.vst3"
cp -R "$bundle" "$dest/"
echo "Gravelhound.vst3 installed to $dest/Gravelhound.vst3"
