#!/usr/bin/env bash
# scripts/archive-uri.sh over sources written both ways apt reads them, as
# they are found in the wild: one-line entries with bracketed options,
# comments and source-only lines, and deb822 stanzas with continued fields and
# turned-off entries. apt is pointed at them through APT_CONFIG.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts"

cat > "$work/sources.list" <<'LIST'
# deb http://commented.example/debian bookworm main
deb-src http://source-only.example/debian bookworm main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://list.example/debian/ bookworm main contrib
LIST
cat > "$work/parts/local.list" <<'LIST'
deb http://parts-list.example/debian bookworm-backports main
LIST
cat > "$work/parts/debian.sources" <<'SOURCES'
Types: deb
URIs: http://turned-off.example/debian-security
Suites: bookworm-security
Enabled: no

# The security archive, for a second suite too.
Types: deb-src deb
URIs: http://stanza.example/debian-security
 http://second-uri.example/debian-security
Suites: trixie-security
 bookworm-security
Components: main
SOURCES
cat > "$work/parts/source-only.sources" <<'SOURCES'
Types: deb-src
URIs: http://source-only.example/debian
Suites: bookworm-updates
SOURCES
cat > "$work/apt.conf" <<CONF
Dir::Etc::sourcelist "$work/sources.list";
Dir::Etc::sourceparts "$work/parts";
CONF

failures=0
# suite, expected address ("" when no entry may serve it)
while read -r suite expected; do
    got="$(APT_CONFIG="$work/apt.conf" bash "$here/../../scripts/archive-uri.sh" "$suite" 2> "$work/error")" || got=""
    if [[ "$got" != "$expected" ]]; then
        echo "FAIL: $suite: got '${got}', expected '${expected}'"
        failures=$((failures + 1))
    elif [[ -z "$expected" ]] && ! grep -q "serves $suite" "$work/error"; then
        echo "FAIL: $suite: no line naming the suite on failure"
        failures=$((failures + 1))
    fi
done <<'CASES'
bookworm http://list.example/debian
bookworm-backports http://parts-list.example/debian
bookworm-security http://stanza.example/debian-security
trixie-security http://stanza.example/debian-security
bookworm-updates
bookworm-proposed-updates
CASES
exit $((failures != 0))
