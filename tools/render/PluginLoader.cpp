/*
 * Makes plug-in instances from a bundle's path, scanning the bundle on its first load and working
 * from the stored description after that.
 */
#include "PluginLoader.h"

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                               juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName() + " (build it, or give --plugin PATH)";
        return {};
    }

    const auto path = bundle.getFullPathName();
    auto known = descriptions.find (path);
    if (known == descriptions.end())
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, path);

        if (found.isEmpty())
        {
            error = path + " holds no VST3 plug-in";
            return {};
        }

        // Only the first type found is used. A failed scan stores nothing, so the next load of
        // that path scans again.
        known = descriptions.emplace (path, *found[0]).first;

        if (keepAwake)
            idle[path] = format.createInstanceFromDescription (known->second, sampleRate, blockSize, error);
    }

    auto instance = format.createInstanceFromDescription (known->second, sampleRate, blockSize, error);
    // The format's own reason is kept; this text fills in only when it gave none.
    if (instance == nullptr && error.isEmpty())
        error = "cannot load " + path;
    return instance;
}
