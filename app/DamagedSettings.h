#pragma once

// The app's settings file is the framework's XML, read whole at start-up by
// its recursive reader: a damaged or deliberately deep file would take the
// app down at every start, before a window ever showed. The file is looked
// at first, and one the reader cannot be trusted with, or that does not read
// as the framework's settings, is set aside so that the app starts at its
// defaults and says so once.

#include <juce_core/juce_core.h>

namespace damagedSettings
{
    // Moves a damaged settings file out of the way, to the same name with
    // ".damaged" added, replacing any earlier one. Returns the sentence that
    // tells the user, or nothing when the file is sound or absent.
    juce::String setAside (const juce::File& settings);
}
