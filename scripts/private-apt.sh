# Sourced by the scripts that fetch Debian packages for themselves: an apt of
# their own, in a work folder, reading the archive this machine's apt uses (for
# any suite that archive serves) and never touching the machine's own apt
# configuration or state.
#
#   private_apt DIR LINE [OPTION...]
#                             writes LINE as DIR's source list, sets the array
#                             apt_options to point every apt path into DIR
#                             (and to the further apt options given), and reads
#                             the index
#   archive_for SUITE         the archive address for SUITE: the one apt reads
#                             SUITE from, or else the one it reads this
#                             system's release from (Debian's archives serve
#                             the releases before and after it as well)

archive_for() {
    local scripts
    scripts="$(dirname "${BASH_SOURCE[0]}")"
    bash "$scripts/archive-uri.sh" "$1" 2> /dev/null || bash "$scripts/archive-uri.sh" bookworm
}

private_apt() {
    local dir="$1" line="$2"
    shift 2
    mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial" "$dir/parts"
    : > "$dir/status"
    echo "$line" > "$dir/sources.list"
    apt_options=(
        -o "Dir::Etc::SourceList=$dir/sources.list"
        -o "Dir::Etc::SourceParts=$dir/parts"
        -o "Dir::State=$dir/state"
        -o "Dir::State::status=$dir/status"
        -o "Dir::Cache=$dir/cache"
        -o "APT::Sandbox::User=root"
        "$@"
    )
    apt-get "${apt_options[@]}" -qq update
}
