// Room drawing of whole frames: a packed game runs in-process through the
// headless harness on a real Mesa device. The room goes into the
// application surface, which is shown in the window with its aspect ratio
// kept; the GUI events draw over it afterwards; the draw events run in
// their fixed order, draw begin, draw and draw end once per visible view;
// rooms without layers merge instances, particle systems and legacy tiles
// by depth.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "startup_test_support.h"
#include "code/error.h"
#include "draw/builtins_surface.h"
#include "draw/draw_color.h"
#include "draw/particles.h"
#include "draw/primitives.h"
#include "graphics_device.h"
#include "green_particle.h"
#include "headless_harness.h"
#include "render/graphics_window.h"
#include "render/render_target.h"
#include "room/room_draw.h"

namespace {

std::vector<int> s_events;

void OnPreDraw(CInstance*, CInstance*) { s_events.push_back(kDrawEventPre); }
void OnDrawBegin(CInstance*, CInstance*) { s_events.push_back(kDrawEventBegin); }
void OnDraw(CInstance*, CInstance*) { s_events.push_back(kDrawEventNormal); }
void OnDrawEnd(CInstance*, CInstance*) { s_events.push_back(kDrawEventEnd); }
void OnPostDraw(CInstance*, CInstance*) { s_events.push_back(kDrawEventPost); }
void OnGuiBegin(CInstance*, CInstance*) { s_events.push_back(kDrawEventGUIBegin); }
void OnGui(CInstance*, CInstance*) { s_events.push_back(kDrawEventGUI); }
void OnGuiEnd(CInstance*, CInstance*) { s_events.push_back(kDrawEventGUIEnd); }

// The GUI event of the letterbox game: a green square at GUI (0, 0)-(19, 19).
void DrawGuiSquare(CInstance*, CInstance*)
{
    GR_Draw_Rectangle_Ext(0.0f, 0.0f, 19.0f, 19.0f, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, false);
}

// What a view was drawn through: its viewport and view area, read at the
// start of its drawing.
struct Drawn {
    int px, py, pw, ph;
    float vx, vy, vw, vh;
};

// Viewports exactly; view areas to a float step or two (layer-format games
// read them back from the camera's matrices).
void ExpectDrawn(const Drawn& actual, const Drawn& expected, const char* what)
{
    EXPECT_EQ(actual.px, expected.px) << what;
    EXPECT_EQ(actual.py, expected.py) << what;
    EXPECT_EQ(actual.pw, expected.pw) << what;
    EXPECT_EQ(actual.ph, expected.ph) << what;
    EXPECT_NEAR(actual.vx, expected.vx, 1e-3f) << what;
    EXPECT_NEAR(actual.vy, expected.vy, 1e-3f) << what;
    EXPECT_NEAR(actual.vw, expected.vw, 1e-3f) << what;
    EXPECT_NEAR(actual.vh, expected.vh, 1e-3f) << what;
}
std::vector<Drawn> s_drawn;

void RecordView(CInstance*, CInstance*)
{
    s_drawn.push_back({g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH, g_ViewAreaX, g_ViewAreaY, g_ViewAreaW,
                       g_ViewAreaH});
}

// A post-draw event that sets a surface target and never resets it.
void LeaveTargetSet(CInstance*, CInstance*)
{
    s_events.push_back(kDrawEventPost);
    const int surface = GR_Surface_Create(8, 8, -1);
    QXZVL_surface_set_target(surface);
}

// The legacy merge test: a red rectangle over (0, 0)-(31, 31) drawn by the
// instance, and at room start a system at s_systemDepth with one green
// 32 x 32 square particle centred on (24, 24).
void DrawRedSquare(CInstance*, CInstance*)
{
    GR_Draw_Rectangle_Ext(0, 0, 31, 31, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, false);
}
float s_systemDepth = 0.0f;
void MakeGreenParticle(CInstance*, CInstance*) { test_support::MakeGreenSquareParticle(24, 24, s_systemDepth); }

class RoomDraw : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_events.clear();
        s_drawn.clear();
        m_keepAspect = g_KeepAspectRatio;
    }
    void TearDown() override
    {
        m_game.Stop();
        m_device.reset();
        g_KeepAspectRatio = m_keepAspect;
        StartupFixture::TearDown();
    }

    bool m_keepAspect = false;
    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

TEST_F(RoomDraw, DrawEventsRunInTheirOrderOncePerVisibleView)
{
    const std::string json =
        R"({"header": {"room_order": [0], "window": {"width": 64, "height": 64}},
            "objects": [{"name": "watcher", "events": [
                {"type": 8, "number": 76, "code": 0}, {"type": 8, "number": 72, "code": 1},
                {"type": 8, "number": 0, "code": 2}, {"type": 8, "number": 73, "code": 3},
                {"type": 8, "number": 77, "code": 4}, {"type": 8, "number": 74, "code": 5},
                {"type": 8, "number": 64, "code": 6}, {"type": 8, "number": 75, "code": 7}]}],
            "rooms": [{"name": "r", "width": 64, "height": 64, "enable_views": true,
                       "views": [{"visible": true, "wview": 32, "hview": 64, "wport": 32, "hport": 64},
                                 {"visible": false},
                                 {"visible": true, "xview": 32, "wview": 32, "hview": 64,
                                  "xport": 32, "wport": 32, "hport": 64}],
                       "instances": [{"x": 4, "y": 4, "object": 0}]}]})";
    harness::GameSetup setup;
    setup.json = json;
    setup.code = {{"pre", OnPreDraw},       {"begin", OnDrawBegin}, {"draw", OnDraw},  {"end", OnDrawEnd},
                  {"post", OnPostDraw},     {"gui_begin", OnGuiBegin}, {"gui", OnGui}, {"gui_end", OnGuiEnd}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
    ASSERT_EQ(m_game.RunFrames(1), 1);
    const std::vector<int> expected = {76, 72, 0, 73, 72, 0, 73, 77, 74, 64, 75};
    EXPECT_EQ(s_events, expected);
    EXPECT_EQ(Current_View, 0);
    EXPECT_FALSE(g_InGUI_Zone);
}

TEST_F(RoomDraw, ApplicationSurfaceIsLetterboxedAndTheGuiDrawsOverIt)
{
    // A 640 x 480 game in a 1000 x 600 window keeping its aspect ratio: the
    // surface is shown at (100, 0) at 800 x 600.
    constexpr int kW = 1000;
    constexpr int kH = 600;
    m_device = std::make_unique<test_support::DeviceOn>(kW, kH);
    ASSERT_TRUE(m_device->open()) << m_device->console().Text();
    const std::string json =
        R"({"header": {"room_order": [0], "window": {"width": 640, "height": 480}},
            "options": {"interpolate": false},
            "objects": [{"name": "hud", "events": [{"type": 8, "number": 64, "code": 0}]}],
            "rooms": [{"name": "r", "width": 640, "height": 480, "colour": 4202512,
                       "instances": [{"x": 0, "y": 0, "object": 0}]}]})";
    harness::GameSetup setup;
    setup.json = json;
    setup.code = {{"gui_square", DrawGuiSquare}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
    g_KeepAspectRatio = true;
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(g_ApplicationWidth, 640);
    EXPECT_TRUE(GR_Surface_Exists(g_ApplicationSurface));

    constexpr uint32_t kRoom = 0xFF402010u;  // the room's colour 0x402010
    constexpr uint32_t kGreen = 0xFF00FF00u;
    auto pixel = [&](int x, int y) { return m_device->gl().ReadPixel(x, kH - 1 - y); };
    struct Probe {
        const char* what;
        int x, y;
        bool room;
    };
    const Probe probes[] = {
        {"left bar", 99, 300, false},   {"surface's left edge", 100, 300, true},
        {"surface's right edge", 899, 300, true}, {"right bar", 900, 300, false},
        {"surface's top", 500, 0, true},        {"surface's bottom", 500, 599, true},
    };
    for (const Probe& p : probes) {
        if (p.room)
            EXPECT_EQ(pixel(p.x, p.y), kRoom) << p.what;
        else
            EXPECT_NE(pixel(p.x, p.y), kRoom) << p.what;
    }
    // The GUI's (0, 0) is the shown surface's top-left corner; the square
    // stays on top of the surface drawn before it.
    EXPECT_EQ(pixel(101, 1), kGreen);
    EXPECT_EQ(pixel(118, 18), kGreen);
    EXPECT_EQ(pixel(125, 25), kRoom);
}

TEST_F(RoomDraw, ViewsDrawThroughTheirPortsScaledToTheApplicationSurface)
{
    m_device = std::make_unique<test_support::DeviceOn>(64, 64);
    ASSERT_TRUE(m_device->open()) << m_device->console().Text();
    // Ports spanning 640 x 240 on a 1280 x 480 surface: scale 2 both ways.
    const std::string json =
        R"({"header": {"room_order": [0, 1], "window": {"width": 1280, "height": 480}},
            "objects": [{"name": "watcher", "events": [{"type": 8, "number": 72, "code": 0}]}],
            "rooms": [{"name": "views", "width": 2000, "height": 1000, "enable_views": true,
                       "views": [{}, {}, {"visible": true, "xview": 0, "yview": 0, "wview": 320, "hview": 240,
                                          "xport": 0, "yport": 0, "wport": 320, "hport": 240},
                                 {}, {},
                                 {"visible": true, "xview": 500, "yview": 100, "wview": 320, "hview": 240,
                                  "xport": 320, "yport": 0, "wport": 320, "hport": 240}],
                       "instances": [{"x": 4, "y": 4, "object": 0}]},
                      {"name": "plain", "width": 300, "height": 200,
                       "instances": [{"x": 4, "y": 4, "object": 0}]}]})";
    harness::GameSetup setup;
    setup.json = json;
    setup.code = {{"record", RecordView}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
    ASSERT_EQ(m_game.RunFrames(1), 1);
    ASSERT_EQ(s_drawn.size(), 2u);
    ExpectDrawn(s_drawn[0], {0, 0, 640, 480, 0, 0, 320, 240}, "view 2");
    ExpectDrawn(s_drawn[1], {640, 0, 640, 480, 500, 100, 320, 240}, "view 5");
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 2.0f);

    // Without views the room is drawn once, whole, over the surface.
    s_drawn.clear();
    Command_NextRoom(0);  // carried out at the end of the next frame
    ASSERT_EQ(m_game.RunFrames(2), 2);
    ASSERT_FALSE(s_drawn.empty());
    ExpectDrawn(s_drawn.back(), {0, 0, 1280, 480, 0, 0, 300, 200}, "no views");
}

TEST_F(RoomDraw, AnUnbalancedSurfaceStackIsReportedAndEndsTheFrameBeforeTheGui)
{
    m_device = std::make_unique<test_support::DeviceOn>(64, 64);
    ASSERT_TRUE(m_device->open()) << m_device->console().Text();
    const std::string json =
        R"({"header": {"room_order": [0], "window": {"width": 64, "height": 64}},
            "objects": [{"name": "leaky", "events": [
                {"type": 8, "number": 77, "code": 0}, {"type": 8, "number": 64, "code": 1}]}],
            "rooms": [{"name": "r", "width": 64, "height": 64, "instances": [{"x": 4, "y": 4, "object": 0}]}]})";
    harness::GameSetup setup;
    setup.json = json;
    setup.code = {{"leave_target_set", LeaveTargetSet}, {"gui", OnGui}};
    ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
    g_fNoErrorWindow = true;  // no window to answer: the error is only shown
    ASSERT_EQ(m_game.RunFrames(1), 1);
    QXZVL_surface_reset_target();
    ASSERT_TRUE(Display_Error_Occurred);
    ASSERT_NE(Display_Error_Message, nullptr);
    EXPECT_STREQ(Display_Error_Message->get(),
                 "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    // The GUI events did not run, and the game goes on.
    EXPECT_EQ(s_events, std::vector<int>{kDrawEventPost});
    EXPECT_TRUE(m_game.Running());
}

// A room without layers draws its instances, particle systems and legacy
// tiles merged from the highest depth down; at equal depth the instance
// goes first, then the particle systems, then the tile, so the tile ends on
// top. The blue tile covers (0, 0)-(15, 15); every probe is a spot where a
// different set of the three overlaps.
TEST_F(RoomDraw, LegacyRoomsMergeInstancesParticlesAndTilesByDepth)
{
    const std::filesystem::path png =
        std::filesystem::temp_directory_path() / ("room_draw_tile_" + std::to_string(::getpid()) + ".png");
    const std::vector<uint32_t> blue(16 * 16, 0xFFFF0000u);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 16;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, blue.data(), 0, nullptr)) << image.message;

    constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;
    struct Case {
        int instance, tile;
        float particles;
        uint32_t tileAndInstance, all, instanceAndParticles;  // at (4, 4), (12, 12), (20, 20)
    };
    const Case cases[] = {
        {0, 0, 0.0f, kBlue, kBlue, kGreen},    // equal depths: instance, particles, tile
        {-1, 0, 0.0f, kRed, kRed, kRed},       // the instance nearest
        {0, 1, 0.0f, kRed, kGreen, kGreen},    // the tile deepest
        {0, 0, 1.0f, kBlue, kBlue, kRed},      // the particles deepest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.instance) + " " + std::to_string(c.tile) + " " + std::to_string(c.particles));
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        s_systemDepth = c.particles;
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0], "generation": 1, "window": {"width": 64, "height": 64}},
            "options": {"interpolate": false},
            "backgrounds": [{"name": "blue", "image": ")" + png.string() + R"("}],
            "objects": [{"name": "red", "depth": )" + std::to_string(c.instance) + R"(,
                         "events": [{"type": 7, "number": 4, "code": 1}, {"type": 8, "number": 0, "code": 0}]}],
            "rooms": [{"name": "r", "width": 64, "height": 64, "colour": 0,
                       "instances": [{"x": 0, "y": 0, "object": 0}],
                       "tiles": [{"x": 0, "y": 0, "background": 0, "left": 0, "top": 0, "width": 16,
                                  "height": 16, "depth": )" + std::to_string(c.tile) + R"(}]}]})";
        setup.code = {{"red", DrawRedSquare}, {"particle", MakeGreenParticle}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
        ASSERT_EQ(m_game.RunFrames(1), 1);
        auto pixel = [&](int x, int y) { return m_device->gl().ReadPixel(x, 63 - y); };
        EXPECT_EQ(pixel(4, 4), c.tileAndInstance);
        EXPECT_EQ(pixel(12, 12), c.all);
        EXPECT_EQ(pixel(20, 20), c.instanceAndParticles);
        EXPECT_EQ(pixel(28, 4), kRed);     // the instance alone
        EXPECT_EQ(pixel(36, 36), kGreen);  // the particle alone
        m_game.Stop();
        m_device.reset();
    }
    std::filesystem::remove(png);
}

}  // namespace
