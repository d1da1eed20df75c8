#!/usr/bin/env bash
# The browser's page: set up what it needs, build the chain as WebAssembly,
# the Web Audio Module and the page around it (build/site/, zipped as
# build/dist/gravelhound-VERSION-web.zip), and serve the site on this
# machine's loopback address, printing the address to open. Ctrl-C stops it.
#
#   web.sh [PORT]    (default 8000; 0 takes any free port)
set -euo pipefail
source "$(dirname "$0")/env.sh"

port="${1:-8000}"
bash "$root/scripts/setup.sh" web
configure > /dev/null
build --target gravelhound_web_chain
build --target gravelhound_site
echo "Serving $build_dir/site; open this address in a browser (Ctrl-C stops):"
exec node "$root/page/serve.mjs" "$build_dir/site" "$port"
