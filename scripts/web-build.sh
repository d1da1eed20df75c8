#!/usr/bin/env bash
# Builds the chain for browsers (web/) with Debian's emscripten, into a build
# folder of its own (build-web/ beside the main one, or the folder given), and
# prints the path of the module it wrote; the loader is beside it.
#
#   web-build.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/env.sh"

web_dir="${1:-$build_dir-web}"
emcmake cmake -S "$root/web" -B "$web_dir" -G Ninja > /dev/null
cmake --build "$web_dir" >&2
echo "$web_dir/gravelhound-chain.wasm"
