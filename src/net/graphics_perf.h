#pragma once
// The performance overlay: timing markers around the parts of a frame, and
// the switches of what the overlay shows. The overlay is not drawn yet;
// the markers are kept at their places so callers need no change when it is.
#include <cstdint>

class GraphicsPerf {
public:
    // Overlay switches: 2 debug overlay (-debug), 0x10 audio debug (-audiodebug).
    static int ms_DisplayFlags;

    // Opens and closes a named, coloured timing marker.
    static void Push(uint32_t colour, const char* name);
    static void Pop();
};
