#!/usr/bin/env bash
# Prints the address of the Debian archive that this machine's apt fetches
# SUITE's packages from (bookworm, bookworm-security, ...), so that what the
# scripts fetch for themselves (a clean root, source packages) comes from the
# same place: a mirror of the user's own, if that is what apt uses.
#
#   scripts/archive-uri.sh SUITE
#
# Reads the one-line sources.list files and the deb822 .sources files where
# apt reads them, skipping entries turned off ("Enabled: no"); fails, naming
# the suite, when no entry serves it.
set -euo pipefail

suite="${1:?usage: archive-uri.sh SUITE}"
eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"

shopt -s nullglob
one_line=()
[[ -f "$list" ]] && one_line+=("$list")
one_line+=("$parts"*.list)
deb822=("$parts"*.sources)

# One-line entries: "deb [options] URI SUITE COMPONENT...", the options in
# brackets possibly holding spaces.
from_one_line() {
    (($#)) || return 0
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$@" |
        awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }'
}

# deb822 stanzas: "Field: value" lines, a line that begins with a space
# continuing the field above, and a blank line (or a file's end) ending the
# stanza.
from_deb822() {
    (($#)) || return 0
    awk -v suite="$suite" '
        function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
        function has(list, word) { return (" " list " ") ~ ("[ \t]" word "[ \t]") }
        function stanza_end() {
            if (tolower(value["enabled"]) != "no" && has(value["types"], "deb") && has(value["suites"], suite)) {
                split(value["uris"], uris, " ")
                print uris[1]
                delete value
                exit
            }
            delete value
        }
        FNR == 1 { stanza_end() }
        /^#/ { next }
        /^[ \t]*$/ { stanza_end(); next }
        /^[ \t]/ { value[field] = value[field] " " trim($0); next }
        {
            field = tolower(substr($0, 1, index($0, ":") - 1))
            value[field] = trim(substr($0, index($0, ":") + 1))
        }
        END { stanza_end() }
    ' "$@"
}

uri="$(from_one_line "${one_line[@]}")"
[[ -n "$uri" ]] || uri="$(from_deb822 "${deb822[@]}")"
if [[ -z "$uri" ]]; then
    echo "archive-uri: no apt source on this machine serves $suite" >&2
    exit 1
fi
echo "${uri%/}"
