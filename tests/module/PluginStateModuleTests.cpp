// The framework-free state (core/PluginState.h) held to the built module as
// a host meets it: the bytes handed to the component's setState, and what the
// component saves after them, which holds the processor's blob and the
// client's trailer as --state-out writes them. The component's seeds and
// states as --state-out writes them, bypassed or not and with their trailer
// damaged, must save the same bytes from both.

#include <fstream>
#include <iterator>
#include <filesystem>

#include "CanaryState.h"
#include "HostedInstance.h"
#include "core/PluginState.h"

using namespace moduleHost;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    Bytes fileBytes (const std::filesystem::path& path)
    {
        std::ifstream file (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (file), {} };
    }

    std::uint32_t bigEndian32 (const Bytes& bytes, std::size_t at)
    {
        return (std::uint32_t) bytes.at (at) << 24 | (std::uint32_t) bytes.at (at + 1) << 16
             | (std::uint32_t) bytes.at (at + 2) << 8 | bytes.at (at + 3);
    }

    // What the component saves, after its VST2 header ("VstW", its length,
    // version and bypass) and the bank's header, as the renderer takes it.
    struct ComponentSave
    {
        Bytes ownState;
        bool headerBypassed = false;
    };

    ComponentSave componentSave (HostedInstance& instance)
    {
        const auto saved = instance.saveState();
        const Bytes bytes (saved.begin(), saved.end());
        constexpr std::size_t bankHeader = 160, sizeAt = 156;
        const auto bank = 8 + (std::size_t) bigEndian32 (bytes, 4);
        const auto size = (std::size_t) bigEndian32 (bytes, bank + sizeAt);
        return { { bytes.begin() + (std::ptrdiff_t) (bank + bankHeader), bytes.begin() + (std::ptrdiff_t) (bank + bankHeader + size) },
                 bigEndian32 (bytes, 12) != 0 };
    }

    void expectBothSaveAlike (IPluginFactory& factory, ConformanceHostApplication& host, const Bytes& state, const std::string& name)
    {
        HostedInstance instance (factory, host);
        ASSERT_TRUE (instance.isComplete());
        auto stream = owned (new MemoryStream (const_cast<std::uint8_t*> (state.data()), (TSize) state.size()));
        instance.component->setState (stream);
        const auto native = componentSave (instance);

        pluginState::Instance frameworkFree;
        frameworkFree.restore (state.data(), state.size());
        const auto saved = frameworkFree.save();

        EXPECT_EQ (std::string (saved.begin(), saved.end()), std::string (native.ownState.begin(), native.ownState.end())) << name;
        EXPECT_EQ (frameworkFree.bypassed(), native.headerBypassed) << name;
    }

    void putLittleEndian64 (Bytes& bytes, std::size_t at, std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes.at (at + (std::size_t) i) = (std::uint8_t) (value >> (8 * i));
    }
}

TEST_F (BuiltModule, EveryComponentStateSavesAsTheFrameworkFreeState)
{
    for (const auto* folder : { GRAVELHOUND_COMPONENT_STATE_SEEDS, GRAVELHOUND_STATE_SEEDS })
        for (const auto& entry : std::filesystem::directory_iterator (folder))
            expectBothSaveAlike (factory(), hostApplication, fileBytes (entry.path()), entry.path().filename().string());
}

TEST_F (BuiltModule, EveryTrailerSavesAsTheFrameworkFreeState)
{
    pluginState::Instance source;
    source.set (0, 8.0);
    const auto state = source.save();
    const auto blob = source.saveBlob();

    // The trailer's private data, bypassed: its bool's marker, a few bytes
    // before the length and the name.
    auto bypassed = state;
    bypassed.at (bypassed.size() - 15 - 8 - 2) = 2;

    auto lengthPastTheEnd = state;
    putLittleEndian64 (lengthPastTheEnd, lengthPastTheEnd.size() - 15 - 8, 1u << 20);
    auto lengthOfNothing = state;
    putLittleEndian64 (lengthOfNothing, lengthOfNothing.size() - 15 - 8, 0);
    auto propertiesPastTheEnd = state;
    propertiesPastTheEnd.at (blob.size() + 8 + 16 + 1) = 0x40;
    auto otherBypassProperty = state;
    otherBypassProperty.at (state.size() - 15 - 8 - 2) = 5;   // an empty text

    Bytes clapState = blob;
    for (const auto byte : { 'b', 'y', 'p', 's', '\1' })
        clapState.push_back ((std::uint8_t) byte);

    Bytes trailerAlone (state.begin() + (std::ptrdiff_t) blob.size(), state.end());

    const std::vector<std::pair<const char*, Bytes>> cases {
        { "as --state-out writes it", state },
        { "bypassed", bypassed },
        { "a length past the end", lengthPastTheEnd },
        { "a length of nothing", lengthOfNothing },
        { "private data stating more properties than it holds", propertiesPastTheEnd },
        { "a bypass of another type", otherBypassProperty },
        { "a CLAP host's", clapState },
        { "the trailer alone", trailerAlone },
        { "the blob alone", blob },
    };
    for (const auto& [name, bytes] : cases)
        expectBothSaveAlike (factory(), hostApplication, bytes, name);
}
