#!/usr/bin/env bash
# The Debian packages that provide the shared libraries the given binaries
# link, for the given architecture, as a Depends line: what dpkg-shlibdeps
# finds, which wants a package's control file to read the architecture from.
#
#   scripts/shlib-depends.sh ARCH BINARY...
set -euo pipefail

arch="$1"
shift
binaries=()
for binary in "$@"; do
    binaries+=("$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")")
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/debian"
printf 'Source: gravelhound\n\nPackage: gravelhound\nArchitecture: %s\n' "$arch" > "$work/debian/control"
cd "$work"
DEB_HOST_ARCH="$arch" DEB_HOST_MULTIARCH="$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)" \
    dpkg-shlibdeps -O --warnings=0 "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p'
