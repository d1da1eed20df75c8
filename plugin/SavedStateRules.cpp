#include "plugin/SavedStateRules.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "plugin/Parameters.h"
#include "core/StrictUtf8.h"
#include "plugin/XmlNesting.h"

namespace savedState
{
bool isReadableXml (std::string_view bytes, int deepest)
{
    // Text that is not strictly UTF-8. The reader decodes it unchecked, and a
    // malformed sequence sends its parser past the end of the data. An overlong
    // form in a name is worse: the framework keeps names in one pool per
    // process and compares them by code point, so an overlong "L" and a plain
    // one are the same name to it, and every instance that later restores an
    // "L" would save whichever spelling came first.
    if (! text::isStrictUtf8 (bytes))
        return false;

    // A processing instruction inside an element with text after it: the
    // parser skips it, steps back, and loops for ever. Saved data has one only
    // as the XML declaration at the very start.
    const auto declaration = bytes.find_first_not_of (" \t\r\n");
    const auto instruction = bytes.find ("<?");
    if (instruction != std::string_view::npos
        && (instruction != declaration || bytes.find ("<?", instruction + 2) != std::string_view::npos))
        return false;

    return xmlNesting::nestsNoDeeperThan (bytes, deepest);
}

std::optional<std::string_view> unwrappedText (const void* data, int sizeInBytes)
{
    // Without eight bytes of header or with a length that is not positive,
    // the framework reads nothing.
    if (sizeInBytes <= 8)
        return std::nullopt;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return std::nullopt;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = juce::jmin (sizeInBytes - 8, length);

    // The reader stops at the first zero byte.
    const std::string_view xml (text, (size_t) available);
    return xml.substr (0, xml.find ('\0'));
}

bool wrapsReadableText (const void* data, int sizeInBytes)
{
    // A damaged project must not take the host down with it, nor spoil what
    // other instances in the same process save; the bytes checked are the
    // ones the framework would read.
    const auto text = unwrappedText (data, sizeInBytes);
    return ! text || isReadableXml (*text, deepestState);
}

bool namesEachAttributeOnce (const juce::XmlElement& element)
{
    // Well-formed XML names each attribute of an element once. The framework's
    // parser keeps repeats, and the tree made from them reads the first but
    // saves the last, so a project restored from such data would save other
    // values than it restored. Such data counts as unreadable.
    //
    // The names are sorted and neighbours compared: looking each one up among
    // those before it cost an element of 4,096 attributes over a second.
    const auto count = element.getNumAttributes();
    std::vector<const juce::String*> names;
    names.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
        names.push_back (&element.getAttributeName (i));

    const auto before = [] (const juce::String* a, const juce::String* b) { return *a < *b; };
    const auto same = [] (const juce::String* a, const juce::String* b) { return *a == *b; };
    std::sort (names.begin(), names.end(), before);
    if (std::adjacent_find (names.begin(), names.end(), same) != names.end())
        return false;

    for (auto* child : element.getChildIterator())
        if (! namesEachAttributeOnce (*child))
            return false;

    return true;
}

bool statesWhatItCarries (const juce::String& base64)
{
    // The framework's reader makes room for whatever size the text states
    // before it looks at a character: a size that reads as negative asks for
    // nearly all of memory and takes the host down, and a large one costs
    // gigabytes for a few bytes of state. What it writes states exactly what
    // its characters carry, six bits each.
    const auto point = base64.indexOfChar ('.');
    if (point < 0)
        return true;

    const auto stated = (juce::int64) base64.substring (0, point).getIntValue();
    const auto carried = ((juce::int64) base64.substring (point + 1).length() * 6 + 7) / 8;
    return stated >= 0 && stated <= carried;
}

bool binaryValuesFit (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).startsWith ("base64:") && ! statesWhatItCarries (element.getAttributeValue (i)))
            return false;

    for (auto* child : element.getChildIterator())
        if (! binaryValuesFit (*child))
            return false;

    return true;
}

juce::ValueTree withUnreadableValuesKept (juce::ValueTree state, juce::AudioProcessorValueTreeState& parameters)
{
    // A parameter the restored state does not name keeps its current value. The
    // tree would otherwise give it a fresh child with no value, which resets it
    // to its default: a project saved by an older version, or a partial preset,
    // would silently lose settings.
    //
    // So does a parameter whose stored value reads as not-a-number: the tree
    // would hand it on unclamped, and the chain would turn every sample into
    // NaN. Infinities need no help; the parameter clamps them into its range.
    // Every value naming a parameter is read here, by the plug-in's own reader.
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (auto* parameter : parameters.processor.getParameters())
    {
        const auto& id = static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        const auto current = (double) parameters.getRawParameterValue (id)->load();
        bool named = false;

        // The tree gives a parameter the value of every child that names it,
        // the last one winning, so every such child is looked at.
        for (auto child : state)
        {
            if (child[idProperty].toString() != id)
                continue;

            named = true;
            if (child.hasProperty (valueProperty))
            {
                // Stored as the number it reads as, so that the framework never
                // reads the text itself (its reader overflows on long exponents).
                const auto value = numberFromText (child[valueProperty].toString());
                child.setProperty (valueProperty, std::isnan (value) ? current : value, nullptr);
            }
        }

        if (! named)
        {
            juce::ValueTree child ("PARAM");
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, current, nullptr);
            state.appendChild (child, nullptr);
        }
    }

    return state;
}

void showRestoredSwitches (juce::AudioProcessorValueTreeState& parameters)
{
    // A switch keeps whatever value a host last set, 0.31 say, and counts it
    // as off. The tree passes a restored value on only when it differs from
    // the one it last saw, which for a switch is the snapped one: restoring
    // Off over that 0.31 would leave it standing, and the host would read
    // back 0.31 where the state holds 0. Every other parameter holds the very
    // value the tree compares, so its restore always gets through.
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        if (! ranged.isBoolean())
            continue;

        const auto restored = ranged.convertTo0to1 (parameters.getRawParameterValue (ranged.getParameterID())->load());
        if (ranged.getValue() != restored)
            ranged.setValueNotifyingHost (restored);
    }
}
}
