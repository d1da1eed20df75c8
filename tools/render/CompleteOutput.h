#pragma once

// Finishing a batch that lost renders: a machine that went down, a login
// dropped on the way back, a copy cut short. A job's exit status says only
// that its command ended well, not that its output came back whole, so the
// outputs themselves are looked at.

#include <vector>

#include <juce_core/juce_core.h>

// Whether the output is what rendering the input would have left: it reads
// whole, with nothing promised that it does not hold, and has the input's
// rate, channels and length. The renderer only ever renames a finished file
// into place, so anything else under the name is damage from elsewhere.
bool isCompleteOutput (const juce::File& output, const juce::File& input);

// Removes the hidden files interrupted renders of these outputs left beside
// them, half written: a render stopped by a machine going down never gets to.
void removeUnfinishedCopies (const std::vector<juce::File>& outputs);
