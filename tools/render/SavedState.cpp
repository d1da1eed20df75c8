#include "SavedState.h"

#include "plugin/SavedStateRules.h"

namespace
{
    bool startsWith (const juce::MemoryBlock& bytes, const char* magic)
    {
        const auto length = std::strlen (magic);
        return bytes.getSize() >= length && std::memcmp (bytes.getData(), magic, length) == 0;
    }

    // What the framework's VST3 host keeps: the component's state, in base64,
    // under IComponent.
    constexpr const char* hostStateTag = "VST3PluginState";
    constexpr const char* componentTag = "IComponent";

    // Hands the plug-in's VST3 side to `use` while the framework holds it:
    // the object it shows a visitor lives only for the visit. False when the
    // plug-in is not a VST3.
    template <typename Use>
    bool withVst3Client (juce::AudioPluginInstance& plugin, Use&& use)
    {
        struct Visit final : juce::ExtensionsVisitor
        {
            explicit Visit (Use& u) : useIt (u) {}
            void visitVST3Client (const VST3Client& client) override   { useIt (client); visited = true; }
            Use& useIt;
            bool visited = false;
        };

        Visit visit (use);
        plugin.getExtensions (visit);
        return visit.visited;
    }

    // The framework's VST3 client keeps the plug-in's own state after a
    // header of VST2's: "VstW" with its length, then a "CcnK" bank whose last
    // word before the state is the state's size.
    juce::MemoryBlock ownStateIn (const juce::MemoryBlock& component)
    {
        const auto* bytes = static_cast<const char*> (component.getData());
        if (! startsWith (component, "VstW") || component.getSize() < 8)
            return component;

        const auto bank = (size_t) 8 + juce::ByteOrder::bigEndianInt (bytes + 4);
        constexpr size_t bankHeader = 160, sizeAt = 156;
        if (bank > component.getSize() || component.getSize() - bank < bankHeader
            || std::memcmp (bytes + bank, "CcnK", 4) != 0)
            return component;

        const auto size = (size_t) juce::ByteOrder::bigEndianInt (bytes + bank + sizeAt);
        return { bytes + bank + bankHeader, juce::jmin (size, component.getSize() - bank - bankHeader) };
    }
}

juce::String loadSavedState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes)
{
    if (startsWith (bytes, "VST3"))
    {
        bool loaded = false;
        withVst3Client (plugin, [&] (const juce::ExtensionsVisitor::VST3Client& vst3) { loaded = vst3.setPreset (bytes); });
        if (! loaded)
            return "a .vstpreset that is damaged or for another plug-in";

        // The host's copies of the parameters are refreshed only when a state
        // comes through it.
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        return {};
    }

    // The framework's reader descends into every level, and a state nested
    // tens of thousands deep, or damaged so that the reader runs past its
    // end, would take the renderer down before the plug-in could refuse it.
    // Neither the plug-in's state nor the renderer's own ever held more than
    // a root and its children, in the plug-in's rules for readable text.
    const auto text = savedState::unwrappedText (bytes.getData(), (int) bytes.getSize());
    if (text && ! savedState::isReadableXml (*text, savedState::deepestState))
        return "a state that is damaged or nested deeper than the plug-in ever saves";

    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    if (xml == nullptr)
        return "neither a .vstpreset nor a state of the plug-in's or the renderer's";

    if (xml->hasTagName (hostStateTag))
    {
        // The framework's hosting reads the component's and the controller's
        // states from its base64, which makes room for whatever size the text
        // states.
        for (auto* part : xml->getChildIterator())
            if (! savedState::statesWhatItCarries (part->getAllSubText()))
                return "a state that is damaged or nested deeper than the plug-in ever saves";

        plugin.setStateInformation (bytes.getData(), (int) bytes.getSize());
        return {};
    }

    // The plug-in's own state, handed to the component as a VST3 host hands
    // over what it saved.
    juce::XmlElement host (hostStateTag);
    host.createNewChildElement (componentTag)->addTextElement (bytes.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (host, wrapped);
    plugin.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    return {};
}

juce::MemoryBlock savedStateFor (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    if (file.hasFileExtension (".vstpreset"))
    {
        juce::MemoryBlock preset;
        withVst3Client (plugin, [&] (const juce::ExtensionsVisitor::VST3Client& vst3) { preset = vst3.getPreset(); });
        return preset;
    }

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr || ! xml->hasTagName (hostStateTag))
        return {};

    const auto* component = xml->getChildByName (componentTag);
    if (component == nullptr)
        return {};

    juce::MemoryBlock componentState;
    if (! componentState.fromBase64Encoding (component->getAllSubText()))
        return {};
    return ownStateIn (componentState);
}
