#pragma once

#include <array>

// The twelve pictures of the gallop loop, compiled into the module as PNG
// bytes, in display order: entry i is frame i.
struct FrameResource
{
    const char* data;
    int size;
};

using FrameTable = std::array<FrameResource, 12>;

extern const FrameTable frameResources;
