/*
 * Times each frame as a table of markers and derives the frame rate from the first of them.
 * BeginFrame empties the table and opens "Total" as entry 0; Push and Pop bracket the parts inside
 * it through a stack of pointers into the table; EndFrame closes "Total", works out the figures
 * and hands the rate to the overlay hook. Push and EndFrame start a frame themselves when none is
 * running, so entry 0 exists whenever the figures are computed.
 */
#include "diag/graphics_perf.h"

#include <algorithm>
#include <climits>

#include "platform/clock.h"
#include "value/console.h"

int GraphicsPerf::ms_DisplayFlags = 0;
float GraphicsPerf::ms_Resolution = 66666.664f;
float GraphicsPerf::ms_heightFont = 14.0f;
// Starts at the largest value, as ms_maxFPS does at the smallest, so the first kept frame replaces
// both.
int32_t GraphicsPerf::ms_minFPS = INT_MAX;
int32_t GraphicsPerf::ms_maxFPS = INT_MIN;
int32_t GraphicsPerf::ms_avgFPS = 30;
int32_t GraphicsPerf::ms_frameCount = 0;
int64_t GraphicsPerf::ms_lastFrameTotal = 0;
void (*GraphicsPerf::ms_pfnDrawOverlay)(int32_t) = nullptr;
void (*GraphicsPerf::ms_pfnDisplayAudio)() = nullptr;
void (*GraphicsPerf::ms_pfnDisplayAudioSync)() = nullptr;
void (*GraphicsPerf::ms_pfnHandleInput)() = nullptr;
int64_t GraphicsPerf::ms_Time = 0;
int64_t GraphicsPerf::ms_TimingOverflow = 0;
GraphicsPerf::TimingData GraphicsPerf::ms_markers[kMaxMarkers];
int GraphicsPerf::ms_markerCount = 0;
GraphicsPerf::TimingData* GraphicsPerf::ms_open[kMaxOpenMarkers];
int GraphicsPerf::ms_openDepth = 0;
bool GraphicsPerf::ms_inFrame = false;
float g_curRoomFPS = 0.0f;

namespace {
// Frames ended before the frame-rate figures start to be kept: the first
// ones include loading.
constexpr int kFramesBeforeFigures = 100;
}  // namespace

void GraphicsPerf::Init()
{
    ms_Resolution = 66666.664f;
    ms_inFrame = false;
}

void GraphicsPerf::BeginFrame()
{
    ms_openDepth = 0;
    ms_markerCount = 0;
    ms_inFrame = true;
    ms_Time = Timing_Time();
    Push(0xFF000080u, "Total");
}

void GraphicsPerf::Push(uint32_t colour, const char* name)
{
    if (!ms_inFrame) BeginFrame();
    // A full table, or nesting deeper than the stack, records nothing; the
    // matching Pop then closes the innermost open marker.
    if (ms_markerCount >= kMaxMarkers || ms_openDepth >= kMaxOpenMarkers) return;
    TimingData& marker = ms_markers[ms_markerCount++];
    marker.start = Timing_Time();
    // Until its Pop, a marker reads as zero length.
    marker.end = marker.start;
    marker.colour = colour;
    marker.name = name;
    ms_open[ms_openDepth++] = &marker;
}

void GraphicsPerf::Pop()
{
    if (ms_openDepth > 0) ms_open[--ms_openDepth]->end = Timing_Time();
}

void GraphicsPerf::EndFrame()
{
    if (!ms_inFrame) BeginFrame();
    // With every Push matched by a Pop, "Total" is the one marker still open here.
    if (ms_openDepth > 0) Pop();
    ms_openDepth = 0;

    // A frame measured as taking no time (a coarse clock) counts as 1 us
    // rather than dividing by zero.
    const int64_t total = std::max<int64_t>(ms_markers[0].end - ms_markers[0].start, 1);
    // The flip time counts here but not in roomFps: a total of 16000 us and a flip of 666 us give
    // 1000000 / 16666 = 60, while roomFps is 62.5.
    const int32_t fps = static_cast<int32_t>(1000000 / std::max<int64_t>(total + ms_TimingOverflow, 1));
    const float roomFps = 1000000.0f / static_cast<float>(total);
    if (ms_frameCount > kFramesBeforeFigures) {
        ms_minFPS = std::min(ms_minFPS, fps);
        ms_maxFPS = std::max(ms_maxFPS, fps);
        // The new frame weighs as much as all earlier ones together: 30 followed by a frame at 60
        // gives 45.
        ms_avgFPS = (fps + ms_avgFPS) / 2;
    }
    ++ms_frameCount;
    g_curRoomFPS = roomFps;
    if (ms_pfnDrawOverlay != nullptr) ms_pfnDrawOverlay(fps);
    ms_lastFrameTotal = total;
    ms_inFrame = false;
}

void GraphicsPerf::Quit()
{
    const char* const line = "---------------------------------------------------------------\n";
    rel_csol->Output("%s", line);
    rel_csol->Output("%s", "minFPS, maxFPS, avgFPS\n");
    rel_csol->Output("%d, %d, %d\n", ms_minFPS, ms_maxFPS, ms_avgFPS);
    rel_csol->Output("%s", line);
}
