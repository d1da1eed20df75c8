# Sourced by the tests that need a clean Debian system: a minimal root made by
# debootstrap once and kept in the cache exactly as it came, with nothing
# installed into it, and a fresh copy of it for every run that fetches from the
# archive this machine's apt uses, for the suites a fresh install has.
#
#   fresh_clean_root DIR [SUITE]
#                          copies the cached root of SUITE (bookworm, the
#                          default, or bullseye or trixie) to DIR (which must
#                          not exist)
#   inside COMMAND...      runs COMMAND in that copy, as root, with the clean
#                          environment clean_root_env sets

clean_root_caches="${XDG_CACHE_HOME:-$HOME/.cache}/gravelhound"
clean_root_scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
clean_root_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root)

sudo_cmd=()
[[ $EUID -eq 0 ]] || sudo_cmd=(sudo)

source "$clean_root_scripts/private-apt.sh"

fresh_clean_root() {
    clean_root="$1"
    local release="${2:-bookworm}" number cache
    case "$release" in bullseye) number=11 ;; bookworm) number=12 ;; trixie) number=13 ;; esac
    cache="$clean_root_caches/debian-$number-minbase"
    (
        # Tests that run at once wait for the one making the root.
        flock 9
        if [[ ! -f "$cache.complete" ]]; then
            "${sudo_cmd[@]}" rm -rf "$cache"
            "${sudo_cmd[@]}" debootstrap --variant=minbase "$release" "$cache" \
                "$(archive_for "$release")" > "$cache.log" 2>&1
            touch "$cache.complete"
        fi
    ) 9> "$(mkdir -p "$clean_root_caches" && echo "$cache.lock")"
    "${sudo_cmd[@]}" cp -a "$cache" "$clean_root"
    "${sudo_cmd[@]}" cp /etc/resolv.conf "$clean_root/etc/resolv.conf"
    # The release itself from the archive it comes from, and its updates
    # wherever this machine's apt reads them.
    local suite uri
    {
        echo "deb $(archive_for "$release") $release main"
        for suite in "$release-updates" "$release-security"; do
            if uri="$(bash "$clean_root_scripts/archive-uri.sh" "$suite" 2> /dev/null)"; then
                echo "deb $uri $suite main"
            fi
        done
    } | "${sudo_cmd[@]}" tee "$clean_root/etc/apt/sources.list" > /dev/null
}

inside() {
    "${sudo_cmd[@]}" chroot "$clean_root" "${clean_root_env[@]}" "$@"
}
