#pragma once

// The bank header of the fxb file layout, the one piece of the old VST 2
// interface that the framework's VST3 client still needs: with VST2
// replacement on, it wraps the plug-in's state in a VST2-compatible chunk so
// that a host can carry projects over from the VST 2 version of a plug-in.
// Debian's JUCE ships without the VST 2 headers, so the layout is declared
// here from the published fxb format, and only as far as the client uses it.
//
// The client includes this file inside its own namespace, so it may include
// nothing itself. Every integer is 32 bits, stored big-endian in the chunk;
// the client swaps them, the struct only fixes their places.

static_assert (sizeof (int) == 4, "the fxb fields are 32-bit integers");

struct fxBank
{
    int chunkMagic;        // 'CcnK'
    int byteSize;          // size of the bank from fxMagic to the end of the chunk
    int fxMagic;           // 'FBCh': the bank holds one opaque chunk
    int version;           // 1, or 2 when the reserved area starts with the current program
    int fxID;              // the plug-in's unique four-character code
    int fxVersion;         // the plug-in's version code
    int numPrograms;
    char future[128];      // reserved, zero

    // Fields common to both bank kinds end here, 156 bytes in. An opaque bank
    // then holds the chunk's size and the chunk itself, which runs past the end
    // of the struct: the array only marks where it starts.
    struct
    {
        struct
        {
            int size;
            char chunk[8];
        } data;
    } content;
};

// The client writes the first 160 bytes as the bank header and finds the chunk
// right after them: no padding may creep in.
static_assert (sizeof (fxBank) == 168, "fxBank must keep the fxb layout");
