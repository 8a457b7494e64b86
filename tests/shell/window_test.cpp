// The main window: the game's size given to the window the view opened (or
// the offscreen context under -headless), and the whole runner showing the
// demo game's first room in a window on a virtual X server.
#include "builtin_call.h"
#include "shell_fixture.h"
#include "runner_screenshot.h"

#include <chrono>
#include <utility>

#include "code/builtins_misc.h"
#include "code/function_table.h"
#include "gl_context.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/graphics_window.h"
#include "shell/desktop_window.h"
#include "value/rvalue.h"

namespace {

using namespace shell_test;

class ShellWindow : public ShellFixture {
protected:
    void TearDown() override
    {
        g_glView.close();
        g_pMainWindow = nullptr;
        ShellFixture::TearDown();
    }

    // What window_handle and window_device give, called through the
    // function table: both must be pointer values.
    static std::pair<void*, void*> WindowBuiltIns()
    {
        FINALIZE_Code_Function();
        InitMiscFunctions();
        void* pointers[2] = {};
        const char* const names[2] = {"window_handle", "window_device"};
        for (int i = 0; i < 2; ++i) {
            RValue result{};
            result.val = 7.0;
            test_support::RunBuiltin(result, names[i], 0, nullptr);
            EXPECT_EQ(KIND_RValue(&result), VALUE_PTR) << names[i];
            pointers[i] = result.ptr;
        }
        FINALIZE_Code_Function();
        return {pointers[0], pointers[1]};
    }

    // The view prepared as the runner's launch does, with these arguments.
    void Prepare(std::vector<std::string> arguments)
    {
        SetArguments(std::move(arguments));
        g_glView.prepareGL();
        g_glView.initOpenGL();
    }

};

TEST_F(ShellWindow, HeadlessRunsGetTheOffscreenContextAtTheGameSize)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    Prepare({"-headless"});
    EXPECT_EQ(platform::Kind(), platform::BackendKind::None);
    CreateDesktopWindow(200, 120);
    ASSERT_EQ(platform::Kind(), platform::BackendKind::Headless);
    EXPECT_EQ(g_pMainWindow, nullptr);
    EXPECT_NE(GetOglContext(), nullptr);
    EXPECT_TRUE(g_glView.bContextCreated);
    EXPECT_EQ(g_DeviceWidth, 200);
    EXPECT_EQ(g_DeviceHeight, 120);
    // No window: a null window handle beside the context's.
    EXPECT_EQ(WindowBuiltIns(), std::make_pair(static_cast<void*>(nullptr), GetOglContext()));
    // A second window request (a restart) keeps the context it has.
    CreateDesktopWindow(200, 120);
    EXPECT_EQ(platform::Kind(), platform::BackendKind::Headless);
    g_glView.close();
    EXPECT_EQ(platform::Kind(), platform::BackendKind::None);
    EXPECT_EQ(GetOglContext(), nullptr);
    EXPECT_EQ(WindowBuiltIns(), std::make_pair(static_cast<void*>(nullptr), static_cast<void*>(nullptr)));
}

TEST_F(ShellWindow, TheWindowTakesTheGameSizeAndIsShown)
{
    if (!test_support::EnsureDisplay()) return;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    Prepare({});
    ASSERT_EQ(platform::Kind(), platform::BackendKind::Window);
    EXPECT_EQ(g_pMainWindow, nullptr);
    CreateDesktopWindow(320, 200);
    EXPECT_NE(g_pMainWindow, nullptr);
    int width = 0, height = 0;
    platform::GetWindowSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(g_WindowWidth, 320);
    EXPECT_EQ(g_ClientHeight, 200);
    EXPECT_EQ(g_glView.renderSize().width, 320.0f);
    EXPECT_EQ(g_glView.renderSize().height, 200.0f);
    EXPECT_EQ(WindowBuiltIns(), std::make_pair(g_pMainWindow, GetOglContext()));
    EXPECT_NE(GetOglContext(), nullptr);
    g_glView.close();
    EXPECT_EQ(g_pMainWindow, nullptr);
}

// The window opened at a default size is placed in the middle of its
// screen again once it has the game's size.
TEST_F(ShellWindow, TheWindowIsCentredAtTheGameSize)
{
    if (!test_support::EnsureDisplay()) return;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    Prepare({});
    ASSERT_EQ(platform::Kind(), platform::BackendKind::Window);
    CreateDesktopWindow(320, 200);
    platform::Event event;
    for (int i = 0; i < 20; ++i) {
        while (platform::PollEvent(&event)) {
        }
        platform::SleepMicroseconds(10000);
    }
    platform::DisplayRect screen;
    ASSERT_EQ(platform::GetDisplayRects(&screen, 1), 1);
    int x = 0, y = 0;
    platform::GetWindowPosition(&x, &y);
    EXPECT_EQ(x, screen.x + (screen.width - 320) / 2);
    EXPECT_EQ(y, screen.y + (screen.height - 200) / 2);
    g_glView.close();
}

// The virtual X server takes any swap interval and returns at once, or
// refuses it: nothing holds a presentation, so the frames must sleep out
// their budget. A lower bound only: a slow machine takes longer.
TEST_F(ShellWindow, FramesKeepTheirBudgetWhenPresentationDoesNotWait)
{
    if (!test_support::EnsureDisplay()) return;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // 30 frames a second: on a 60 Hz display a swap interval of 2 would pace it.
    constexpr int kSpeed = 30;
    constexpr int kFrames = 15;
    const std::string game = PackGame(
        "paced.ios", R"({"header": {"game_speed": 30, "room_order": [0]}, "objects": [{"name": "o"}],
                        "rooms": [{"name": "r0", "instances": [{"object": 0}]}]})");
    SetArguments({"-game", game});
    g_glView.prepareGL();
    g_glView.initOpenGL();
    macRunnerDelegate.applicationDidFinishLaunching();
    ASSERT_EQ(RunToRunning(), kEngineRunning) << m_rel.Text();
    ASSERT_EQ(platform::Kind(), platform::BackendKind::Window);
    EXPECT_FALSE(g_PresentWaitsForVBlank);
    g_bRoomSpeedSync = true;

    // The first frame's wait ends at the earliest at the start; each later
    // one a whole budget after the one before (truncated to microseconds).
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i <= kFrames; ++i) ASSERT_EQ(Tick(), kEngineRunning);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, double(kFrames) / kSpeed - kFrames * 1e-6);
    EXPECT_EQ(g_RoomSpeed, kSpeed);
    // The run ends while its context is still there to release into.
    Run_Running = false;
    macRunnerDelegate.endRun();
}

TEST_F(ShellWindow, RunnerShowsRoomColourUnderXvfb)
{
    RunnerScreenshot shot;
    std::string error;
    ASSERT_TRUE(CaptureDemo(m_dir, shot, error)) << error;
    const uint8_t* p = shot.At(400, 240);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0x30) << "runner:\n" << shot.log;
    EXPECT_EQ(p[1], 0x18);
    EXPECT_EQ(p[2], 0x12);
}

}  // namespace
