#pragma once

// Numbers in text as the framework reads and writes them in a saved state:
// its decimal reader (String::getDoubleValue), its whole-number reader
// (getIntValue), the plug-in's reader in front of the decimal one, and the
// text of a double as its var writes it into XML. Each is the framework's own
// steps over its own characters (frameworkUtf8.h), with white space as the
// C library counts it in a UTF-8 locale (LocaleCharacters.h).
//
// The framework hands its decimal reader's digits to strtod in the "C"
// locale and writes through a stream in the classic locale, so a point is a
// point whatever locale a host runs in. The C library's strtod and snprintf
// do the same here: their decimal point is turned into the locale's on the
// way in and back into a point on the way out, so that a process in a locale
// with a decimal comma still reads and writes points. Both are correctly
// rounded in GNU libc and in Emscripten's.

#include <string>

namespace frameworkNumbers
{
    // String::getDoubleValue on a zero-terminated string.
    double readDouble (const char* text);

    // String::getIntValue, which is the C library's atoi on the bytes: GNU
    // libc's, as Linux hosts have it, reads a sign and digits after ASCII
    // white space into a 64-bit long that stops at its ends, and keeps its
    // low 32 bits.
    int readInt (const char* text);

    // The plug-in's reader of a stored value (numberFromText in
    // plugin/Parameters.cpp): the framework's decimal reader, handed only the
    // characters it would look at, with an exponent of ten digits or more
    // read as 999999.
    double numberFromText (const char* text);

    // The text a var holding this double writes into XML.
    std::string doubleToText (double value);
}
