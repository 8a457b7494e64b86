// The in-game message window in a real window on a virtual X server: while
// the built-in waits, the window's loop pumps the window system's events,
// so a click that xdotool sends over a button closes the window with that
// button's number. Without xdotool the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "draw/draw_color.h"
#include "gl_context.h"
#include "input/input.h"
#include "input/message_window.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "config/run_status.h"
#include "shell/input_capture.h"
#include "shell/message_window_shell.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 240;

bool RunCommand(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

double g_deadline = 0.0;

bool Available() { return true; }
void BeginFrame()
{
    GR_D3D_Start_Frame();
    GR_Draw_Clear(0xFF000000u);
}
void EndFrame()
{
    GR_D3D_Finish_Frame(false);
    platform::SwapBuffers();
}
// The shell's own pump; a click that never comes ends the wait as a quit
// would, so the test fails instead of hanging.
void Pump()
{
    Shell_PumpMessageWindowEvents();
    if (platform::MonotonicSeconds() > g_deadline) Run_Running = false;
}
void RenderSize(int* width, int* height)
{
    *width = kW;
    *height = kH;
}
void Sleep(int64_t microseconds) { platform::SleepMicroseconds(microseconds); }

const MessageWindowHooks kHooks = {Available, BeginFrame, EndFrame, Pump, RenderSize, Sleep};

class MessageWindowClick : public ::testing::Test {
protected:
    void TearDown() override
    {
        MessageWindow_SetHooks(nullptr);
        Run_Running = false;
        if (m_graphics) {
            GR_D3D_End();
            g_States.Reset();
            g_RenderTargetActive = 1;
        }
        if (qxgl::Loaded()) qxgl::Unload();
        if (platform::IsOpen()) platform::Close();
        InputCapture_Reset();
    }
    bool m_graphics = false;
};

TEST_F(MessageWindowClick, XdotoolClickOverAButtonAnswersItsNumber)
{
    if (!test_support::EnsureDisplay()) return;
    if (!RunCommand("command -v xdotool > /dev/null")) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps)";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    platform::WindowOptions options;
    options.width = kW;
    options.height = kH;
    options.title = "message window test";
    options.resizable = false;
    ASSERT_TRUE(platform::OpenWindow(options));
    platform::SetWindowPosition(100, 100);
    for (int i = 0; i < 25; ++i) {
        Shell_PumpMessageWindowEvents();
        platform::SleepMicroseconds(8000);
    }
    int wx = 0, wy = 0;
    platform::GetWindowPosition(&wx, &wy);
    ASSERT_TRUE(qxgl::Load());
    g_DeviceWidth = kW;
    g_DeviceHeight = kH;
    m_graphics = GR_D3D_Init(nullptr, kW, kH, 0) && g_GraphicsInitialised;
    ASSERT_TRUE(m_graphics);
    MessageWindow_SetHooks(&kHooks);
    Run_Running = true;
    g_deadline = platform::MonotonicSeconds() + 30.0;

    // Three plain buttons along the bottom of the middle half of the view:
    // button 2 is centred at (160, 150). The click's press and release
    // come at once, usually between two passes of the window's loop (which
    // looks at the mouse every 50 ms).
    const std::string x = std::to_string(wx + 160), y = std::to_string(wy + 150);
    ASSERT_TRUE(RunCommand("(sleep 1; xdotool mousemove " + x + " " + y + "; sleep 0.3; xdotool click 1) "
                           "> /dev/null 2>&1 &"));
    EXPECT_EQ(Message_ShowMessage("zvl Which one?", "A", "B", "C"), 2);
    EXPECT_TRUE(Run_Running) << "no click arrived";
    EXPECT_FALSE(Run_Paused);
    EXPECT_EQ(g_MouseX, 160);
    EXPECT_EQ(g_MouseY, 150);
}

}  // namespace
