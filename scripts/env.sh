# Sourced by the build entry points: where the build lives and how it is cached.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${GRAVELHOUND_BUILD_DIR:-$root/build}"

# ccache keys on paths relative to the checkout, so a clone in another folder
# (CI, a second worktree) reuses the objects this one compiled.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_COMPILERCHECK=content

# The tests' Python is Debian's, for which the setup installs their modules,
# whatever other Python comes first on the PATH.
debian_python=-DPython3_EXECUTABLE=/usr/bin/python3

configure() {
    cmake -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        "$debian_python" "$@"
}

build() {
    cmake --build "$build_dir" --parallel "$(nproc)" "$@"
}

# The sanitizer builds: the same sources built again with clang and the given
# -fsanitize list, in a build folder of their own beside the main one.
sanitized_dir() {
    echo "$build_dir-$1"
}

configure_sanitized() {
    cmake -S "$root" -B "$(sanitized_dir "$1")" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang-22 \
        -DCMAKE_CXX_COMPILER=clang++-22 \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DGRAVELHOUND_SANITIZER="$2" "$debian_python"
}

# A cross-built configuration beside the main build, with this machine's own
# framework tools (Debian's juceaide), held to the main build's render of the
# module's comparison signal.
configure_cross() {
    local dir="$1" toolchain="$2"
    shift 2
    cmake -S "$root" -B "$dir" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
        -DGRAVELHOUND_REFERENCE_MODULE_RENDER="$build_dir/tests/module/module-render.f32" \
        "$debian_python" "$@"
}

# The Windows module: the same sources cross-built with mingw-w64, beside the
# main build. Its tests run under Wine and compare with the main build's module.
windows_dir="$build_dir-win64"

# The Windows builds' libpng, libjpeg-turbo and Highway, built once and cached:
# prints their prefix.
windows_deps() {
    bash "$root/scripts/windows-deps.sh" "$windows_dir/deps" | tail -n 1
}

configure_windows() {
    local deps
    deps="$(windows_deps)"
    configure_cross "$windows_dir" x86_64-w64-mingw32 \
        -DGRAVELHOUND_WINDOWS_DEPS="$deps" \
        -DGRAVELHOUND_LINUX_MODULE_INFO="$build_dir/Gravelhound_artefacts/Release/VST3/Gravelhound.vst3/Contents/Resources/moduleinfo.json" \
        "$@"
}

# The Linux releases, for 64-bit PCs (amd64) and 64-bit ARM (arm64): built
# against Debian 11 with the libraries they carry linked in (scripts/portable-root.sh),
# beside the main build, and held to its sound bit for bit by the same tests
# as any other build for another system.
portable_dir() {
    echo "$build_dir-linux-$1"
}

configure_portable() {
    local arch="$1" processor portable_root
    shift
    processor="$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2> /dev/null)"
    portable_root="$(bash "$root/scripts/portable-root.sh" "$arch" "$(portable_dir "$arch")-root" | tail -n 1)"
    # What the configuration found in another root is not in this one.
    if ! grep -qx "GRAVELHOUND_PORTABLE_ROOT:[A-Z]*=$portable_root" "$(portable_dir "$arch")/CMakeCache.txt" 2> /dev/null; then
        rm -f "$(portable_dir "$arch")/CMakeCache.txt"
    fi
    configure_cross "$(portable_dir "$arch")" portable-linux \
        -DGRAVELHOUND_PORTABLE_ROOT="$portable_root" -DGRAVELHOUND_PORTABLE_ARCH="$processor" \
        -DGRAVELHOUND_REFERENCE_VECTOR_MATHS="$build_dir/tests/vector-maths.digest" \
        -DGRAVELHOUND_REFERENCE_RENDER_TOOL="$build_dir/tools/gravelhound-render" \
        "$@"
}

# Reports name their source lines, and the first report of any kind fails the run.
export PATH="/usr/lib/llvm-22/bin:$PATH"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export RTSAN_OPTIONS="halt_on_error=1"
