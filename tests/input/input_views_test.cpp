// The mouse in room coordinates goes through the view under the pointer:
// a packed game with two views of different sizes and ports runs on a real
// Mesa device, the pointer is put at window points, and mouse_x, mouse_y
// and the click hit test give the room points worked out by hand.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code/function_table.h"
#include "graphics_device.h"
#include "headless_harness.h"
#include "builtin_call.h"
#include "real_value.h"
#include "input/input.h"
#include "render/graphics_window.h"
#include "world/instance.h"
#include "startup_test_support.h"

namespace {

using test_support::CallBuiltin;

namespace fs = std::filesystem;

constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kFirstId = 100001;

// A left press on the instance moves it right by 1000.
void Click(CInstance* self, CInstance*) { self->i_x += 1000; }

class InputViews : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        m_png = fs::temp_directory_path() / ("input_views_" + std::to_string(::getpid()) + ".png");
        std::vector<uint8_t> pixels(4 * 4 * 4, 255);
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 4;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, m_png.c_str(), 0, pixels.data(), 0, nullptr));
        m_device = std::make_unique<test_support::DeviceOn>(kW, kH);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
    }
    void TearDown() override
    {
        g_ClientWidth = 0;
        g_ClientHeight = 0;
        m_game.Stop();
        m_device.reset();
        std::error_code ignored;
        fs::remove(m_png, ignored);
        StartupFixture::TearDown();
    }

    // A 640 x 480 room shown in a 320 x 240 window through two views: view
    // 0 shows room (0, 0, 160, 240) one to one in the left half; view 1
    // shows room (200, 100, 80, 60) in port (160, 0, 160, 120), twice its
    // size. The instance's 4 x 4 sprite covers room (218..221, 118..121).
    void Start(int generation)
    {
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0], "generation": )" + std::to_string(generation) +
                     R"(, "window": {"width": 320, "height": 240}},
            "sprites": [{"name": "s", "frames": [")" + m_png.string() + R"("], "precise": false}],
            "objects": [{"name": "o", "sprite": 0, "events": [{"type": 6, "number": 4, "code": 0}]}],
            "rooms": [{"name": "r", "width": 640, "height": 480, "enable_views": true,
                       "views": [{"visible": true, "xview": 0, "yview": 0, "wview": 160, "hview": 240,
                                  "xport": 0, "yport": 0, "wport": 160, "hport": 240},
                                 {"visible": true, "xview": 200, "yview": 100, "wview": 80, "hview": 60,
                                  "xport": 160, "yport": 0, "wport": 160, "hport": 120}],
                       "instances": [{"x": 218, "y": 118, "object": 0}]}]})";
        setup.code = {{"click", Click}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
        // One drawn frame defines the window views.
        ASSERT_EQ(m_game.RunFrames(1), 1);
    }

    fs::path m_png;
    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

struct Point {
    int wx, wy;  // window
    int rx, ry;  // room, by hand
};

// View 1: room x = 200 + (wx - 160) * 80 / 160, y = 100 + wy * 60 / 120.
// View 0: one to one. Below view 1's port (wy >= 120) on the right half no
// view holds the point: the conversion of the lowest view (0) stands.
const Point kPoints[] = {
    {10, 20, 10, 20},
    {200, 40, 220, 120},
    {160, 0, 200, 100},
    {318, 118, 279, 159},
    {300, 180, 300, 180},
};

// Each point through the step's mouse variables, in a window `scale`
// times the game's size.
void CheckPoints(harness::HeadlessGame& game, int scale = 1)
{
    for (const Point& p : kPoints) {
        SCOPED_TRACE(testing::Message() << "window " << p.wx << ", " << p.wy << " at scale " << scale);
        IO_Latch_MousePos(p.wx * scale, p.wy * scale);
        ASSERT_EQ(game.RunFrames(1), 1);
        EXPECT_EQ(game.GlobalReal("mouse_x"), p.rx);
        EXPECT_EQ(game.GlobalReal("mouse_y"), p.ry);
    }
}

TEST_F(InputViews, MouseThroughViewRectanglesOfTheOlderFormat)
{
    Start(1);
    CheckPoints(m_game);
    // The window made twice the game's size: the same room points.
    g_ClientWidth = 2 * kW;
    g_ClientHeight = 2 * kH;
    CheckPoints(m_game, 2);
}

TEST_F(InputViews, MouseThroughViewCamerasOfTheLayerFormat)
{
    Start(2);
    CheckPoints(m_game);
}

// The click at window (200, 40) lands on room (220, 120) through view 1,
// where the instance is; the same window point read one to one would miss.
// The window built-ins convert through the view asked for, or the one under
// the mouse.
TEST_F(InputViews, ClickHitsTheInstanceThroughTheView)
{
    Start(1);
    IO_Latch_MousePos(200, 40);
    IO_Latch_MouseButton(0, true);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(m_game.InstanceReal(kFirstId, "x"), 218 + 1000);
    EXPECT_EQ(CallBuiltin("window_views_mouse_get_x"), 220);
    EXPECT_EQ(CallBuiltin("window_views_mouse_get_y"), 120);
    EXPECT_EQ(CallBuiltin("window_view_mouse_get_x", {1}), 220);
    EXPECT_EQ(CallBuiltin("window_view_mouse_get_y", {1}), 120);
    EXPECT_EQ(CallBuiltin("window_view_mouse_get_x", {0}), 200);
    EXPECT_EQ(CallBuiltin("window_view_mouse_get_y", {0}), 40);
}

}  // namespace
