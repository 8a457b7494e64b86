// The window built-ins on a real window (a virtual X server when there is
// no $DISPLAY): the size, position, centring and full screen that game code
// asks for, read back through the window_get_ built-ins and the window
// system.
#include <gtest/gtest.h>

#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "gl_context.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/graphics_window.h"
#include "runtime/builtins_window.h"
#include "runtime/window_control.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

class WindowControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        FINALIZE_Code_Function();
        InitDisplayFunctions();
        InitWindowFunctions();
    }
    void TearDown() override
    {
        if (platform::IsOpen()) platform::Close();
        wind_fullscreen = false;
        GraphicsResetM();
        FINALIZE_Code_Function();
    }

    double Call(const char* name, std::vector<double> numbers = {})
    {
        RValue result = test_support::CallBuiltin(nullptr, nullptr, name, Reals(numbers));
        const double value = result.kind == VALUE_REAL ? result.val : -1000;
        FREE_RValue(&result);
        return value;
    }

    // Lets the window system settle and takes the events it sent.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            platform::Event event;
            while (platform::PollEvent(&event)) {
            }
            platform::SleepMicroseconds(10000);
        }
    }

    bool Open()
    {
        platform::WindowOptions options;
        options.width = 200;
        options.height = 150;
        options.title = "window control test";
        if (!platform::OpenWindow(options)) return false;
        g_WindowWidth = g_ClientWidth = 200;
        g_WindowHeight = g_ClientHeight = 150;
        Settle();
        return true;
    }
};

TEST_F(WindowControl, SizePositionCentreAndFullScreenReadBack)
{
    if (!test_support::EnsureDisplay()) return;
    ASSERT_TRUE(Open());

    Call("window_set_size", {320, 240});
    Settle();
    int w = 0, h = 0;
    platform::GetWindowSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(g_WindowWidth, 320);
    EXPECT_EQ(g_WindowHeight, 240);
    // A size of 0 asks for nothing.
    Call("window_set_size", {0, 480});
    EXPECT_EQ(g_WindowHeight, 240);

    Call("window_set_position", {40, 50});
    Settle();
    EXPECT_EQ(Call("window_get_x"), 40);
    EXPECT_EQ(Call("window_get_y"), 50);

    std::vector<platform::DisplayRect> screens(4);
    ASSERT_GE(platform::GetDisplayRects(screens.data(), 4), 1);
    Call("window_center");
    Settle();
    EXPECT_EQ(Call("window_get_x"), screens[0].x + (screens[0].width - 320) / 2);
    EXPECT_EQ(Call("window_get_y"), screens[0].y + (screens[0].height - 240) / 2);
    EXPECT_EQ(Call("display_get_colordepth"), 32);

    // Full screen reads back at once; the window follows when it is applied.
    Call("window_set_fullscreen", {1});
    EXPECT_EQ(Call("window_get_fullscreen"), 1);
    EXPECT_TRUE(Window_FullscreenPending());
    GraphicsResetM();
    Settle();
    platform::GetWindowSize(&w, &h);
    EXPECT_EQ(w, screens[0].width);
    EXPECT_EQ(h, screens[0].height);
    // No moving while in full screen.
    Call("window_set_position", {5, 5});
    Call("window_set_fullscreen", {0});
    GraphicsResetM();
    Settle();
    EXPECT_EQ(Call("window_get_fullscreen"), 0);
    platform::GetWindowSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// A width or height below 1 asks for nothing: neither the window nor the
// sizes the runner keeps of it change, also once the window system settles.
TEST_F(WindowControl, SizeBelowOnePixelAsksForNothing)
{
    if (!test_support::EnsureDisplay()) return;
    ASSERT_TRUE(Open());
    Call("window_set_size", {320, 240});
    Settle();
    const struct {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"window_set_size", {0, 480}},
        {"window_set_size", {480, 0}},
        {"window_set_size", {-1, 480}},
        {"window_set_rectangle", {40, 50, 0, 480}},
        {"window_set_rectangle", {40, 50, 480, -3}},
    };
    for (const auto& c : cases) {
        Call(c.name, c.args);
        Settle();
        int w = 0, h = 0;
        platform::GetWindowSize(&w, &h);
        EXPECT_EQ(w, 320) << c.name << " " << c.args[c.args.size() - 2];
        EXPECT_EQ(h, 240) << c.name << " " << c.args[c.args.size() - 1];
        EXPECT_EQ(g_WindowWidth, 320) << c.name;
        EXPECT_EQ(g_WindowHeight, 240) << c.name;
        EXPECT_EQ(wind_regionwidth, 320) << c.name;
        EXPECT_EQ(wind_regionheight, 240) << c.name;
    }
}

TEST_F(WindowControl, VisibleRectsOfTheScreensInGlobalCoordinates)
{
    if (!test_support::EnsureDisplay()) return;
    ASSERT_TRUE(Open());
    std::vector<platform::DisplayRect> screens(4);
    const int n = platform::GetDisplayRects(screens.data(), 4);
    ASSERT_EQ(n, 1);
    double r[8] = {};
    ASSERT_EQ(Display_Get_Visible_Rects(100, 50, 5000, 60, r, 1), 1);
    const double right = screens[0].x + screens[0].width;
    const double bottom = screens[0].y + screens[0].height;
    EXPECT_EQ(std::vector<double>(r, r + 8), (std::vector<double>{100, 50, right, 60, 0, 0, right, bottom}));
    // A rectangle off the screen: zeros for the visible part.
    ASSERT_EQ(Display_Get_Visible_Rects(-500, -500, -10, -10, r, 1), 1);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{0, 0, 0, 0}));
}

}  // namespace
