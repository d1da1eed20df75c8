#pragma once

// Splitting a batch into N parts that N machines, or N tasks of an array job,
// render apart: part K takes every N-th job from the K-th, so the parts are
// even and together take every job exactly once. The order is fixed by the
// batch's own content, never by the machine: a manifest's row order, and a
// folder's inputs in the byte order of their output names (a shell's glob
// sorts by the machine's locale).

#include <optional>

#include <juce_core/juce_core.h>

struct Shard
{
    int index = 1, count = 1;   // K of N, counted from 1

    bool takes (size_t position) const   { return (int) (position % (size_t) count) == index - 1; }
};

// "K/N" with 1 <= K <= N, or nothing.
std::optional<Shard> parseShard (const juce::String& text);
