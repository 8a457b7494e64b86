#pragma once
// The performance overlay's drawing half: the debug-font text, bars and
// panels that GraphicsPerf (diag/graphics_perf.h) declares, and the state
// of its panel. It stands above the timing half, which reaches it through
// GraphicsPerf::ms_pfnDrawOverlay; the panel's clicks are read by the input
// half (input/graphics_perf_input.h), which it reaches through
// GraphicsPerf::ms_pfnHandleInput.
#include <cstdint>

// Installs the drawing half (the end of each frame draws the overlay) and
// sets the line height of the debug font. Called by the graphics start-up.
void GraphicsPerf_InstallDrawing();

// The overlay's end of frame: the panel's input (when installed), then what
// the display flags ask for, in the overlay's own 2D state.
void GraphicsPerf_DrawOverlay(int32_t fps);

// The display flags (GraphicsPerf::ms_DisplayFlags): the version panel,
// the bars with the frame rate, the panel's menu, the audio panel and the
// sync-group panel.
constexpr int kPerfFlagVersion = 1;
constexpr int kPerfFlagBars = 2;
constexpr int kPerfFlagMenu = 8;
constexpr int kPerfFlagAudio = 16;
constexpr int kPerfFlagAudioSync = 32;

// The mouse in room coordinates as the last HandleInput saw it.
extern float g_PerfPosX;
extern float g_PerfPosY;
// The step reached in the unlock sequences (one counter for both).
extern int g_PerfDebugCount;
// The unlock sequences: 7 steps open the panel, 8 steps (with the panel
// shown) unlock its menu. A step is a cell column 0..9 in bits 0-7, a row
// 0..9 in bits 8-15 and a tolerance in cells in bits 16-23.
constexpr int kPerfDebugSeqLength = 7;
constexpr int kPerfDebugSeq2Length = 8;
extern const uint32_t g_PerfDebugSeq[kPerfDebugSeqLength];
extern const uint32_t g_PerfDebugSeq2[kPerfDebugSeq2Length];

// The memory bars: the scale (bytes of a full width, 24 MiB at start, grown
// threefold as needed), where the last bar ended and the bars drawn.
extern int64_t g_MaxMemory;
extern float g_LastBarEdge;
extern int g_MemoryPrims;
