#pragma once

// A saved state that must always save back as the same bytes, whatever was
// restored before it in the same process. Its element and attribute names are
// unusual but valid: short ASCII names, which an overlong UTF-8 spelling
// imitates most easily, and names with the punctuation XML allows. Every
// instance of the plug-in in a host shares the framework's pool of names, so a
// damaged state restored anywhere shows up as a change in what this saves.
//
// Framework-free, for the module tests, the unit tests and the fuzzer alike.

#include <cstdint>
#include <string>

namespace canary
{
    inline std::string stateText()
    {
        std::string names;
        for (char c = 'A'; c <= 'Z'; ++c)
            names += std::string ("<") + c + " " + (char) (c + 'a' - 'A') + "=\"" + c + "\"/>";

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"
               "<PARAM id=\"Fuzz\" value=\"6.5\"/><PARAM id=\"Tone\" value=\"9.0\"/>"
               "<PARAM id=\"GlassyCleans\" value=\"1.0\"/>"
             + names
             + "<x-y.z:w_v L=\"1\" id_2=\"2\"/><PA RAM=\"3\"/></PARAMETERS>";
    }

    // Text wrapped as the framework wraps XML state: magic, little-endian
    // length, the text and a terminating zero.
    inline std::string wrappedAsState (const std::string& text)
    {
        std::string blob;
        for (const std::uint32_t word : { 0x21324356u, (std::uint32_t) text.size() })
            for (int shift = 0; shift < 32; shift += 8)
                blob += (char) ((word >> shift) & 0xFF);
        return blob + text + '\0';
    }

    inline std::string stateBlob()
    {
        return wrappedAsState (stateText());
    }
}
