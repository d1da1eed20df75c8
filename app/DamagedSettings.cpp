#include "app/DamagedSettings.h"

#include "plugin/SavedStateRules.h"

namespace damagedSettings
{
    namespace
    {
        // The framework writes its properties, one level down, and the audio
        // set-up inside one of them, with its MIDI inputs below that.
        constexpr int deepestSettings = 4;

        bool isSound (const juce::File& settings)
        {
            juce::MemoryBlock bytes;
            if (! settings.loadFileAsData (bytes))
                return false;

            const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
            if (! savedState::isReadableXml (text, deepestSettings))
                return false;

            const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
            if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
                return false;

            // The plug-in's state, which the framework reads as binary data
            // in its base64 at every start.
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "filterState" && ! savedState::statesWhatItCarries (value->getStringAttribute ("val")))
                    return false;
            return true;
        }
    }

    juce::String setAside (const juce::File& settings)
    {
        if (! settings.existsAsFile() || isSound (settings))
            return {};

        const auto kept = settings.withFileExtension (settings.getFileExtension() + ".damaged");
        if (! settings.moveFileTo (kept))
            settings.deleteFile();

        return "The settings in " + settings.getFullPathName() + " could not be read, so the app "
               "starts with its defaults. The damaged file is kept as " + kept.getFileName() + ".";
    }
}
