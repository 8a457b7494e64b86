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

    // The total time of the frame before this one (without its flip).
    static int64_t ms_lastFrameTotal;

    // The overlay's drawing, installed by its drawing half (draw/, above
    // this floor): the end of each frame hands it the frame rate.
    static void (*ms_pfnDrawOverlay)(int32_t fps);
    // The audio debug panel and the sync-group panel, installed by the audio
    // engine (above this floor); the overlay draws them while switch 0x10
    // and switch 0x20 are on.
    static void (*ms_pfnDisplayAudio)();
    static void (*ms_pfnDisplayAudioSync)();
    // The panel's input, installed by its input half (input/, above the
    // drawing half): the overlay reads the step's clicks before it draws.
    static void (*ms_pfnHandleInput)();

    // Prepares the overlay once the graphics device is open.
    static void Init();
    // Bracket one rendered frame.
    static void BeginFrame();
    static void EndFrame();
    // Opens and closes a named, coloured timing marker.
    static void Push(uint32_t colour, const char* name);
    static void Pop();
    // Writes the frame-rate figures to the release console at shutdown.
    static void Quit();

    // --- The drawing half (draw/graphics_perf_draw.cpp) ---------------------
    // Defined above this floor and reached from here only through
    // ms_pfnDrawOverlay. Coordinates are window pixels, y down; colours are
    // vertex colours (alpha in the top byte, then blue, green, red).

    // The overlay's 2D state (a one-to-one view of the drawable, no depth
    // test, culling, lighting or fog, blending on, the debug font bound)
    // and the return to the game's state.
    static void BeginDebugDraw();
    static void EndDebugDraw();
    // The panel's buttons and the two unlock sequences, from this step's
    // mouse clicks; defined by the input half (input/graphics_perf_input.cpp)
    // and reached from the drawing half only through ms_pfnHandleInput.
    static void HandleInput();
    // True when the clicked cell completes `sequence` (steps as in
    // g_PerfDebugSeq); `counter` is the step reached so far.
    static bool CheckSequence(int& counter, const uint32_t* sequence, int length);
    static bool CheckInRect(float x, float y, float w, float h);

    // Text in the debug font. Print draws at most maxChars characters and
    // returns the width drawn; `used` (when given) gets the characters used.
    static int Print(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text, int maxChars,
                     int* used = nullptr);
    // Outlined in one colour under the text in another; the width + 2.
    static int oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    static void printf(float x, float y, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Centred in [0, width].
    static void cprintf(float y, int width, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Outlined and centred on the drawable width, not formatted.
    static void coprintf(float y, uint32_t outline, uint32_t colour, const char* text);
    // Word-wrapped to the drawable width - 4; x == kCentreLines centres each
    // line; an outline colour of 0 draws no outline.
    static constexpr int kCentreLines = static_cast<int>(0x81234567u);
    static void oprintf_wrap(int x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    static int strwidth(const char* text, int maxChars = 0x7FFFFFFF);
    static void SetDebugFont();

    // Shapes (untextured). A bar is 6 vertices of a triangle list between
    // y 10 and 20; AddPerfBar returns the vertex after it.
    static void RenderRectangle(float x, float y, float w, float h, uint32_t colour);
    static void* AddPerfBar(void* vertices, float x0, float x1, uint32_t colour);
    static void* AddMemoryBar(int64_t bytes, uint32_t colour, void* vertices);
    static void GenerateMemoryPerf();
    static void BuildPerfDisplay();

    // Panels.
    static void DisplayVersionInfo();
    static void DisplayFPS(int32_t fps);
    static void DisplayAudio();
    static void DisplayAudioSync();
    static void DisplayConsole() {}
    static void DisplayXBGameChat() {}
};

// Frames per second of the last frame without its buffer flip.
extern float g_curRoomFPS;
