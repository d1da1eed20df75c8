#pragma once

// The parameter tree's state as the framework's ValueTree holds it: a type,
// properties in the order they came, each a text, a double or binary data
// (the framework's var), and children. A restored state is kept whole, its
// root's name and the children that name no parameter included, because the
// processor keeps and saves them again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/StateXml.h"

namespace stateTree
{
    struct Value
    {
        enum class Kind { text, number, binary };

        Kind kind = Kind::text;
        std::string text;                    // the framework's bytes
        double number = 0.0;
        std::vector<std::uint8_t> bytes;

        static Value ofText (std::string t)   { Value v; v.text = std::move (t); return v; }
        static Value ofNumber (double n)      { Value v; v.kind = Kind::number; v.number = n; return v; }

        // var::toString.
        std::string toText() const;

        // var::equalsWithSameType: doubles count as the same within an epsilon.
        bool sameAs (const Value& other) const;
    };

    struct Property
    {
        std::string name;
        Value value;
    };

    struct Node
    {
        std::string type;
        std::vector<Property> properties;   // names may repeat, as binary ones can
        std::vector<Node> children;

        // The first property of that name, or null.
        const Value* find (std::string_view name) const;

        // NamedValueSet::set: the first property of that name takes the value
        // unless it already holds the same; otherwise one is added. Whether
        // anything changed.
        bool set (std::string_view name, Value value);
    };

    // ValueTree::fromXml: a "base64:" attribute that holds the framework's
    // base64 becomes binary data under the rest of its name. False where the
    // framework would allocate whatever size such an attribute states
    // (frameworkBase64::decode), which is refused rather than followed.
    bool fromXml (const stateXml::Element& element, Node& node);

    // ValueTree::createXml.
    stateXml::Element toXml (const Node& node);
}
