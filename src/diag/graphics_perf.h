#pragma once
// The performance overlay: timing markers around the parts of a frame, and
// the switches of what the overlay shows. The overlay is not drawn yet;
// the markers are kept at their places so callers need no change when it is.
#include <cstdint>

class GraphicsPerf {
public:
    // Overlay switches: 2 debug overlay (-debug), 0x10 audio debug (-audiodebug).
    static int ms_DisplayFlags;

    // The time in microseconds the last buffer flip request took (written at
    // each frame's end).
    static int64_t ms_TimingOverflow;

    // Frames ended so far; the glyph cache stamps its cells with it.
    static int32_t ms_frameCount;

    // The audio debug panel, installed by the audio engine (above this
    // floor); the end of each frame draws it while switch 0x10 is on.
    static void (*ms_pfnDisplayAudio)();

    // Prepares the overlay once the graphics device is open.
    static void Init();
    // Bracket one rendered frame.
    static void BeginFrame();
    static void EndFrame();
    // Opens and closes a named, coloured timing marker.
    static void Push(uint32_t colour, const char* name);
    static void Pop();
};
