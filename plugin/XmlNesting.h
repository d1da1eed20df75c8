#pragma once

// How deep the elements of an XML text nest, found without parsing it.
//
// The framework's XML reader descends one call per level, and the tree it
// builds from the elements pays for every level again with each one added
// below it. A well-formed text of a few hundred kilobytes can so nest tens of
// thousands deep and overflow the stack of whichever host opens it, or stall
// it for seconds. Saved data that nests deeper than anything this program
// writes is refused before the reader sees it, and this count must never be
// lower than the depth the reader would reach.
//
// It follows the reader's own rules, damaged text included: a start tag lies
// a level below the tags open around it, and opens that level only when the
// reader gets to its '>' through well-formed attributes (a value without
// quotes, a name without '=' or a stray character ends the element there,
// and the rest is read as its parent's text); any "</" closes a level;
// comments, CDATA sections and processing instructions open none. Where the
// reader gives up in a way not followed here, the count only comes out
// higher.

#include <cstddef>
#include <string_view>

namespace xmlNesting
{
    // Whether no element lies more than `deepest` levels down, the root being
    // level 1. Linear in the text, and it stops at the first level too deep.
    //
    // A document type refuses any text: the reader expands the entities it
    // defines, markup and further entities included, so the elements they
    // hold can nest to any depth the text itself does not show.
    inline bool nestsNoDeeperThan (std::string_view text, int deepest) noexcept
    {
        const auto size = text.size();
        const auto startsAt = [&] (std::size_t at, std::string_view with) { return text.compare (at, with.size(), with) == 0; };
        const auto skipPast = [&] (std::size_t from, std::string_view end) {
            const auto found = text.find (end, from);
            return found == std::string_view::npos ? size : found + end.size();
        };

        // What the reader passes over between a tag's parts.
        const auto skipGap = [&] (std::size_t at) {
            for (;;)
            {
                while (at < size && (text[at] == ' ' || (text[at] >= 9 && text[at] <= 13)))
                    ++at;
                if (startsAt (at, "<!--"))
                    at = skipPast (at + 4, "-->");
                else if (startsAt (at, "<?"))
                    at = skipPast (at + 2, "?>");
                else
                    return at;
            }
        };

        // Names take ASCII letters, digits and "_-:.", and letters beyond
        // ASCII: every byte of a longer UTF-8 sequence is taken as one here.
        const auto skipName = [&] (std::size_t at) {
            for (; at < size; ++at)
            {
                const auto c = (unsigned char) text[at];
                if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                       || c == '_' || c == '-' || c == ':' || c == '.' || c >= 0x80))
                    break;
            }
            return at;
        };

        int depth = 0;
        for (auto at = text.find ('<'); at < size; at = text.find ('<', at))
        {
            if (startsAt (at, "<!--"))
                at = skipPast (at + 4, "-->");
            else if (startsAt (at, "<![CDATA["))
                at = skipPast (at + 9, "]]>");
            else if (startsAt (at, "<?"))
                at = skipPast (at + 2, "?>");
            else if (startsAt (at, "<!"))
                return false;
            else if (startsAt (at, "</"))
            {
                depth = depth > 0 ? depth - 1 : 0;
                at = skipPast (at + 2, ">");
            }
            else
            {
                // A '<' with no name after it is no element: the reader gives up
                // on the element around it there.
                const auto name = skipGap (at + 1);
                auto next = skipName (name);
                if (next > name && depth + 1 > deepest)
                    return false;

                bool opens = false;
                while (next > name)
                {
                    next = skipGap (next);
                    if (startsAt (next, "/>"))
                    {
                        next += 2;
                        break;
                    }
                    if (next < size && text[next] == '>')
                    {
                        ++next;
                        opens = true;
                        break;
                    }

                    const auto attributeEnd = skipName (next);
                    if (attributeEnd == next)
                        break;
                    next = skipGap (attributeEnd);
                    if (next >= size || text[next] != '=')
                    {
                        next = next < size ? next + 1 : size;
                        break;
                    }
                    next = skipGap (next + 1);
                    if (next >= size || (text[next] != '"' && text[next] != '\''))
                        break;
                    const auto closing = text.find (text[next], next + 1);
                    next = closing == std::string_view::npos ? size : closing + 1;
                }

                depth += opens ? 1 : 0;
                at = next > at ? next : at + 1;
            }
        }
        return true;
    }
}
