# Sourced by the scripts that build, from Debian's own source packages, the
# libraries a release links in statically. Each function configures, builds and
# installs one library into $stage with the CMake arguments in the array
# static_cmake (toolchain, build type, install prefix), its build tree under
# $work, from the unpacked sources under $sources.

# libjpeg-turbo without its SIMD code (which needs nasm): the plug-in reads no
# JPEG, the framework only links the decoder in.
build_static_jpeg() {
    local src
    src="$(echo "$sources"/libjpeg-turbo-*/)"
    cmake -S "$src" -B "$work/jpeg-build" "${static_cmake[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
    cmake --build "$work/jpeg-build" --target install >/dev/null
    # The framework reads libjpeg's internal declarations too (it defines JPEG_INTERNALS).
    cp "$src/jpegint.h" "$stage/include/"
}

build_static_png() {
    cmake -S "$(echo "$sources"/libpng1.6-*/)" -B "$work/png-build" "${static_cmake[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -Dld-version-script=OFF "$@" >/dev/null
    cmake --build "$work/png-build" --target install >/dev/null
}

# Highway's library part is its CPU detection; the vector maths are headers.
build_static_hwy() {
    local src
    src="$(echo "$sources"/highway-*/)"
    cmake -S "$src" -B "$work/hwy-build" "${static_cmake[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF \
        -DHWY_ENABLE_INSTALL=ON >/dev/null
    cmake --build "$work/hwy-build" --target install >/dev/null
    # The vector maths themselves are headers of Highway's contrib part, whose
    # compiled libraries (sorting, image) the chain does not need.
    mkdir -p "$stage/include/hwy/contrib"
    cp -r "$src/hwy/contrib/math" "$stage/include/hwy/contrib/"
}

# zlib, its static library alone. Debian's source leaves out zlib's Windows
# resource file, which its CMake build names on every system, though only a
# Windows build compiles it.
build_static_zlib() {
    local src
    src="$(echo "$sources"/zlib-*/)"
    mkdir -p "$src/win32"
    touch "$src/win32/zlib1.rc"
    cmake -S "$src" -B "$work/zlib-build" "${static_cmake[@]}" >/dev/null
    cmake --build "$work/zlib-build" --target install >/dev/null
    rm -f "$stage"/lib/libz.so*
}

# FreeType for the framework's font rendering, reading the font formats a
# desktop has without the optional libraries it can use.
build_static_freetype() {
    cmake -S "$(echo "$sources"/freetype-*/)" -B "$work/freetype-build" "${static_cmake[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DZLIB_ROOT="$stage" >/dev/null
    cmake --build "$work/freetype-build" --target install >/dev/null
}

# libFLAC, the C library alone: recordings are decoded and written with it.
build_static_flac() {
    cmake -S "$(echo "$sources"/flac-*/)" -B "$work/flac-build" "${static_cmake[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF >/dev/null
    cmake --build "$work/flac-build" --target install >/dev/null
}
