# The Linux releases: built with clang against a Debian 11 root (glibc 2.31,
# GCC 10's libstdc++) that scripts/portable-root.sh makes, with every library
# beyond the C and C++ runtimes, ALSA and what the framework loads at run time
# built into that root statically, so that one build runs on every
# distribution since. GRAVELHOUND_PORTABLE_ROOT names the root and
# GRAVELHOUND_PORTABLE_ARCH its processor (x86_64 or aarch64).
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GRAVELHOUND_PORTABLE_ROOT GRAVELHOUND_PORTABLE_ARCH)
if(NOT GRAVELHOUND_PORTABLE_ROOT OR NOT GRAVELHOUND_PORTABLE_ARCH)
    message(FATAL_ERROR "GRAVELHOUND_PORTABLE_ROOT and GRAVELHOUND_PORTABLE_ARCH must be set")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${GRAVELHOUND_PORTABLE_ARCH}")
set(triple "${GRAVELHOUND_PORTABLE_ARCH}-linux-gnu")
set(CMAKE_LIBRARY_ARCHITECTURE "${triple}")
set(CMAKE_SYSROOT "${GRAVELHOUND_PORTABLE_ROOT}")

set(CMAKE_C_COMPILER clang-22)
set(CMAKE_CXX_COMPILER clang++-22)
set(CMAKE_C_COMPILER_TARGET "${triple}")
set(CMAKE_CXX_COMPILER_TARGET "${triple}")

# Hardened as Debian builds its packages: fortified libc calls, a stack
# protector, and relocations resolved and made read-only at load.
set(hardening "-fstack-protector-strong -D_FORTIFY_SOURCE=2")
# Each function in a section of its own, so that the linker leaves out what a
# binary never reaches: the plug-ins then carry none of the framework's code
# for starting other programs.
set(sections "-ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${hardening} ${sections}")
set(CMAKE_CXX_FLAGS_INIT "${hardening} ${sections}")
# The libraries built into the root are found before the root's own.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT
        "-L${GRAVELHOUND_PORTABLE_ROOT}/usr/local/lib -Wl,-z,relro -Wl,-z,now -Wl,--as-needed -Wl,--gc-sections")
endforeach()

# What runs for the root's system during the build and the tests runs against
# the root's own C library and C++ runtime, as on a Debian 11 system.
set(CMAKE_CROSSCOMPILING_EMULATOR "${GRAVELHOUND_PORTABLE_ROOT}/run")

# Headers and libraries come from the root alone; programs run during the
# build (juceaide among them) are this machine's own.
set(CMAKE_FIND_ROOT_PATH "${GRAVELHOUND_PORTABLE_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${GRAVELHOUND_PORTABLE_ROOT}/usr/local/lib/pkgconfig:${GRAVELHOUND_PORTABLE_ROOT}/usr/local/share/pkgconfig:${GRAVELHOUND_PORTABLE_ROOT}/usr/lib/${triple}/pkgconfig:${GRAVELHOUND_PORTABLE_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${GRAVELHOUND_PORTABLE_ROOT}")
