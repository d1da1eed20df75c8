# Cross-compiles for 64-bit ARM Linux with Debian's cross compilers, against
# the :arm64 libraries that multi-arch installs beside this machine's own (in
# /usr/lib/aarch64-linux-gnu). What must run for the target, at build time (the
# VST3 bundle's description writer, which loads the built module) and in the
# tests, runs under qemu's user-mode emulator; the framework's juceaide is
# Debian's own program for this machine, and so is the LV2 Turtle writer.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64)

# pkg-config reads the ARM libraries' descriptions, not this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
