/*
 * Fills the table that the editor takes its pictures from by default, pairing each embedded PNG's
 * bytes with their length; the entries own nothing.
 */
#include "editor/FrameResources.h"

#include "BinaryData.h"

// Order matters, since the editor shows entries by index. A shorter list would still compile,
// leaving null entries of size 0 at the end.
const FrameTable frameResources { {
    FrameResource { BinaryData::frame000_png, BinaryData::frame000_pngSize },
    FrameResource { BinaryData::frame001_png, BinaryData::frame001_pngSize },
    FrameResource { BinaryData::frame002_png, BinaryData::frame002_pngSize },
    FrameResource { BinaryData::frame003_png, BinaryData::frame003_pngSize },
    FrameResource { BinaryData::frame004_png, BinaryData::frame004_pngSize },
    FrameResource { BinaryData::frame005_png, BinaryData::frame005_pngSize },
    FrameResource { BinaryData::frame006_png, BinaryData::frame006_pngSize },
    FrameResource { BinaryData::frame007_png, BinaryData::frame007_pngSize },
    FrameResource { BinaryData::frame008_png, BinaryData::frame008_pngSize },
    FrameResource { BinaryData::frame009_png, BinaryData::frame009_pngSize },
    FrameResource { BinaryData::frame010_png, BinaryData::frame010_pngSize },
    FrameResource { BinaryData::frame011_png, BinaryData::frame011_pngSize }
} };
