#!/usr/bin/env python3
"""Writes core/LocaleCharacterTables.h: the characters beyond ASCII that the C
library's wide-character classes count as white space and as letters or
digits, and those it upper-cases into ASCII, in the C.UTF-8 locale, asked of
this machine's C library one code point at a time. The framework's XML and
number readers ask these classes of the C library; the saved-state reader in
core/ has no C library of the hosts' to ask when it runs in a browser, so it
carries the answers of the one named in the header.

    python3 scripts/write_locale_character_tables.py core/LocaleCharacterTables.h
"""

import ctypes
import platform
import sys

LAST_CODE_POINT = 0x10FFFF
LC_ALL = 6


def ranges(test):
    found, start = [], None
    for c in range(128, LAST_CODE_POINT + 2):
        inside = c <= LAST_CODE_POINT and test(c) != 0
        if inside and start is None:
            start = c
        elif not inside and start is not None:
            found.append((start, c - 1))
            start = None
    return found


def table(name, entries):
    rows = ["        { 0x%04X, 0x%04X }," % r for r in entries]
    return "    inline constexpr Range %s[] {\n%s\n    };\n" % (name, "\n".join(rows))


def main(path):
    libc = ctypes.CDLL("libc.so.6")
    libc.setlocale.restype = ctypes.c_char_p
    if libc.setlocale(LC_ALL, b"C.UTF-8") is None:
        sys.exit("the C.UTF-8 locale is missing")
    for function in (libc.iswspace, libc.iswalnum, libc.towupper):
        function.argtypes = [ctypes.c_uint]
    libc.towupper.restype = ctypes.c_uint
    libc.gnu_get_libc_version.restype = ctypes.c_char_p

    upper = [(c, libc.towupper(c)) for c in range(128, LAST_CODE_POINT + 1) if libc.towupper(c) < 128]
    version = libc.gnu_get_libc_version().decode()

    with open(path, "w") as out:
        out.write("#pragma once\n\n")
        out.write("// Written by scripts/write_locale_character_tables.py from GNU libc %s\n" % version)
        out.write("// (%s) in the C.UTF-8 locale; not to be edited by hand.\n\n" % platform.machine())
        out.write("#include <cstdint>\n\nnamespace localeCharacters::tables\n{\n")
        out.write("    struct Range { std::uint32_t first, last; };\n")
        out.write("    struct Upper { std::uint32_t from, to; };\n\n")
        out.write("    // iswspace beyond ASCII.\n")
        out.write(table("spaces", ranges(libc.iswspace)))
        out.write("\n    // iswalnum beyond ASCII.\n")
        out.write(table("lettersAndDigits", ranges(libc.iswalnum)))
        out.write("\n    // towupper from beyond ASCII into it.\n")
        out.write("    inline constexpr Upper upperIntoAscii[] {\n")
        out.write("\n".join("        { 0x%04X, '%c' }," % (c, u) for c, u in upper))
        out.write("\n    };\n}\n")


if __name__ == "__main__":
    main(sys.argv[1])
