# Sourced by the tests that need a clean Debian 12: a minimal root made by
# debootstrap once and kept in the cache exactly as it came, with nothing
# installed into it, and a fresh copy of it for every run that fetches from the
# archive this machine's apt uses, for the suites a fresh install has.
#
#   fresh_clean_root DIR   copies the cached root to DIR (which must not exist)
#   inside COMMAND...      runs COMMAND in that copy, as root, with the clean
#                          environment clean_root_env sets

clean_root_cache="${XDG_CACHE_HOME:-$HOME/.cache}/gravelhound/debian-12-minbase"
clean_root_scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)"
clean_root_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root)

sudo_cmd=()
[[ $EUID -eq 0 ]] || sudo_cmd=(sudo)

fresh_clean_root() {
    clean_root="$1"
    if [[ ! -f "$clean_root_cache.complete" ]]; then
        "${sudo_cmd[@]}" rm -rf "$clean_root_cache"
        mkdir -p "$(dirname "$clean_root_cache")"
        "${sudo_cmd[@]}" debootstrap --variant=minbase bookworm "$clean_root_cache" \
            "$(bash "$clean_root_scripts/archive-uri.sh" bookworm)" > "$clean_root_cache.log" 2>&1
        touch "$clean_root_cache.complete"
    fi
    "${sudo_cmd[@]}" cp -a "$clean_root_cache" "$clean_root"
    "${sudo_cmd[@]}" cp /etc/resolv.conf "$clean_root/etc/resolv.conf"
    local suite uri
    for suite in bookworm bookworm-updates bookworm-security; do
        if uri="$(bash "$clean_root_scripts/archive-uri.sh" "$suite" 2> /dev/null)"; then
            echo "deb $uri $suite main"
        fi
    done | "${sudo_cmd[@]}" tee "$clean_root/etc/apt/sources.list" > /dev/null
}

inside() {
    "${sudo_cmd[@]}" chroot "$clean_root" "${clean_root_env[@]}" "$@"
}
