// The performance overlay drawn on a real Mesa device: the frame bars and
// tick lines on their time scale, the debug font's text, the version panel
// with its menu, the clicks and unlock sequences that drive it, the memory
// bars and the frame-rate figures written at shutdown. The whole overlay is
// compared with the reference picture tests/draw/data/perf_overlay.png.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device_frame.h"
#include "diag/graphics_perf.h"
#include "draw/graphics_perf_draw.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "graphics_device.h"
#include "input/graphics_perf_input.h"
#include "input/input.h"
#include "picture_png.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/gpu_texture.h"
#include "render/render_states.h"
#include "render/vertex_batch.h"
#include "room/room.h"
#include "config/game_header.h"
#include "runtime/game_load.h"
#include "config/rom_disk.h"
#include "config/run_status.h"
#include "value/memory_manager.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 112;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kTotalColour = 0xFF000080;

class PerfOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        RomDisk::Init(g_RomDisk);
        ASSERT_NO_FATAL_FAILURE(test_support::StartDeviceFrame(m_device));
        GR_D3D_Set_Texture_Interpolation(false);
        GR_Draw_Clear(kBlack);
        GraphicsPerf_InstallDrawing();
        GraphicsPerf_InstallInput();
        GraphicsPerf::ms_DisplayFlags = 0;
        g_PerfDebugCount = 0;
        m_room = Run_Room;
        Run_Room = nullptr;
        // The window region is the whole drawable.
        m_region[0] = wind_regionwidth;
        m_region[1] = wind_regionheight;
        wind_regionwidth = kWidth;
        wind_regionheight = kHeight;
    }
    void TearDown() override
    {
        GraphicsPerf::ms_DisplayFlags = 0;
        GR_D3D_Finish_Frame(false);
        GraphicsPerf::ms_pfnDrawOverlay = nullptr;
        Run_Room = m_room;
        wind_regionwidth = m_region[0];
        wind_regionheight = m_region[1];
        FINALIZE_RomDisk();
    }

    // A frame that began at 1000 us with the given markers (the first is
    // "Total"), after a frame of `last` us and a flip of `flip` us.
    static void Frame(const std::vector<GraphicsPerf::TimingData>& markers, int64_t last, int64_t flip)
    {
        GraphicsPerf::ms_Time = 1000;
        GraphicsPerf::ms_markerCount = static_cast<int>(markers.size());
        for (size_t i = 0; i < markers.size(); ++i) GraphicsPerf::ms_markers[i] = markers[i];
        GraphicsPerf::ms_lastFrameTotal = last;
        GraphicsPerf::ms_TimingOverflow = flip;
    }

    test_support::Picture Shot()
    {
        Graphics::Flush();
        return test_support::ReadFrame(m_device.gl());
    }
    static uint32_t At(const test_support::Picture& p, int x, int y)
    {
        uint32_t v;
        std::memcpy(&v, &p.rgba[4 * (static_cast<size_t>(y) * p.width + x)], 4);
        return v | 0xFF000000u;
    }
    static bool AnyLit(const test_support::Picture& p, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (At(p, x, y) != kBlack) return true;
        return false;
    }

    // A click of the left button at (x, y) in window pixels, then the
    // overlay's input for that step.
    static void Click(int x, int y)
    {
        IO_Latch_MousePos(x, y);
        IO_Latch_MouseButton(0, true);
        IO_Start_Step();
        IO_Latch_MouseButton(0, false);
        IO_Start_Step();
        GraphicsPerf::HandleInput();
    }
    // A click in the middle of cell (column, row) of the 10 x 10 grid.
    static void ClickCell(uint32_t step)
    {
        const int column = static_cast<int>(step & 0xFF), row = static_cast<int>(step >> 8 & 0xFF);
        Click((2 * column + 1) * kWidth / 20, (2 * row + 1) * kHeight / 20);
    }

    test_support::DeviceOn m_device{kWidth, kHeight};
    CRoom* m_room = nullptr;
    int m_region[2] = {0, 0};
};

// W = 1024: a marker of 16,667 us is about 256 pixels wide, the white bar
// shows the last frame with its flip, and the ticks stand every 256 pixels.
TEST_F(PerfOverlay, BarsAndTicksStandOnTheTimeScale)
{
    Frame({{1000, 1000 + 16667, kTotalColour, "Total"}, {1000 + 4000, 1000 + 8000, 0xFF00FF00, "Update"}}, 20000, 1000);
    GraphicsPerf::BeginDebugDraw();
    GraphicsPerf::BuildPerfDisplay();
    GraphicsPerf::EndDebugDraw();
    const test_support::Picture p = Shot();
    // The bars fill rows 10 to 19; "Total" ends at 16667 * 1024 / 66666.664.
    for (int y : {10, 19}) {
        EXPECT_EQ(At(p, 30, y), kTotalColour) << y;
        EXPECT_EQ(At(p, 254, y), kTotalColour) << y;
        EXPECT_EQ(At(p, 257, y), kWhite) << "the last frame's bar beyond " << y;
        EXPECT_EQ(At(p, 61, y), 0xFF00FF00u) << "Update from 61 to 122";
        EXPECT_EQ(At(p, 122, y), 0xFF00FF00u);
        EXPECT_EQ(At(p, 124, y), kTotalColour);
        // 21,000 us of the last frame and its flip reach 322.
        EXPECT_EQ(At(p, 300, y), kWhite) << y;
        EXPECT_EQ(At(p, 323, y), kBlack) << y;
    }
    EXPECT_EQ(At(p, 30, 9), kBlack);
    EXPECT_EQ(At(p, 30, 20), kBlack);
    // The tick lines run from row 8 into the bars, one column each (those
    // at 0 and 1024 stand on the window's edges, nudged off by 1/W).
    for (int x : {256, 512, 768}) {
        const int column = At(p, x, 8) == kWhite ? x : x - 1;
        EXPECT_EQ(At(p, column, 8), kWhite) << x;
        EXPECT_EQ(At(p, column, 9), kWhite) << x;
        EXPECT_EQ(At(p, column + 2, 9), kBlack) << x;
        EXPECT_EQ(At(p, column, 21), kBlack) << x;
    }
    EXPECT_FALSE(AnyLit(p, 330, 500, 10, 19)) << "no bar past the white one";
}

// While the debugger holds the game paused, no frame bars are drawn.
TEST_F(PerfOverlay, NoBarsWhileTheDebuggerHoldsTheGame)
{
    Frame({{1000, 1000 + 16667, kTotalColour, "Total"}}, 20000, 1000);
    Run_Paused = true;
    GraphicsPerf::BeginDebugDraw();
    GraphicsPerf::BuildPerfDisplay();
    GraphicsPerf::EndDebugDraw();
    Run_Paused = false;
    EXPECT_FALSE(AnyLit(Shot(), 0, kWidth - 1, 8, 20));
}

// The debug font: "MMM" is 36 wide, a tab moves to the next multiple of 64,
// blanks advance without drawing, and maxChars stops the text.
TEST_F(PerfOverlay, DebugFontWidthsTabsAndLimits)
{
    EXPECT_EQ(GraphicsPerf::ms_heightFont, 15.0f);
    EXPECT_EQ(GraphicsPerf::strwidth("MMM"), 36);
    EXPECT_EQ(GraphicsPerf::strwidth("MMMMM", 2), 24);
    EXPECT_EQ(GraphicsPerf::strwidth("M M"), 24 + GraphicsPerf::strwidth(" "));

    int used = 0;
    // From x = 70 the tab moves to 128, then one M.
    EXPECT_EQ(GraphicsPerf::Print(70.6f, 0, 1, 1, kWhite, "\tMM", 2, &used), 128 - 70 + 12);
    EXPECT_EQ(used, 2);
    const test_support::Picture p = Shot();
    EXPECT_FALSE(AnyLit(p, 0, 127, 0, 14));
    EXPECT_TRUE(AnyLit(p, 128, 139, 0, 14));
    EXPECT_FALSE(AnyLit(p, 140, kWidth - 1, 0, 14)) << "the second M is past maxChars";

    // Outlined text is its width + 2 and draws its outline around the text.
    EXPECT_EQ(GraphicsPerf::oprintf(200, 40, 0xFF0000FF, kWhite, "%s", "MMM"), 38);
    const test_support::Picture q = Shot();
    bool outline = false, text = false;
    for (int y = 39; y < 55; ++y)
        for (int x = 199; x < 238; ++x) {
            outline = outline || At(q, x, y) == 0xFF0000FFu;
            text = text || At(q, x, y) == kWhite;
        }
    EXPECT_TRUE(outline);
    EXPECT_TRUE(text);
}

// Wrapped text breaks at the last blank before the drawable width - 4 and
// centres each line; lines are the glyph height + 2 apart.
TEST_F(PerfOverlay, WrappedTextBreaksAtBlanksAndCentresLines)
{
    const std::string word = "MMMMMMMMMM";  // 120 pixels
    std::string text;
    for (int i = 0; i < 10; ++i) text += word + " ";
    const int blank = GraphicsPerf::strwidth(" ");
    const int perLine = (kWidth - 4 + blank) / (120 + blank);
    ASSERT_LT(perLine, 10);
    GraphicsPerf::oprintf_wrap(GraphicsPerf::kCentreLines, 0, 0, kWhite, "%s", text.c_str());
    const test_support::Picture p = Shot();
    auto firstLit = [&p](int y0, int y1) {
        for (int x = 0; x < kWidth; ++x)
            for (int y = y0; y <= y1; ++y)
                if (At(p, x, y) != kBlack) return x;
        return -1;
    };
    // The first line: perLine words and the blanks between them, centred.
    const int first = perLine * 120 + (perLine - 1) * blank;
    EXPECT_NEAR(firstLit(0, 12), (kWidth - 4 - first) / 2, 2);
    const int rest = 10 - perLine;
    // The last line keeps the text's final blank.
    const int second = rest * (120 + blank);
    EXPECT_NEAR(firstLit(15, 27), (kWidth - 4 - second) / 2, 2);
    EXPECT_FALSE(AnyLit(p, 0, kWidth - 1, 28, kHeight - 1));
}

// The seven clicks of the first sequence open the panel, the eight of the
// second unlock its menu; a wrong cell starts again, a click off the grid
// is no step; the menu's buttons toggle the bars and the audio overlay; a
// click at (W - 50, 90) closes the panel and locks the menu again.
TEST_F(PerfOverlay, ClicksOpenThePanelUnlockTheMenuAndCloseIt)
{
    for (int i = 0; i < 3; ++i) ClickCell(g_PerfDebugSeq[i]);
    ClickCell(g_PerfDebugSeq[0] + 5);  // a wrong cell
    EXPECT_EQ(g_PerfDebugCount, 0);
    for (int i = 0; i < kPerfDebugSeqLength - 1; ++i) ClickCell(g_PerfDebugSeq[i]);
    Click(kWidth * 2, 5);  // off the grid: the counter stays
    EXPECT_EQ(g_PerfDebugCount, kPerfDebugSeqLength - 1);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 0);
    ClickCell(g_PerfDebugSeq[kPerfDebugSeqLength - 1]);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1);
    EXPECT_EQ(g_PerfDebugCount, 0);

    // A menu button does nothing while the menu is locked.
    Click(40, 20);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1);
    g_PerfDebugCount = 0;
    for (int i = 0; i < kPerfDebugSeq2Length; ++i) ClickCell(g_PerfDebugSeq2[i]);
    EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, 1 | 8);

    struct Case {
        int x, y, flags;
    };
    const Case cases[] = {
        {40, 20, 1 | 8 | 2},   // FPS on
        {40, 40, 1 | 8 | 2 | 16},  // AUDIO on
        {40, 20, 1 | 8 | 16},  // FPS off
        {80, 20, 1 | 8 | 16},  // beside the buttons
        {kWidth - 50, 90, 16},  // CLOSE
    };
    for (const Case& c : cases) {
        Click(c.x, c.y);
        EXPECT_EQ(GraphicsPerf::ms_DisplayFlags, c.flags) << c.x << ", " << c.y;
    }

    // The mouse is taken into the room's coordinates.
    CRoom room;
    room.m_Width = kWidth / 2;
    room.m_Height = kHeight * 2;
    Run_Room = &room;
    Click(100, 10);
    EXPECT_EQ(g_PerfPosX, 50.0f);
    EXPECT_EQ(g_PerfPosY, 20.0f);
    room.m_EnableViews = true;
    room.m_Views[0].m_visible = true;
    room.m_Views[0].m_wport = kWidth * 2;
    room.m_Views[0].m_hport = kHeight;
    Click(100, 10);
    EXPECT_EQ(g_PerfPosX, 200.0f);
    EXPECT_EQ(g_PerfPosY, 10.0f);
    Run_Room = nullptr;
}

// The memory bars: the scale grows threefold until it holds the memory
// manager's total, and the four parts add up to the total.
TEST_F(PerfOverlay, MemoryBarsShareTheScaleOfTheTotal)
{
    g_MaxMemory = 1;
    GraphicsPerf::GenerateMemoryPerf();
    int64_t scale = 1;
    while (scale < MemoryManager::m_Total) scale *= 3;
    EXPECT_EQ(g_MaxMemory, scale);
    EXPECT_EQ(g_MemoryPrims, 4);
    const float total = static_cast<float>(kWidth) * static_cast<float>(MemoryManager::m_Total) / static_cast<float>(scale);
    EXPECT_NEAR(g_LastBarEdge, total, 0.5f);
    g_MaxMemory = 25165824;
}

// The whole overlay with the bars, the frame-rate line and the unlocked
// panel of a loaded game, against the reference picture.
TEST_F(PerfOverlay, OverlayMatchesTheReferencePicture)
{
    // A game data file whose header names the game.
    std::vector<uint8_t> file(64, 0);
    const uint32_t nameOffset = 32;
    std::memcpy(&file[4], &nameOffset, 4);
    std::memcpy(&file[nameOffset], "zvl_overlay", 12);
    uint8_t* const header = g_pQXHeader;
    uint8_t* const buffer = g_pGameFileBuffer;
    const int length = g_GameFileLength;
    g_pQXHeader = file.data();
    g_pGameFileBuffer = file.data();
    g_GameFileLength = static_cast<int>(file.size());

    Frame({{1000, 1000 + 12000, kTotalColour, "Total"},
           {1000 + 500, 1000 + 3000, 0xFF808080, "Clear"},
           {1000 + 3000, 1000 + 7000, 0xFF0000FF, "Update"},
           {1000 + 7000, 1000 + 11000, 0xFF00FFFF, "Draw"}},
          15000, 1500);
    g_numTextureSwaps = 3;
    g_numVertexBatches = 7;
    GraphicsPerf::ms_DisplayFlags = 1 | 2 | 8;
    GraphicsPerf_DrawOverlay(56);
    const test_support::Picture p = Shot();
    g_pQXHeader = header;
    g_pGameFileBuffer = buffer;
    g_GameFileLength = length;

    // The panel's background darkens what lies under it; below it the
    // frame stays black.
    EXPECT_FALSE(AnyLit(p, 0, kWidth - 1, 101, kHeight - 1));
    // Its texts: the runner's line centred at 40, the game's at 54, CLOSE
    // at (W - 80, 80).
    EXPECT_TRUE(AnyLit(p, 300, 700, 40, 52));
    EXPECT_TRUE(AnyLit(p, 400, 600, 54, 66));
    EXPECT_TRUE(AnyLit(p, kWidth - 80, kWidth - 20, 80, 92));
    EXPECT_FALSE(AnyLit(p, 150, 299, 40, 66));

    const std::filesystem::path reference = SOURCE_DIR "/tests/draw/data/perf_overlay.png";
    test_support::Picture want;
    const bool read = test_support::ReadPng(reference, want);
    bool same = read && want.width == p.width && want.height == p.height;
    for (int y = 0; same && y < p.height; ++y)
        for (int x = 0; same && x < p.width; ++x) same = At(p, x, y) == At(want, x, y);
    if (!same) {
        const std::filesystem::path actual = ::testing::TempDir() + "perf_overlay_actual.png";
        test_support::WritePng(actual, p);
        ADD_FAILURE() << "the overlay differs from " << reference << "; drawn: " << actual.string();
    }
}

// At shutdown the frame-rate figures go to the release console.
TEST_F(PerfOverlay, QuitWritesTheFrameRateFigures)
{
    GraphicsPerf::ms_minFPS = 52;
    GraphicsPerf::ms_maxFPS = 61;
    GraphicsPerf::ms_avgFPS = 59;
    m_device.console().lines.clear();
    GraphicsPerf::Quit();
    const std::string dashes(63, '-');
    EXPECT_EQ(m_device.console().Text(), dashes + "\nminFPS, maxFPS, avgFPS\n52, 61, 59\n" + dashes + "\n");
}

}  // namespace
