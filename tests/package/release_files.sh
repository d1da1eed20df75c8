# Sourced by the tests of the Linux release archives: what an archive holds,
# a path a line, sorted, as it unpacks into a home folder.
#
#   release_files PROCESSOR PRESET_DIR [APP]
#       PROCESSOR as the VST3 bundle names it (x86_64, aarch64); PRESET_DIR
#       the main build's factory presets; APP given when the archive holds
#       the app.
release_files() {
    local processor="$1" presets="$2" app="${3:-}" preset
    {
        printf '%s\n' \
            .clap/Gravelhound.clap \
            .local/bin/gravelhound-render \
            .lv2/Gravelhound.lv2/dsp.ttl \
            .lv2/Gravelhound.lv2/libGravelhound.so \
            .lv2/Gravelhound.lv2/manifest.ttl \
            .lv2/Gravelhound.lv2/presets.ttl \
            .lv2/Gravelhound.lv2/ui.ttl \
            .vst3/Gravelhound.vst3/Contents/Resources/moduleinfo.json \
            ".vst3/Gravelhound.vst3/Contents/$processor-linux/Gravelhound.so"
        # The licences of the libraries the binaries carry.
        printf '.local/share/doc/gravelhound/licenses/%s\n' \
            flac/COPYING.Xiph freetype/FTL.TXT freetype/GPLv2.TXT freetype/LICENSE.TXT highway/LICENSE \
            libjpeg-turbo/LICENSE.md libjpeg-turbo/README.ijg libpng1.6/LICENSE zlib/LICENSE
        [[ -z "$app" ]] || echo .local/bin/gravelhound
        for preset in "$presets"/*.vstpreset; do
            echo ".vst3/presets/Pellworth/Gravelhound/$(basename "$preset")"
        done
    } | LC_ALL=C sort
}
