#!/usr/bin/env bash
# Renders the picture-show frames behind the knob:
#   resources/art/frameNNN.svg  ->  resources/frameNNN.png
# and the app's icon, the hound's head cut square from the first frame:
#   resources/art/frame000.svg  ->  resources/icon.png
# Each PNG is 1920 px wide at its own height (the player stretches every
# frame to the window) and is quantised to an 8-bit palette with fixed
# options and no metadata, so running this twice gives identical bytes.
#
# Needs rsvg-convert (Debian: librsvg2-bin) and pngquant (Debian: pngquant).
# The SVGs themselves come from make_svgs.py; re-run that first after
# editing it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(cd "$here/.." && pwd)"

for tool in rsvg-convert pngquant od; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "render.sh: '$tool' is not installed." >&2
        echo "render.sh: on Debian: apt-get install -y librsvg2-bin pngquant" >&2
        exit 1
    fi
done

width=1920
heights=(1080 1036 1036 1044 1044 1035 1035 1035 1032 1031 1031 1012)

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Reads big-endian unsigned bytes from a file: be_uint FILE OFFSET COUNT
be_uint() {
    local v=0 b
    for b in $(od -An -tu1 -j "$2" -N "$3" "$1"); do
        v=$(( v * 256 + b ))
    done
    echo "$v"
}

for i in "${!heights[@]}"; do
    name="$(printf 'frame%03d' "$i")"
    h="${heights[$i]}"
    svg="$here/$name.svg"
    png="$out/$name.png"
    if [[ ! -f "$svg" ]]; then
        echo "render.sh: missing $svg (run make_svgs.py)" >&2
        exit 1
    fi
    rsvg-convert --format=png --width="$width" --height="$h" \
        --output="$tmp/$name.png" "$svg"
    pngquant --force --strip --speed 1 --floyd=0.6 --output "$tmp/$name-8.png" 256 -- "$tmp/$name.png"
    mv -f "$tmp/$name-8.png" "$png"

    # The IHDR chunk: width, height, bit depth and colour type (3 = palette).
    got_w="$(be_uint "$png" 16 4)"
    got_h="$(be_uint "$png" 20 4)"
    depth="$(be_uint "$png" 24 1)"
    ctype="$(be_uint "$png" 25 1)"
    if [[ "$got_w" != "$width" || "$got_h" != "$h" || "$depth" != 8 || "$ctype" != 3 ]]; then
        echo "render.sh: $png is ${got_w}x${got_h}, depth $depth, colour type $ctype;" \
             "wanted ${width}x${h} 8-bit palette" >&2
        exit 1
    fi
    printf '%s  %sx%s  %s bytes\n' "$name.png" "$got_w" "$got_h" "$(wc -c < "$png")"
done

# The icon: the first frame seen through a square window on the hound's head.
icon_size=256
sed -e 's/viewBox="0 0 1920 1080" preserveAspectRatio="none"/viewBox="1180 250 420 420"/' \
    -e "s/width=\"1920\" height=\"1080\"/width=\"$icon_size\" height=\"$icon_size\"/" \
    "$here/frame000.svg" > "$tmp/icon.svg"
if ! grep -q 'viewBox="1180 250 420 420"' "$tmp/icon.svg"; then
    echo "render.sh: frame000.svg no longer has the frame's viewBox to cut the icon from" >&2
    exit 1
fi
rsvg-convert --format=png --output="$tmp/icon.png" "$tmp/icon.svg"
pngquant --force --strip --speed 1 --floyd=0.6 --output "$out/icon.png" 256 -- "$tmp/icon.png"
printf '%s  %sx%s  %s bytes\n' icon.png "$(be_uint "$out/icon.png" 16 4)" "$(be_uint "$out/icon.png" 20 4)" "$(wc -c < "$out/icon.png")"
