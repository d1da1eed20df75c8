#pragma once

// Whether the framework's binary ValueTree reader can be handed these bytes.
// It takes every count it reads (properties, children, an array's items, a
// binary value's size) at its word: it reserves room for that many children
// and loops that many times, or allocates that size, before it finds the
// bytes run out. A few damaged bytes in a saved state can so ask it for
// gigabytes or billions of steps, and the host opening the project stalls or
// dies. Sound data never states more items than it has bytes left, nests no
// deeper than the framework ever writes, and names each property of a tree
// once, in strict UTF-8.

#include <cstddef>

namespace valueTreeData
{
    bool isSafeForTheFramework (const char* bytes, std::size_t size);
}
