#pragma once
// The performance overlay's timing: named, coloured markers around the
// parts of each frame (clearing, text, garbage collection, input, update,
// draw, the frame wait), the frame's own "Total" marker, and the frame-rate
// figures taken from it at the frame's end. Markers cost two clock reads
// and no allocation: a fixed table and a fixed stack. Main thread only.
#include <cstdint>

class GraphicsPerf {
public:
    // One marker: microseconds of Timing_Time, a vertex colour, a name.
    struct TimingData {
        int64_t start;
        int64_t end;
        uint32_t colour;
        const char* name;
    };
    static constexpr int kMaxMarkers = 1024;
    // Callers nest markers at most a few levels deep.
    static constexpr int kMaxOpenMarkers = 20;

    // Overlay switches: 1 version panel, 2 frame bars and frame rate,
    // 8 debug menu unlocked, 16 audio overlay, 32 sync-group overlay.
    static int ms_DisplayFlags;
    // The time one window width of a bar stands for (1/15 s).
    static float ms_Resolution;
    // Line height of the debug font.
    static float ms_heightFont;
    // Frame-rate figures, kept once more than 100 frames have ended.
    static int32_t ms_minFPS;
    static int32_t ms_maxFPS;
    static int32_t ms_avgFPS;
    // Frames ended so far; the glyph cache stamps its cells with it.
    static int32_t ms_frameCount;
    // Start of the current frame.
    static int64_t ms_Time;
    // The time in microseconds the last buffer flip request took (written at
    // each frame's end).
    static int64_t ms_TimingOverflow;

    // This frame's markers (entry 0 is "Total") and the open ones.
    static TimingData ms_markers[kMaxMarkers];
    static int ms_markerCount;
    static TimingData* ms_open[kMaxOpenMarkers];
    static int ms_openDepth;
    // True between a frame's start and its end.
    static bool ms_inFrame;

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

// Frames per second of the last frame without its buffer flip.
extern float g_curRoomFPS;
