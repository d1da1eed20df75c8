/*
 * Turns an element tree into XML text on a single line, with no line breaks or indentation. The
 * declaration goes out first, then each element appends itself and, by recursion, its children to
 * one shared string, so the output follows the stored order of attributes and children. Attribute
 * values alone pass through the escaping; names are appended as they stand.
 */
#include "core/StateXml.h"

#include "core/FrameworkUtf8.h"

namespace stateXml
{
namespace
{
    // The characters the framework writes as they are; it writes every other
    // as a reference.
    bool isLegal (frameworkUtf8::Char c) noexcept
    {
        // Must come before the cast to char below, which keeps only the low byte: U+0120 would
        // turn into 0x20, a space, and pass as legal.
        if (c >= 128)
            return false;
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find ((char) c) != std::string_view::npos;
    }

    // An attribute's value as the framework writes it, up to the first
    // character that decodes to zero.
    void writeEscaped (std::string& out, const std::string& value)
    {
        for (const auto* p = value.c_str();;)
        {
            const auto c = frameworkUtf8::next (p);
            if (c == 0)
                return;

            if (isLegal (c))
                out += (char) c;
            else if (c == '&')
                out += "&amp;";
            else if (c == '"')
                out += "&quot;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '<')
                out += "&lt;";
            else
                out += "&#" + std::to_string ((int) c) + ";";
        }
    }

    void writeElement (std::string& out, const Element& element)
    {
        out += '<';
        out += element.name;
        for (const auto& [name, value] : element.attributes)
        {
            out += ' ';
            out += name;
            out += "=\"";
            writeEscaped (out, value);
            out += '"';
        }

        if (element.children.empty())
        {
            out += "/>";
            return;
        }

        out += '>';
        for (const auto& child : element.children)
            writeElement (out, child);
        out += "</";
        out += element.name;
        out += '>';
    }
}

std::string write (const Element& root)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    writeElement (out, root);
    return out;
}
}
