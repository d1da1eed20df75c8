#pragma once

// How deep the framework's XML reader would nest the elements of a text,
// found without building any of them.
//
// The reader descends one call per level, and the tree it builds from the
// elements pays for every level again with each one added below it. A
// well-formed text of a few hundred kilobytes can so nest tens of thousands
// deep and overflow the stack of whichever host opens it, or stall it for
// seconds. Saved data that nests deeper than anything this program writes is
// refused before the reader sees it.
//
// A count that only resembles the reader's rules is a hole: damaged text that
// the count and the reader read differently (a quote or a "</" that the
// reader swallows into an entity, a space beyond ASCII between a name and its
// attributes) lets the reader go deeper than the count, once per trick, and
// so without limit. So this walks the text step for step as the reader does,
// over the same characters and with the same character classes, keeping only
// the depth. What the reader would do with an '&' that starts none of the
// references the framework's writer writes is not followed: such a text is
// refused. The reader expands an unknown entity into markup, or, cut short,
// reads past the end of the text.

#include <string_view>

namespace xmlNesting
{
    // Whether the reader would put no element more than `deepest` levels down,
    // the root being level 1, and whether every '&' starts a reference the
    // framework writes: &amp; &quot; &apos; &lt; &gt;, or a character's number
    // (&#N; or &#xH;). The text must be strictly UTF-8. Linear in the text,
    // and it stops at the first level too deep.
    //
    // A document type refuses any text: the reader expands the entities it
    // defines, markup and further entities included, so the elements they
    // hold can nest to any depth the text itself does not show.
    bool nestsNoDeeperThan (std::string_view text, int deepest);
}
