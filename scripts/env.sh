# Sourced by the build entry points: where the build lives and how it is cached.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${GRAVELHOUND_BUILD_DIR:-$root/build}"

# ccache keys on paths relative to the checkout, so a clone in another folder
# (CI, a second worktree) reuses the objects this one compiled.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_COMPILERCHECK=content

configure() {
    cmake -S "$root" -B "$build_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        "$@"
}

build() {
    cmake --build "$build_dir" --parallel "$(nproc)" "$@"
}
