// The view's frame bracket on a real (headless Mesa) OpenGL context, the
// depth test of what a frame draws, and the vertical-blank wait, which never
// spins and never waits for a counter that does not run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "draw/primitives.h"
#include "gl_context.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "runtime/main_loop.h"
#include "shell/gl_view.h"

namespace {

struct Viewport {
    GLint x, y, w, h;
    bool operator==(const Viewport&) const = default;
};

Viewport CurrentViewport()
{
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return Viewport{v[0], v[1], v[2], v[3]};
}

class ShellView : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_VBlankCounterRunning = false;
        g_CurrVSync = 0;
        g_LastVSync = 0;
        g_DisplayRefresh = 60.0f;
        g_SyncInterval = 1;
    }
};

TEST_F(ShellView, TheFrameBracketSetsTheViewportToTheDeviceAndResetsItOnFlip)
{
    test_support::HeadlessGL gl(64, 48);
    ASSERT_TRUE(gl.ok());
    QXGLView view;
    view.setRenderSize(64, 48);
    EXPECT_EQ(g_DeviceWidth, 64);
    EXPECT_EQ(g_DeviceHeight, 48);
    const Viewport device{0, 0, 64, 48};
    const int depth = countRenderBufferStack();

    // A pending clear clears to opaque black.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view.bRequiresClear = true;
    view.beginRender(false);
    EXPECT_FALSE(view.bRequiresClear);
    EXPECT_EQ(CurrentViewport(), device);
    EXPECT_EQ(countRenderBufferStack(), depth + 1);
    EXPECT_EQ(gl.ReadPixel(10, 10), test_support::PackRGBA(0, 0, 0, 255));

    // A frame that narrows the viewport keeps it without a flip...
    glViewport(1, 2, 3, 4);
    view.endRender(false);
    EXPECT_EQ(CurrentViewport(), (Viewport{1, 2, 3, 4}));
    EXPECT_EQ(countRenderBufferStack(), depth);

    // ... and has it reset to the device when the frame is flipped.
    view.beginRender(false);
    view.beginRender(false);  // a frame left without its end pushes no second level
    EXPECT_EQ(countRenderBufferStack(), depth + 1);
    glViewport(1, 2, 3, 4);
    view.endRender(true);
    EXPECT_EQ(CurrentViewport(), device);
    EXPECT_EQ(countRenderBufferStack(), depth);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The frame bracket turns OpenGL's depth test on directly; what a frame
// draws still follows the game's depth-test state: off by default, so a
// later rectangle at a greater depth covers an earlier one, and hidden
// behind it once the game turns the test on.
TEST_F(ShellView, DrawsInAFrameFollowTheGamesDepthTestState)
{
    test_support::DeviceOn device(64, 64);
    ASSERT_TRUE(device.open());
    QXGLView view;
    view.setRenderSize(64, 64);
    constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;
    const struct {
        uint32_t depthTest;
        uint32_t seen;
    } cases[] = {{0, test_support::PackRGBA(0, 255, 0, 255)}, {1, test_support::PackRGBA(255, 0, 0, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depthTest);
        g_States.SetRenderState(RS_DepthEnable, c.depthTest);
        view.beginRender(false);
        Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
        GR_Depth = 0.0f;
        GR_Draw_Rectangle_Ext(8, 8, 40, 40, kRed, kRed, kRed, kRed, false);
        GR_Depth = 100.0f;
        GR_Draw_Rectangle_Ext(8, 8, 40, 40, kGreen, kGreen, kGreen, kGreen, false);
        Graphics::Flush();
        EXPECT_EQ(device.gl().ReadPixel(24, 24), c.seen);
        view.endRender(false);
    }
    GR_Depth = 0.0f;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShellView, TheRenderSizeNeedsAContextAndChangesOnlyWhenItDiffers)
{
    {
        test_support::RecordingConsole console;
        test_support::ConsoleRoute route(dbg_csol, console);
        QXGLView view;
        view.setRenderSize(64, 48);
        EXPECT_TRUE(console.Has("Nil context detected "));
        EXPECT_EQ(view.renderSize().width, 0.0f);
        EXPECT_EQ(GetOglContext(), nullptr);
    }
    test_support::HeadlessGL gl(32, 32);
    ASSERT_TRUE(gl.ok());
    EXPECT_NE(GetOglContext(), nullptr);
    QXGLView view;
    view.setRenderSize(32, 32);
    view.bRequiresClear = false;
    view.setRenderSize(32, 32);
    EXPECT_FALSE(view.bRequiresClear);
    view.setRenderSize(16, 32);
    EXPECT_TRUE(view.bRequiresClear);
    EXPECT_EQ(view.renderSize().width, 16.0f);
}

// Frames draw to the window: the primary render target is made only when
// asked for, at the render size last set, and dropped when that changes.
TEST_F(ShellView, ThePrimaryRenderTargetIsMadeWhenFirstAskedFor)
{
    test_support::HeadlessGL gl(64, 48);
    ASSERT_TRUE(gl.ok());
    QXGLView view;
    view.setRenderSize(32, 16);
    view.beginRender(false);
    view.endRender(true);
    EXPECT_FALSE(view.hasMadePrimaryRenderTarget());

    GLRenderTarget* target = view.primaryRenderTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->isOk());
    EXPECT_EQ(target->width(), 32.0f * g_backingScaleFactor);
    EXPECT_EQ(target->height(), 16.0f * g_backingScaleFactor);
    EXPECT_EQ(view.primaryRenderTarget(), target);

    view.setRenderSize(16, 16);
    EXPECT_FALSE(view.hasMadePrimaryRenderTarget());
    ASSERT_NE(view.primaryRenderTarget(), nullptr);
    EXPECT_EQ(view.primaryRenderTarget()->width(), 16.0f * g_backingScaleFactor);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShellView, WaitForVBlankDoesNotWaitWithoutARunningCounter)
{
    // A refresh of one frame in 1000 s: any wait at all would hold the test.
    g_DisplayRefresh = 0.001f;
    g_CurrVSync = 5;
    g_LastVSync = 5;
    WaitForVBlank(3);
    EXPECT_EQ(g_LastVSync, 5);

    g_VBlankCounterRunning = true;
    WaitForVBlank(0);
    EXPECT_EQ(g_LastVSync, 5);
    // The counter already moved on since the last wait.
    g_LastVSync = 1;
    WaitForVBlank(2);
    EXPECT_EQ(g_LastVSync, 5);
}

TEST_F(ShellView, WaitForVBlankWaitsForARunningCounterAndNoLongerThanAskedFor)
{
    g_VBlankCounterRunning = true;
    g_DisplayRefresh = 0.001f;
    g_LastVSync = 0;
    g_CurrVSync = 0;
    std::thread blanks([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_CurrVSync = 1;
    });
    WaitForVBlank(1);
    blanks.join();
    EXPECT_EQ(g_LastVSync, 1);

    // A counter that stalls is given up after the frames asked for.
    g_DisplayRefresh = 1000.0f;
    WaitForVBlank(2);
    EXPECT_EQ(g_LastVSync, 1);
}

}  // namespace
