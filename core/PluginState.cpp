/*
 * Turns saved bytes into parameter values and back, with a state tree between them. A restore goes
 * from chunks to blob, text and tree, and then connects each parameter to a child of that tree; a
 * save flushes changed values into those children and writes the tree out, with the bypass trailer
 * last. Parameters refer to their children by index, so replacing the tree must be followed by
 * connecting again before anything is flushed.
 */
#include "core/PluginState.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

#include "core/ClientTrailer.h"
#include "core/ComponentStateChunks.h"
#include "core/FrameworkNumbers.h"
#include "core/FrameworkUtf8.h"

namespace pluginState
{
namespace
{
    using stateTree::Node;
    using stateTree::Value;

    constexpr std::string_view idProperty = "id", valueProperty = "value", parameterType = "PARAM";
    constexpr std::uint32_t wrapperMagic = 0x21324356;

    std::uint32_t littleEndian32 (const std::uint8_t* at)
    {
        return (std::uint32_t) at[0] | (std::uint32_t) at[1] << 8 | (std::uint32_t) at[2] << 16 | (std::uint32_t) at[3] << 24;
    }

    void appendLittleEndian32 (std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((std::uint8_t) (value >> (8 * i)));
    }

    // AudioProcessor::getXmlFromBinary's text: the wrapper's length or the
    // bytes there are, whichever is less, up to the first zero.
    std::optional<std::string_view> unwrappedText (const std::uint8_t* blob, std::size_t size)
    {
        // The magic and the length take eight bytes, so a blob with nothing after them is refused.
        if (size <= 8 || littleEndian32 (blob) != wrapperMagic)
            return std::nullopt;

        // Read as signed, a length of 0x80000000 or more comes out negative and is refused like
        // zero.
        const auto length = (std::int32_t) littleEndian32 (blob + 4);
        if (length <= 0)
            return std::nullopt;

        // A length of 100 in a 50-byte blob gives 42 bytes of text. The view points into the blob,
        // which must outlive it.
        const std::string_view text (reinterpret_cast<const char*> (blob) + 8, std::min (size - 8, (std::size_t) length));
        return text.substr (0, text.find ('\0'));
    }

    // var's conversion to double, which the tree's adapters read values by.
    double toDouble (const Value& v)
    {
        switch (v.kind)
        {
            case Value::Kind::number: return v.number;
            case Value::Kind::text:   return frameworkNumbers::readDouble (v.text.c_str());
            case Value::Kind::binary: return 0.0;
        }
        return 0.0;
    }

    // The ID a child names, as the framework compares IDs.
    bool names (const Node& child, std::string_view id)
    {
        const auto* named = child.find (idProperty);
        // A child without an ID compares as the empty string. The copy of the ID supplies the
        // terminating zero that the comparison relies on.
        return frameworkUtf8::same (named != nullptr ? named->toText().c_str() : "", std::string (id).c_str());
    }
}

Instance::Instance()
    : state { "PARAMETERS", {}, {} }
{
    for (const auto& entry : parameterTable::entries)
        parameters.emplace_back (entry);

    // The tree keeps its adapters in a table sorted by ID, and goes through
    // them in that order.
    adapterOrder.resize (parameters.size());
    // Indices are sorted rather than the parameters, whose positions callers use in table order.
    // By character value the order is BPM, BPMMode, BPM_Host, Bass and so on, which makes the
    // indices 2, 1, 3, 5, 7, 0, 6, 8, 4.
    std::iota (adapterOrder.begin(), adapterOrder.end(), 0);
    std::sort (adapterOrder.begin(), adapterOrder.end(),
               [this] (std::size_t a, std::size_t b) { return parameters[a].entry().id < parameters[b].entry().id; });

    connect();
}

bool Instance::set (std::size_t index, double plain)
{
    return ! std::isnan (plain) && setNormalised (index, parameters[index].toNormalised ((float) plain));
}

bool Instance::setNormalised (std::size_t index, double normalised)
{
    // A NaN equals nothing, so it would pass the test for an unchanged value below.
    if (std::isnan (normalised))
        return false;

    auto& parameter = parameters[index];
    const auto value = (float) normalised;
    // Compared after narrowing, so two doubles that round to the same float count as no move.
    if (parameter.normalised() == value)
        return false;

    parameter.setValueNotifyingHost (value);
    return true;
}

bool Instance::restore (const std::uint8_t* bytes, std::size_t size)
{
    const auto chunks = componentState::chunksForTheClient (bytes, size);
    if (! chunks)
        return false;

    // The client's setStateInformation on each: its trailer's bypass first,
    // then the processor's blob before it.
    bool adopted = false;
    // Later chunks win: each may replace the bypass and the state an earlier one set, and one
    // adoption is enough for success.
    for (const auto& chunk : *chunks)
    {
        const auto* piece = bytes + chunk.offset;
        const auto parts = clientTrailer::split (piece, chunk.size);
        if (parts.bypassed)
            bypass = *parts.bypassed;
        // A chunk that holds only a trailer changes the bypass and leaves the parameters alone.
        if (parts.blobSize > 0 && adoptBlob (piece, parts.blobSize) == Adoption::adopted)
            adopted = true;
    }
    return adopted;
}

// GravelhoundAudioProcessor::adoptState.
Instance::Adoption Instance::adoptBlob (const std::uint8_t* blob, std::size_t size)
{
    const auto text = unwrappedText (blob, size);
    const auto root = text ? stateXml::read (*text) : std::nullopt;
    if (! root)
        return Adoption::refused;

    Node restored;
    if (! stateTree::fromXml (*root, restored))
        return Adoption::refused;

    // Must run before the new values are connected, while the parameters still hold those from
    // before the restore. Nothing in the instance has changed up to here, so the refusals above
    // leave it as it was.
    keepUnreadableValues (restored);
    state = std::move (restored);
    connect();
    showRestoredSwitches();
    return Adoption::adopted;
}

// savedState::withUnreadableValuesKept (plugin/SavedStateRules.cpp).
void Instance::keepUnreadableValues (Node& restored) const
{
    for (const auto& parameter : parameters)
    {
        const auto id = parameter.entry().id;
        const auto current = (double) parameter.plain();
        bool named = false;

        // The search goes on after a match, so that duplicates naming the same parameter are
        // treated alike.
        for (auto& child : restored.children)
        {
            if (! names (child, id))
                continue;

            named = true;
            // A named child with no value property stays without one, and connecting then gives
            // its parameter the default; a parameter that no child names keeps its current value
            // instead.
            if (const auto* stored = child.find (valueProperty))
            {
                const auto value = frameworkNumbers::numberFromText (stored->toText().c_str());
                child.set (valueProperty, Value::ofNumber (std::isnan (value) ? current : value));
            }
        }

        if (! named)
            restored.children.push_back ({ std::string (parameterType),
                                           { { std::string (idProperty), Value::ofText (std::string (id)) },
                                             { std::string (valueProperty), Value::ofNumber (current) } },
                                           {} });
    }
}

// AudioProcessorValueTreeState::updateParameterConnectionsToChildTrees, as
// every new state sets it off.
void Instance::connect()
{
    // The old indices belong to the previous tree, and -1 marks the parameters that the pass below
    // finds no child for.
    for (auto& parameter : parameters)
        parameter.child = -1;

    // With duplicates the last child wins: after Fuzz at 3 and then Fuzz at 7, the parameter takes
    // 7 and is saved into the second, while the first stays in the tree.
    for (std::size_t i = 0; i < state.children.size(); ++i)
        connect (i);

    // Adds children only at construction, since a restored tree has already been given one for
    // each parameter. A new instance therefore lists its children by ID.
    for (const auto index : adapterOrder)
    {
        if (parameters[index].child >= 0)
            continue;

        // The child added tells the tree of itself, which connects it.
        state.children.push_back ({ std::string (parameterType),
                                    { { std::string (idProperty), Value::ofText (std::string (parameters[index].entry().id)) } },
                                    {} });
        connect (state.children.size() - 1);
    }

    // Comes last because flushing indexes the tree with each parameter's child, which must no
    // longer be -1.
    flush();
}

// AudioProcessorValueTreeState::setNewState: whatever its type, a child that
// names a parameter becomes its child, and its value the parameter's.
void Instance::connect (std::size_t childIndex)
{
    const auto& child = state.children[childIndex];
    for (auto& parameter : parameters)
    {
        if (! names (child, parameter.entry().id))
            continue;

        parameter.child = (int) childIndex;
        const auto* stored = child.find (valueProperty);
        parameter.setPlain ((float) (stored != nullptr ? toDouble (*stored) : (double) parameter.defaultPlain()));
        return;
    }
}

// AudioProcessorValueTreeState::flushParameterValuesToValueTree: a value
// changed since the last flush is written to its child, where the child's
// own reads as another float.
void Instance::flush()
{
    for (const auto index : adapterOrder)
    {
        auto& parameter = parameters[index];
        // Asking also clears the mark, so a value is considered once per change even if its child
        // needs no writing.
        if (! parameter.takeUpdate())
            continue;

        auto& child = state.children[(std::size_t) parameter.child];
        const auto* stored = child.find (valueProperty);
        // Comparing as floats keeps the child's finer number: a stored 4.46 narrows to the same
        // float as a plain 4.46f and stays, where writing would replace it with that float widened
        // to double.
        if (stored == nullptr || (float) toDouble (*stored) != parameter.plain())
            child.set (valueProperty, Value::ofNumber ((double) parameter.plain()));
    }
}

// savedState::showRestoredSwitches (plugin/SavedStateRules.cpp).
void Instance::showRestoredSwitches()
{
    for (auto& parameter : parameters)
    {
        if (parameter.entry().kind != parameterTable::Kind::toggle)
            continue;

        // Connecting sets nothing where the adapter already holds the restored value, so the
        // parameter object's own normalised value can still differ. This brings it in line, and so
        // has to follow connecting.
        const auto restored = parameter.toNormalised (parameter.plain());
        if (parameter.normalised() != restored)
            parameter.setValueNotifyingHost (restored);
    }
}

// GravelhoundAudioProcessor::getStateInformation: the tree written into the
// framework's wrapper.
std::vector<std::uint8_t> Instance::saveBlob()
{
    // Values set since the last flush are held only by the parameters, and the text would miss
    // them without this.
    flush();
    const auto text = stateXml::write (stateTree::toXml (state));

    std::vector<std::uint8_t> bytes;
    appendLittleEndian32 (bytes, wrapperMagic);
    // The length leaves out the closing zero: 100 bytes of text make a blob of 4 + 4 + 100 + 1 =
    // 109, from which reading takes the lesser of 101 and 100.
    appendLittleEndian32 (bytes, (std::uint32_t) text.size());
    bytes.insert (bytes.end(), text.begin(), text.end());
    bytes.push_back (0);
    return bytes;
}

std::vector<std::uint8_t> Instance::save()
{
    auto bytes = saveBlob();
    // The trailer goes after the finished blob, where a restore splits it off again before reading
    // the rest.
    clientTrailer::append (bytes, bypass);
    return bytes;
}
}
