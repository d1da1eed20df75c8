/*
 * Holds a saved state as a tree of typed values and converts it from and to parsed XML elements.
 * fromXml and toXml recurse over the children in order; binary data carries a "base64:" name
 * prefix only in the XML form. A number is written as text, so it comes back from XML as a text
 * value, which sameAs then counts as different from the number.
 */
#include "core/StateTree.h"

#include <cmath>
#include <limits>

#include "core/FrameworkBase64.h"
#include "core/FrameworkNumbers.h"
#include "core/FrameworkUtf8.h"

namespace stateTree
{
std::string Value::toText() const
{
    switch (kind)
    {
        case Kind::text:   return text;
        case Kind::number: return frameworkNumbers::doubleToText (number);
        case Kind::binary: return frameworkBase64::encode (bytes);
    }
    return {};
}

bool Value::sameAs (const Value& other) const
{
    if (kind != other.kind)
        return false;

    switch (kind)
    {
        case Kind::text:   return frameworkUtf8::same (text.c_str(), other.text.c_str());
        // The tolerance is absolute, about 2.2e-16. A NaN or an infinity never matches, even
        // itself, since the difference is NaN, so set replaces it and reports a change.
        case Kind::number: return std::abs (other.number - number) < std::numeric_limits<double>::epsilon();
        case Kind::binary: return bytes == other.bytes;
    }
    return false;
}

// The pointer leads into the properties vector, so a set that adds a property can leave it
// dangling.
const Value* Node::find (std::string_view name) const
{
    for (const auto& property : properties)
        if (property.name == name)
            return &property.value;
    return nullptr;
}

bool Node::set (std::string_view name, Value value)
{
    for (auto& property : properties)
    {
        if (property.name != name)
            continue;
        if (property.value.sameAs (value))
            return false;
        property.value = std::move (value);
        return true;
    }
    properties.push_back ({ std::string (name), std::move (value) });
    return true;
}

// On false, node is left partly filled.
bool fromXml (const stateXml::Element& element, Node& node)
{
    static constexpr std::string_view binaryPrefix = "base64:";

    node = { element.name, {}, {} };
    for (const auto& [name, value] : element.attributes)
    {
        if (name.compare (0, binaryPrefix.size(), binaryPrefix) == 0)
        {
            Value binary;
            binary.kind = Value::Kind::binary;
            switch (frameworkBase64::decode (value.c_str(), binary.bytes))
            {
                case frameworkBase64::Decoded::bytes:
                    node.properties.push_back ({ name.substr (binaryPrefix.size()), std::move (binary) });
                    // Continues the attribute loop, skipping the text fallback below.
                    continue;
                case frameworkBase64::Decoded::tooLarge:
                    return false;
                case frameworkBase64::Decoded::notBase64:
                    // Leaves only the switch, so the attribute is kept as text under its full
                    // name, prefix included.
                    break;
            }
        }
        node.properties.push_back ({ name, Value::ofText (value) });
    }

    // Sized before the recursion, so each child is filled in place.
    node.children.resize (element.children.size());
    for (std::size_t i = 0; i < element.children.size(); ++i)
        if (! fromXml (element.children[i], node.children[i]))
            return false;
    return true;
}

stateXml::Element toXml (const Node& node)
{
    // XmlElement::setAttribute: a name written before takes the later value
    // in its place.
    stateXml::Element element { node.type, {}, {} };
    for (const auto& property : node.properties)
    {
        const bool binary = property.value.kind == Value::Kind::binary;
        auto name = binary ? "base64:" + property.name : property.name;
        auto value = property.value.toText();

        auto existing = element.attributes.begin();
        // Compares the prefixed name, so binary "x" and a text property named "base64:x" share one
        // attribute.
        while (existing != element.attributes.end() && existing->first != name)
            ++existing;
        if (existing != element.attributes.end())
            existing->second = std::move (value);
        else
            element.attributes.emplace_back (std::move (name), std::move (value));
    }

    for (const auto& child : node.children)
        element.children.push_back (toXml (child));
    return element;
}
}
