#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "editor/FrameResources.h"

// Decodes every picture of the table and scales it, once, to exactly the given
// size, so that painting is a plain copy. A picture that does not decode stays
// in its place as an invalid image. The work is spread over the machine's
// cores: a host's message thread waits while an editor opens.
std::vector<juce::Image> loadFrames (const FrameTable& pictures, int width, int height);
