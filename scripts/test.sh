#!/usr/bin/env bash
# The test command: set up the machine, build everything, run every test.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$root/scripts/setup.sh"
configure
build
ctest --test-dir "$build_dir" --output-on-failure --timeout 1200
