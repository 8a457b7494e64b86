// The display, GUI-layer and application-surface built-ins, run by name
// through the function table inside a packed game on a real Mesa device: a
// 400 x 300 game in a 1000 x 600 drawable, which keeping the aspect ratio
// shows at (100, 0) at 800 x 600.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "startup_test_support.h"
#include "builtin_call.h"
#include "code/function_table.h"
#include "graphics_device.h"
#include "headless_harness.h"
#include "input/input.h"
#include "render/graphics_window.h"
#include "render/render_target.h"
#include "room/room_draw.h"
#include "value/array.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

constexpr int kW = 1000;
constexpr int kH = 600;

// Runs a built-in found by name with real arguments; the result starts as -7
// so that a result left untouched shows.
double Call(const char* name, std::vector<double> numbers)
{
    std::vector<RValue> args = Reals(numbers);
    RValue result = MakeRealValue(-7);
    EXPECT_TRUE(test_support::RunBuiltin(result, name, args)) << name;
    const double value = KIND_RValue(&result) == VALUE_REAL ? result.val : -99;
    FREE_RValue(&result);
    return value;
}

// application_get_position as four numbers.
std::vector<double> Position()
{
    RValue result = MakeRealValue(-7);
    test_support::RunBuiltin(result, "application_get_position", 0, nullptr);
    std::vector<double> out;
    for (int i = 0; i < 4; ++i) {
        const RValue* cell = ARRAY_RVAL_RValue(&result, i);
        out.push_back(cell != nullptr && KIND_RValue(cell) == VALUE_REAL ? cell->val : -99);
    }
    FREE_RValue(&result);
    return out;
}

// What the GUI event of the game runs.
std::function<void()> s_inGui;
void OnGui(CInstance*, CInstance*)
{
    if (s_inGui) s_inGui();
}

void SetMouse(int device, int x, int y)
{
    g_MousePosX[device] = x;
    g_MousePosY[device] = y;
}

class ServiceDisplay : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_inGui = nullptr;
        m_keepAspect = g_KeepAspectRatio;
        m_device = std::make_unique<test_support::DeviceOn>(kW, kH);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0], "window": {"width": 400, "height": 300}},
            "options": {"interpolate": false},
            "objects": [{"name": "hud", "events": [{"type": 8, "number": 64, "code": 0}]}],
            "rooms": [{"name": "r", "width": 400, "height": 300, "colour": 4202512,
                       "instances": [{"x": 0, "y": 0, "object": 0}]}]})";
        setup.code = {{"gui", OnGui}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error() << m_dbg.Text() << m_rel.Text();
        g_KeepAspectRatio = true;
        ASSERT_EQ(m_game.RunFrames(1), 1);
    }
    void TearDown() override
    {
        s_inGui = nullptr;
        m_game.Stop();
        m_device.reset();
        g_KeepAspectRatio = m_keepAspect;
        g_AppSurfaceEnabled = true;
        g_Application_Surface_Autodraw = true;
        for (int d = 0; d < kIODevices; ++d) SetMouse(d, 0, 0);
        StartupFixture::TearDown();
    }
    uint32_t Pixel(int x, int y) { return m_device->gl().ReadPixel(x, kH - 1 - y); }

    bool m_keepAspect = false;
    std::unique_ptr<test_support::DeviceOn> m_device;
    harness::HeadlessGame m_game;
};

TEST_F(ServiceDisplay, GuiSizeIsTheDrawableUntilSetAndAgainAfterMaximise)
{
    EXPECT_EQ(m_game.GlobalReal("browser_width"), kW);
    EXPECT_EQ(m_game.GlobalReal("browser_height"), kH);
    EXPECT_EQ(Call("display_get_gui_width", {}), kW);
    EXPECT_EQ(Call("display_get_gui_height", {}), kH);

    EXPECT_EQ(Call("display_set_gui_size", {640, 360}), 0);
    EXPECT_EQ(Call("display_get_gui_width", {}), 640);
    EXPECT_EQ(Call("display_get_gui_height", {}), 360);
    EXPECT_FALSE(g_GUI_Maximise);

    // No arguments: scales 1, no size, no offsets given.
    EXPECT_EQ(Call("display_set_gui_maximise", {}), -7);
    EXPECT_TRUE(g_GUI_Maximise);
    EXPECT_EQ(g_GUI_X_Scale, 1.0f);
    EXPECT_EQ(g_GUI_Y_Scale, 1.0f);
    EXPECT_EQ(g_GUI_Xoffset, kGUIOffsetUnset);
    EXPECT_EQ(Call("display_get_gui_width", {}), kW);
    EXPECT_EQ(Call("display_get_gui_height", {}), kH);

    // Each argument given sets its setting; the others keep their reset.
    Call("display_set_gui_maximise", {2, 3, 10});
    EXPECT_EQ(g_GUI_X_Scale, 2.0f);
    EXPECT_EQ(g_GUI_Y_Scale, 3.0f);
    EXPECT_EQ(g_GUI_Xoffset, 10.0f);
    EXPECT_EQ(g_GUI_Yoffset, kGUIOffsetUnset);

    // A size ends maximised mode and puts the scales and offsets back.
    Call("display_set_gui_size", {320.4, 200});
    EXPECT_FALSE(g_GUI_Maximise);
    EXPECT_EQ(g_GUI_X_Scale, 1.0f);
    EXPECT_EQ(g_GUI_Xoffset, kGUIOffsetUnset);
    EXPECT_EQ(Call("display_get_gui_width", {}), 320);
}

TEST_F(ServiceDisplay, MouseToGuiThroughTheScreenToGuiMatrix)
{
    struct Case {
        const char* what;
        float m0, m4, m12, m1, m5, m13;
        int device, x, y;
        double gx, gy;
    };
    const Case cases[] = {
        {"identity", 1, 0, 0, 0, 1, 0, 0, 12, 34, 12, 34},
        {"device 9", 1, 0, 0, 0, 1, 0, 9, 5, 6, 5, 6},
        // Halved and moved: 0.5 * 201 - 50.25 = 50.25; 2 * 3 + 0.5 = 6.5.
        {"scaled", 0.5f, 0, -50.25f, 0, 2, 0.5f, 0, 201, 3, 50, 6},
        // Below zero the result is floored, not truncated: -49.75 gives -50.
        {"negative", 0.5f, 0, -50.25f, 0, 2, -7.25f, 0, 1, 1, -50, -6},
        // The y position feeds x and the x position y.
        {"rotated", 0, -1, 100, 1, 0, 0, 0, 30, 40, 60, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxMatrix::SetIdentity(g_ScreenToGUITransform);
        float* m = g_ScreenToGUITransform.m;
        m[0] = c.m0;
        m[4] = c.m4;
        m[12] = c.m12;
        m[1] = c.m1;
        m[5] = c.m5;
        m[13] = c.m13;
        SetMouse(c.device, c.x, c.y);
        EXPECT_EQ(Call("device_mouse_x_to_gui", {static_cast<double>(c.device)}), c.gx);
        EXPECT_EQ(Call("device_mouse_y_to_gui", {static_cast<double>(c.device)}), c.gy);
    }
    // Devices outside 0..9 leave the result as the caller set it.
    for (double device : {10.0, -1.0, 100.0}) {
        EXPECT_EQ(Call("device_mouse_x_to_gui", {device}), -7) << device;
        EXPECT_EQ(Call("device_mouse_y_to_gui", {device}), -7) << device;
    }
}

TEST_F(ServiceDisplay, MouseToGuiFollowsTheLetterboxAndAGuiSizeSetInsideTheGuiEvents)
{
    // Window (150, 60) is surface pixel (50, 60) of the shown surface; with
    // a 400 x 300 GUI over the 800 x 600 shown area it is GUI (25, 30).
    std::vector<double> seen;
    s_inGui = [&] {
        SetMouse(0, 150, 60);
        seen.push_back(Call("device_mouse_x_to_gui", {0}));
        seen.push_back(Call("device_mouse_y_to_gui", {0}));
        Call("display_set_gui_size", {400, 300});
        seen.push_back(Call("device_mouse_x_to_gui", {0}));
        seen.push_back(Call("device_mouse_y_to_gui", {0}));
    };
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(seen, (std::vector<double>{50, 60, 25, 30}));

    // Outside the GUI events the transform waits for the next GUI pass.
    s_inGui = nullptr;
    Call("display_set_gui_size", {200, 150});
    EXPECT_EQ(Call("device_mouse_x_to_gui", {0}), 25);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    SetMouse(0, 150, 60);
    EXPECT_EQ(Call("device_mouse_x_to_gui", {0}), 12);  // 50 / 4 = 12.5
    EXPECT_EQ(Call("device_mouse_y_to_gui", {0}), 15);
}

TEST_F(ServiceDisplay, ApplicationPositionIsTheLetterboxOfTheSurfaceInUse)
{
    EXPECT_EQ(Call("application_surface_is_enabled", {}), 1);
    EXPECT_EQ(Position(), (std::vector<double>{100, 0, 900, 600}));
    g_KeepAspectRatio = false;
    EXPECT_EQ(Position(), (std::vector<double>{0, 0, kW, kH}));
    g_KeepAspectRatio = true;

    // 0.5 is not above 0.5: the surface goes off, its size is kept, and the
    // next frame shows the room without it over the whole drawable.
    EXPECT_EQ(Call("application_surface_enable", {0.5}), -7);
    EXPECT_EQ(Call("application_surface_is_enabled", {}), 0);
    EXPECT_EQ(g_OldApplicationWidth, 400);
    EXPECT_EQ(g_OldApplicationHeight, 300);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Position(), (std::vector<double>{0, 0, kW, kH}));

    Call("application_surface_enable", {1});
    EXPECT_EQ(Call("application_surface_is_enabled", {}), 1);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Position(), (std::vector<double>{100, 0, 900, 600}));
}

TEST_F(ServiceDisplay, SurfaceDrawEnableDecidesWhetherTheFrameShowsTheSurface)
{
    constexpr uint32_t kRoom = 0xFF402010u;  // the room's colour 0x402010
    EXPECT_EQ(Pixel(500, 300), kRoom);

    EXPECT_EQ(Call("application_surface_draw_enable", {0.5}), -7);
    EXPECT_FALSE(g_Application_Surface_Autodraw);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_NE(Pixel(500, 300), kRoom);

    Call("application_surface_draw_enable", {0.75});
    EXPECT_TRUE(g_Application_Surface_Autodraw);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(Pixel(500, 300), kRoom);
    EXPECT_NE(Pixel(50, 300), kRoom);  // the bar
}

}  // namespace
