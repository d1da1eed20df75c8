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
// It follows the reader's own rules: a start tag ends at the first '>' outside
// its quoted attribute values, lies a level below the tags open around it and
// opens that level unless it ends in "/>"; any "</" closes one; comments, CDATA sections, processing instructions and a
// document type (which the reader skips by counting its angle brackets) open
// none. Whatever the reader would refuse may be counted either way.

#include <cstddef>
#include <string_view>

namespace xmlNesting
{
    // Whether no element lies more than `deepest` levels down, the root being
    // level 1. Linear in the text, and it stops at the first level too deep.
    inline bool nestsNoDeeperThan (std::string_view text, int deepest) noexcept
    {
        const auto size = text.size();
        const auto startsAt = [&] (std::size_t at, std::string_view with) { return text.compare (at, with.size(), with) == 0; };
        const auto skipPast = [&] (std::size_t from, std::string_view end) {
            const auto found = text.find (end, from);
            return found == std::string_view::npos ? size : found + end.size();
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
            {
                // A document type, counted the way the reader skips it.
                int open = 1;
                for (++at; at < size && open > 0; ++at)
                    open += text[at] == '<' ? 1 : text[at] == '>' ? -1 : 0;
            }
            else if (startsAt (at, "</"))
            {
                depth = depth > 0 ? depth - 1 : 0;
                at = skipPast (at + 2, ">");
            }
            else
            {
                char quote = 0;
                auto end = at + 1;
                for (; end < size; ++end)
                {
                    const auto c = text[end];
                    if (quote != 0)
                        quote = c == quote ? 0 : quote;
                    else if (c == '"' || c == '\'')
                        quote = c;
                    else if (c == '>')
                        break;
                }

                // An empty element lies a level down as well; a start tag cut
                // short opens its level before the reader fails.
                if (depth + 1 > deepest)
                    return false;
                if (end == size || text[end - 1] != '/')
                    ++depth;
                at = end + 1;
            }
        }
        return true;
    }
}
