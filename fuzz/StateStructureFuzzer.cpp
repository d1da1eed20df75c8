// libFuzzer harness: saved states of extreme shape for the built VST3
// module's component, held to the stopping rules of ComponentStateDriver.h.
// The input is not the state but a recipe for one: elements nested tens of
// thousands deep, rows of thousands of siblings, thousands of attributes,
// values a hundred kilobytes long and names of 64 KB, in the XML the plug-in
// writes and in the binary tree of the framework's private data, carried
// bare, in the VST2-compatible chunk or in a whole .vstpreset. Mutating a
// state's bytes almost never grows one of these, but mutating a count in a
// recipe does in one step.
//
// A recipe is read front to back as a list of numbers, each a little-endian
// field one, two or four bytes wide (as its range needs) taken modulo its
// range, in the order the functions below ask for them; a recipe that runs
// out reads zeros, so any bytes are a recipe. make_state_structure_seeds.py
// writes recipes in the same order. With GRAVELHOUND_STATE_OUT naming a file,
// each input's state is written there before it is handed over.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ComponentStateDriver.h"
#include "core/ParameterTable.h"

namespace
{
    class Recipe
    {
    public:
        Recipe (const std::uint8_t* bytes, std::size_t size) : next (bytes), left (size) {}

        std::uint32_t upTo (std::uint32_t most)
        {
            const int width = most <= 0xff ? 1 : most <= 0xffff ? 2 : 4;
            std::uint64_t value = 0;
            for (int i = 0; i < width && left > 0; ++i, ++next, --left)
                value |= (std::uint64_t) *next << (8 * i);
            return (std::uint32_t) (value % ((std::uint64_t) most + 1));
        }

        // A size from 0 to most, as a number of bits and a number below that
        // power of two: a change to either byte moves it by a factor, and
        // small shapes come up as often as large ones, which are slow.
        std::uint32_t sizeUpTo (std::uint32_t most)
        {
            std::uint32_t widthOfMost = 0;
            while ((most >> widthOfMost) != 0)
                ++widthOfMost;
            const auto bits = upTo (widthOfMost);
            return upTo (most) & (std::uint32_t) ((std::uint64_t {1} << bits) - 1);
        }

        template <typename Item, std::size_t count>
        const Item& pick (const std::array<Item, count>& items)
        {
            return items[upTo ((std::uint32_t) count - 1)];
        }

    private:
        const std::uint8_t* next;
        std::size_t left;
    };

    // Each of the XML text and the private data stays within this, so that
    // one input takes well under a second once the module refuses what it
    // cannot read: an XML state it reads costs about half a second for each
    // 256 KB here under the sanitizers. A part that would grow past it is
    // cut short whole elements at a time, and stays well formed; a nest of
    // one-letter elements still reaches 37,000 levels, and one of trees
    // 52,000.
    constexpr std::size_t partLimit = 1 << 18;

    constexpr std::uint32_t deepest = 100000, widest = 4096, longest = 100000;

    // Names from the plug-in's own, the canary's and ones it never writes,
    // or one letter repeated up to 64 KB. Lengths go in powers of two, so
    // that the framework's pool of names, which every instance shares and
    // which keeps names while anything uses them, stays small.
    std::string name (Recipe& recipe)
    {
        static constexpr std::array<std::string_view, 7> names {
            "a", "PARAM", "PARAMETERS", "A", "x-y.z:w_v", "JUCEPrivateData", "Bypass"
        };
        const auto choice = recipe.upTo ((std::uint32_t) names.size());
        if (choice < names.size())
            return std::string (names[choice]);
        return std::string ((std::size_t) 1 << recipe.upTo (16), 'n');
    }

    // Text `length` bytes long or a little more, repeating a unit after a
    // prefix: plain letters, long numbers (a fraction, an exponent), entities,
    // multibyte UTF-8, the white space XML normalises in values, or no number.
    std::string text (Recipe& recipe)
    {
        struct Alphabet { std::string_view prefix, unit; };
        static constexpr std::array<Alphabet, 8> alphabets { {
            { "", "x" },
            { "8.", "0" },
            { "1e", "9" },
            { "-", "0123456789" },
            { "", "&amp;&lt;&gt;&quot;&apos;&#38;&#x1F600;" },
            { "", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" },
            { "", " \t\r\n" },
            { "nan", "" },
        } };
        const auto& alphabet = recipe.pick (alphabets);
        const auto length = recipe.sizeUpTo (longest);
        std::string result (alphabet.prefix);
        while (! alphabet.unit.empty() && result.size() < length)
            result += alphabet.unit;
        return result;
    }

    // The attributes of one kind of element: how many (as many as fit in
    // `room`), all under one name or each under its own, and their value.
    std::string attributes (Recipe& recipe, std::size_t room)
    {
        const auto count = recipe.sizeUpTo (widest);
        const bool oneName = recipe.upTo (1) == 1;
        const auto value = text (recipe);
        const auto fitting = std::min<std::size_t> (count, room / (std::size (" a4096=\"\"") + value.size()));
        std::string result;
        for (std::size_t i = 0; i < fitting; ++i)
            result += " a" + (oneName ? std::string() : std::to_string (i)) + "=\"" + value + '"';
        return result;
    }

    std::string parameterElement (Recipe& recipe)
    {
        const auto& id = recipe.pick (parameterTable::entries).id;
        return "<PARAM id=\"" + std::string (id) + "\" value=\"" + text (recipe) + "\"/>";
    }

    // Text that grows within partLimit, with room held back for what must
    // close it.
    class Part
    {
    public:
        std::size_t room() const   { return partLimit - bytes.size() - held; }
        bool fits (std::size_t size) const   { return size <= room(); }

        void hold (std::size_t size)      { held += size; }
        void release (std::size_t size)   { held -= size; }

        std::string bytes;

    private:
        std::size_t held = 0;
    };

    void parameters (Recipe& recipe, Part& xml)
    {
        for (auto count = recipe.upTo (3); count > 0; --count)
            if (const auto element = parameterElement (recipe); xml.fits (element.size()))
                xml.bytes += element;
    }

    // Copies of a nest of one kind of element, each copy `depth` levels deep
    // with `width` empty elements of the same kind, and perhaps a real
    // PARAM, in its innermost: depth 0 makes a row of siblings, width 0 a
    // bare nest.
    void piece (Recipe& recipe, Part& xml)
    {
        const auto element = name (recipe);
        const auto depth = recipe.sizeUpTo (deepest);
        const auto width = recipe.sizeUpTo (widest);
        const auto copies = recipe.sizeUpTo (widest);
        const auto inside = attributes (recipe, xml.room() / 2);
        const auto innermost = recipe.upTo (1) == 1 ? parameterElement (recipe) : std::string();

        const auto open = '<' + element + inside + '>', close = "</" + element + '>';
        const auto empty = '<' + element + inside + "/>";
        for (std::uint32_t copy = 0; copy < copies; ++copy)
        {
            const auto levels = std::min<std::size_t> (depth, xml.room() / (open.size() + close.size()));
            const auto row = std::min<std::size_t> (width, (xml.room() - levels * (open.size() + close.size())) / empty.size());
            if (levels == 0 && row == 0)
                break;

            for (std::size_t i = 0; i < levels; ++i)
                xml.bytes += open;
            xml.hold (levels * close.size());
            for (std::size_t i = 0; i < row; ++i)
                xml.bytes += empty;
            if (xml.fits (innermost.size()))
                xml.bytes += innermost;
            xml.release (levels * close.size());
            for (std::size_t i = 0; i < levels; ++i)
                xml.bytes += close;
        }
    }

    // The plug-in's XML: its declaration and a root holding up to four
    // pieces, with real PARAM elements before, between and after them.
    std::string document (Recipe& recipe)
    {
        Part xml;
        const auto root = name (recipe);
        xml.bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + attributes (recipe, partLimit / 2) + '>';
        const auto end = "</" + root + '>';
        xml.hold (end.size());
        for (auto pieces = recipe.upTo (4); pieces > 0; --pieces)
        {
            parameters (recipe, xml);
            piece (recipe, xml);
        }
        parameters (recipe, xml);
        return xml.bytes + end;
    }

    // Little-endian, or big-endian as the VST2 headers have it.
    void append (std::string& bytes, std::uint64_t value, int size, bool bigEndian = false)
    {
        for (int i = 0; i < size; ++i)
            bytes += (char) (value >> (8 * (bigEndian ? size - 1 - i : i)));
    }

    // The framework's binary ValueTree and var encoding.
    void compressedInt (std::string& bytes, std::uint32_t value)
    {
        const int size = value == 0 ? 0 : value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffff ? 3 : 4;
        bytes += (char) size;
        append (bytes, value, size);
    }

    enum Marker { intValue = 1, boolTrue, boolFalse, doubleValue, stringValue, int64Value, arrayValue, binaryValue };

    void value (std::string& bytes, Marker marker, std::string_view content)
    {
        compressedInt (bytes, (std::uint32_t) content.size() + 1);
        bytes += (char) marker;
        bytes += content;
    }

    // Arrays inside arrays, `depth` of them, around an empty one.
    std::string nestedArrays (std::uint32_t depth)
    {
        std::vector<std::uint32_t> sizes { 2 };   // the marker and a count of no items
        for (std::uint32_t i = 0; i < depth; ++i)
        {
            std::string size;
            compressedInt (size, sizes.back());
            sizes.push_back (3 + (std::uint32_t) size.size() + sizes.back());   // the marker, a count of one, the item
        }

        std::string bytes;
        for (auto i = sizes.size(); i-- > 0;)
        {
            compressedInt (bytes, sizes[i]);
            bytes += (char) arrayValue;
            compressedInt (bytes, i == 0 ? 0 : 1);
        }
        return bytes;
    }

    // The properties of one kind of tree: how many (as many as fit in
    // `room`), under one name or each its own, each with a value of one kind.
    struct Properties
    {
        std::uint32_t count = 0;
        std::string encoded;
    };

    Properties properties (Recipe& recipe, std::size_t room)
    {
        const auto count = recipe.sizeUpTo (widest);
        const bool oneName = recipe.upTo (1) == 1;
        const auto kind = recipe.upTo (6);

        // A string is text as an attribute's value is; every other value
        // takes a size: its bytes, or how deep its arrays go.
        std::string content;
        if (kind == 4)
        {
            value (content, stringValue, text (recipe) + '\0');
        }
        else
        {
            const auto length = recipe.sizeUpTo (longest);
            switch (kind)
            {
                case 0:  value (content, intValue, std::string (4, (char) length)); break;
                case 1:  value (content, length % 2 == 0 ? boolFalse : boolTrue, {}); break;
                case 2:  value (content, doubleValue, std::string (8, (char) length)); break;
                case 3:  value (content, int64Value, std::string (8, (char) length)); break;
                case 5:  value (content, binaryValue, std::string (length, (char) 0xff)); break;
                default: content = nestedArrays (length); break;
            }
        }

        Properties result;
        result.count = (std::uint32_t) std::min<std::size_t> (count, room / (std::size ("p4096") + content.size()));
        for (std::uint32_t i = 0; i < result.count; ++i)
            result.encoded += 'p' + (oneName ? std::string() : std::to_string (i)) + '\0' + content;
        return result;
    }

    // The private data: a root tree with the framework's Bypass or not, and
    // below it a nest of trees of one kind, each with the same properties,
    // `width` childless trees of that kind in the innermost.
    std::string privateData (Recipe& recipe)
    {
        Part tree;
        tree.bytes = name (recipe) + '\0';
        const auto bypass = recipe.upTo (2);
        const auto own = properties (recipe, tree.room() / 2);
        compressedInt (tree.bytes, own.count + (bypass > 0 ? 1 : 0));
        if (bypass > 0)
        {
            tree.bytes += std::string ("Bypass") + '\0';
            value (tree.bytes, bypass == 1 ? boolFalse : boolTrue, {});
        }
        tree.bytes += own.encoded;

        // A tree of the kind, up to the count of its children.
        auto kind = name (recipe) + '\0';
        const auto theirs = properties (recipe, tree.room() / 2);
        compressedInt (kind, theirs.count);
        kind += theirs.encoded;

        const auto depth = recipe.sizeUpTo (deepest);
        const auto width = recipe.sizeUpTo (widest);
        constexpr std::size_t countSize = 2;   // a count of one, or of no children
        constexpr std::size_t rowCountSize = 3;   // up to 4096 of them
        const auto levels = std::min<std::size_t> (depth, (tree.room() - rowCountSize) / (kind.size() + countSize));
        const auto row = std::min<std::size_t> (width, (tree.room() - rowCountSize - levels * (kind.size() + countSize)) / (kind.size() + 1));

        const auto children = [&] (std::size_t level) { return (std::uint32_t) (level < levels ? 1 : row); };
        compressedInt (tree.bytes, children (0));
        for (std::size_t level = 1; level <= levels; ++level)
        {
            tree.bytes += kind;
            compressedInt (tree.bytes, children (level));
        }
        for (std::size_t i = 0; i < row; ++i)
            tree.bytes += kind + '\0';
        return tree.bytes;
    }
}

namespace
{
    // The plug-in's blob as the framework writes it ("VC2!", the text's
    // length, the text and a zero), and perhaps the client's trailer after
    // it: eight zero bytes, the private data, their length and the name.
    std::string pluginState (Recipe& recipe)
    {
        auto state = canary::wrappedAsState (document (recipe));

        if (recipe.upTo (1) == 1)
        {
            const auto tree = privateData (recipe);
            append (state, 0, 8);
            state += tree;
            append (state, tree.size(), 8);
            state += "JUCEPrivateData";
        }
        return state;
    }

    // The VST2-compatible headers as the module writes them, taken from one
    // of its own saves, and the class ID a .vstpreset names.
    struct Carriers
    {
        std::string wrapperHeader, bankHeader, classId;

        static constexpr std::size_t wrapperSize = 16, bankSize = 160;

        std::string bank (const std::string& state) const
        {
            auto header = bankHeader;
            header.replace (4, 4, bigEndian32 (bankSize - 8 + state.size()));
            header.replace (156, 4, bigEndian32 (state.size()));
            return header + state;
        }

        std::string wrapper (const std::string& state) const   { return wrapperHeader + bank (state); }

        // As Steinberg's SDK writes a preset: the header, the component's
        // state, the controller's (empty), and the list of both.
        std::string preset (const std::string& state) const
        {
            const auto component = wrapper (state);
            const std::uint64_t componentAt = 48, listAt = componentAt + component.size();
            std::string file = "VST3";
            append (file, 1, 4);
            file += classId;
            append (file, listAt, 8);
            file += component;
            file += "List";
            append (file, 2, 4);
            for (const auto& [chunk, at, size] : { std::tuple { "Comp", componentAt, (std::uint64_t) component.size() },
                                                  std::tuple { "Cont", listAt, (std::uint64_t) 0 } })
            {
                file += chunk;
                append (file, at, 8);
                append (file, size, 8);
            }
            return file;
        }

        static std::string bigEndian32 (std::size_t value)
        {
            std::string bytes;
            append (bytes, value, 4, true);
            return bytes;
        }
    };

    const Carriers* carriers = nullptr;

    std::string componentClassId (Steinberg::IPluginFactory& factory)
    {
        Steinberg::PClassInfo info {};
        for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
            if (factory.getClassInfo (i, &info) == Steinberg::kResultOk && std::string_view (info.category) == kVstAudioEffectClass)
                break;

        std::string hex;
        for (const auto byte : info.cid)
        {
            char digits[3];
            std::snprintf (digits, sizeof digits, "%02X", (unsigned) (std::uint8_t) byte);
            hex += digits;
        }
        return hex;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& module = componentStateDriver::open();
    const std::string saved (module.canaryAtStart.begin(), module.canaryAtStart.end());
    if (saved.rfind ("VstW", 0) != 0 || saved.size() < Carriers::wrapperSize + Carriers::bankSize)
        __builtin_trap();
    carriers = new Carriers { saved.substr (0, Carriers::wrapperSize), saved.substr (Carriers::wrapperSize, Carriers::bankSize),
                              componentClassId (module.factory()) };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Recipe recipe (data, size);
    const auto carrier = recipe.upTo (3);
    const auto state = pluginState (recipe);
    const auto bytes = carrier == 0 ? state
                     : carrier == 1 ? carriers->bank (state)
                     : carrier == 2 ? carriers->wrapper (state)
                                    : carriers->preset (state);

    // What a finding built, for a look at it or a replay elsewhere.
    if (const char* path = std::getenv ("GRAVELHOUND_STATE_OUT"); path != nullptr && *path != 0)
        if (auto* file = std::fopen (path, "wb"))
        {
            std::fwrite (bytes.data(), 1, bytes.size(), file);
            std::fclose (file);
        }

    componentStateDriver::restoreAndCheck ({ bytes.begin(), bytes.end() });
    return 0;
}
