// The overlay's timing markers and the frame-rate figures taken at the
// frame's end.
#include <gtest/gtest.h>

#include <climits>

#include "diag/graphics_perf.h"

namespace {

class OverlayTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        GraphicsPerf::ms_inFrame = false;
        GraphicsPerf::ms_TimingOverflow = 0;
        GraphicsPerf::ms_frameCount = 0;
        GraphicsPerf::ms_minFPS = INT_MAX;
        GraphicsPerf::ms_maxFPS = INT_MIN;
        GraphicsPerf::ms_avgFPS = 30;
    }
    // Ends a frame whose "Total" marker lasted `micros` after a flip of
    // `flip` microseconds.
    static void FrameOf(int64_t micros, int64_t flip)
    {
        GraphicsPerf::BeginFrame();
        GraphicsPerf::Pop();
        GraphicsPerf::ms_markers[0].start = 1000;
        GraphicsPerf::ms_markers[0].end = 1000 + micros;
        GraphicsPerf::ms_TimingOverflow = flip;
        GraphicsPerf::EndFrame();
    }
};

// The frame rate counts the flip, the room's frame rate does not; the
// figures are kept only once more than 100 frames have ended.
TEST_F(OverlayTiming, FrameRateFiguresAfterTheFirstHundredFrames)
{
    FrameOf(16667, 1000);
    EXPECT_NEAR(g_curRoomFPS, 59.998f, 0.001f);
    EXPECT_EQ(GraphicsPerf::ms_minFPS, INT_MAX);
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, INT_MIN);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, 30);
    EXPECT_EQ(GraphicsPerf::ms_frameCount, 1);

    GraphicsPerf::ms_frameCount = 101;
    FrameOf(16667, 1000);  // trunc(1,000,000 / 17,667)
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 56);
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, 56);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, 43);
    FrameOf(10000, 0);
    EXPECT_EQ(GraphicsPerf::ms_minFPS, 56);
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, 100);
    EXPECT_EQ(GraphicsPerf::ms_avgFPS, 71);
    EXPECT_EQ(GraphicsPerf::ms_frameCount, 103);

    FrameOf(0, 0);  // a frame too short for the clock divides by nothing
    EXPECT_EQ(GraphicsPerf::ms_maxFPS, 1000000);
}

TEST_F(OverlayTiming, MarkersNestAndStopAtTheTableEnd)
{
    // A marker outside a frame begins one, under "Total".
    GraphicsPerf::Push(0xFF00FF00u, "Update");
    ASSERT_TRUE(GraphicsPerf::ms_inFrame);
    ASSERT_EQ(GraphicsPerf::ms_markerCount, 2);
    EXPECT_STREQ(GraphicsPerf::ms_markers[0].name, "Total");
    EXPECT_EQ(GraphicsPerf::ms_markers[0].colour, 0xFF000080u);
    EXPECT_EQ(GraphicsPerf::ms_markers[1].colour, 0xFF00FF00u);
    EXPECT_EQ(GraphicsPerf::ms_openDepth, 2);
    GraphicsPerf::Pop();

    // The table fills at 1024; the 1025th Push records nothing and its Pop
    // closes the innermost open marker.
    while (GraphicsPerf::ms_markerCount < GraphicsPerf::kMaxMarkers - 1) {
        GraphicsPerf::Push(0xFFFFFFFFu, "m");
        GraphicsPerf::Pop();
    }
    GraphicsPerf::Push(0xFF0000FFu, "last");
    ASSERT_EQ(GraphicsPerf::ms_markerCount, GraphicsPerf::kMaxMarkers);
    GraphicsPerf::Push(0xFF0000FFu, "beyond");
    EXPECT_EQ(GraphicsPerf::ms_markerCount, GraphicsPerf::kMaxMarkers);
    EXPECT_EQ(GraphicsPerf::ms_openDepth, 2);
    GraphicsPerf::Pop();
    EXPECT_EQ(GraphicsPerf::ms_openDepth, 1);
    EXPECT_STREQ(GraphicsPerf::ms_open[0]->name, "Total");

    // Nesting past the open-marker stack records nothing either.
    GraphicsPerf::BeginFrame();
    for (int i = 0; i < GraphicsPerf::kMaxOpenMarkers + 5; ++i) GraphicsPerf::Push(0xFFFFFFFFu, "deep");
    EXPECT_EQ(GraphicsPerf::ms_openDepth, GraphicsPerf::kMaxOpenMarkers);
    EXPECT_EQ(GraphicsPerf::ms_markerCount, GraphicsPerf::kMaxOpenMarkers);

    // The frame's end closes what is open and ends the frame.
    GraphicsPerf::EndFrame();
    EXPECT_FALSE(GraphicsPerf::ms_inFrame);
    EXPECT_EQ(GraphicsPerf::ms_openDepth, 0);
}

// The end of a frame hands the frame rate to the installed drawing, after
// the room's frame rate is known; the frame's total becomes the last
// frame's for the next bars.
TEST_F(OverlayTiming, FrameEndHandsTheFrameRateToTheDrawing)
{
    static int32_t drawnFps;
    static float roomFps;
    drawnFps = -1;
    GraphicsPerf::ms_pfnDrawOverlay = [](int32_t fps) {
        drawnFps = fps;
        roomFps = g_curRoomFPS;
        EXPECT_TRUE(GraphicsPerf::ms_inFrame);
    };
    FrameOf(16667, 1000);
    GraphicsPerf::ms_pfnDrawOverlay = nullptr;
    EXPECT_EQ(drawnFps, 56);
    EXPECT_NEAR(roomFps, 59.998f, 0.001f);
    EXPECT_EQ(GraphicsPerf::ms_lastFrameTotal, 16667);
}

}  // namespace
