#include "shell/gl_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/timing.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "render/gl_api.h"
#include "render/gl_shader_util.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "runtime/command_line.h"
#include "runtime/main_loop.h"
#include "config/run_config.h"
#include "runtime/startup.h"
#include "shell/desktop_window.h"
#include "shell/shell_main.h"
#include "value/console.h"

bool g_CommandLineProcessed = false;
float g_backingScaleFactor = 1.0f;
std::atomic<int32_t> g_CurrVSync{0};
int32_t g_LastVSync = 0;
std::atomic<bool> g_VBlankCounterRunning{false};

QXGLView g_glView;

namespace {

// The window's size until the game data header gives the game's own.
constexpr int kInitialWidth = 1024;
constexpr int kInitialHeight = 768;

// Any non-null address serves as the handle of the open context: callers
// only compare it with null.
char s_contextHandle;

// The process arguments joined with blanks, each quoted where it holds a
// separator so that it comes back as one token.
std::vector<char> JoinArguments(int argc, char** argv)
{
    size_t size = 1;
    for (int i = 1; i < argc; ++i) size += std::char_traits<char>::length(argv[i]) + 3;
    std::vector<char> line(size, '\0');
    for (int i = 1; i < argc; ++i) {
        if (!AppendCommandLineArgument(line.data(), static_cast<int>(line.size()), argv[i]))
            dbg_csol->Output("Command-line argument left out (it holds a double quote): %s\n", argv[i]);
    }
    return line;
}

// Loads the GL entry points of the context just opened; without all of
// them the context is closed again, since a missing entry point would be a
// call through null.
bool LoadEntryPoints()
{
    if (qxgl::Load()) return true;
    rel_csol->Output("%s", "OpenGL: the context lacks entry points the runner needs: running without drawing\n");
    qxgl::Unload();
    platform::Close();
    return false;
}

}  // namespace

QXGLView::QXGLView() = default;

QXGLView::~QXGLView()
{
    close();
}

void QXGLView::processCommandLine()
{
    if (g_CommandLineProcessed) return;
    std::vector<char> line = g_argv != nullptr ? JoinArguments(g_argc, g_argv) : std::vector<char>(1, '\0');
    ProcessCommandLine(line.data());
    // After the parse, so that -headless keeps it off the output.
    dbg_csol->Output("Command Line = %s\n", line.data());
    g_CommandLineProcessed = true;
}

void QXGLView::prepareGL()
{
    processCommandLine();
    m_prepared = true;
    // Under -headless the pbuffer opens once the game's window size is
    // known (openHeadless, from the window's creation).
    if (g_fHeadless) return;
    if (platform::IsOpen()) return;
    platform::WindowOptions options;
    options.width = kInitialWidth;
    options.height = kInitialHeight;
    options.title = "";
    options.resizable = true;
    // Shown once it has the game's size (CreateDesktopWindow).
    options.visible = false;
    if (!platform::OpenWindow(options)) {
        // With no display at all nobody would see the game: the shell ends
        // the run (noDisplay). Otherwise it goes on without drawing.
        m_noDisplay = platform::NoDisplay();
        if (!m_noDisplay) rel_csol->Output("%s", "No OpenGL window could be opened: the game runs without drawing\n");
        return;
    }
    m_ownsContext = true;
    if (!LoadEntryPoints()) {
        m_ownsContext = false;
        return;
    }
    QXOpenGLUtility::loadTextureFile("splash.png", &splash);
    bRequiresClear = true;
}

void QXGLView::initOpenGL()
{
    if (!hasContext()) return;
    int width = 0, height = 0;
    platform::GetWindowSize(&width, &height);
    if (width <= 0 || height <= 0) {
        width = kInitialWidth;
        height = kInitialHeight;
    }
    setRenderSize(static_cast<float>(width), static_cast<float>(height));
    bContextCreated = true;
    g_WindowWidth = g_ClientWidth = width;
    g_WindowHeight = g_ClientHeight = height;
}

void QXGLView::openHeadless(int width, int height)
{
    if (!m_prepared || platform::IsOpen()) return;
    if (!platform::OpenHeadless(width, height)) {
        rel_csol->Output("%s", "No headless OpenGL context could be opened: the game runs without drawing\n");
        return;
    }
    m_ownsContext = true;
    if (!LoadEntryPoints()) {
        m_ownsContext = false;
        return;
    }
    bRequiresClear = true;
    setRenderSize(static_cast<float>(width), static_cast<float>(height));
    bContextCreated = true;
    g_WindowWidth = g_ClientWidth = width;
    g_WindowHeight = g_ClientHeight = height;
}

void QXGLView::close()
{
    if (hasContext()) {
        platform::MakeCurrent();
        QXOpenGLUtility::freeTexture(&splash);
    }
    // Without a context its names went with it; the target only forgets
    // them.
    m_primaryRenderTarget.reset();
    splash = QXTextureRecord{};
    if (m_ownsContext) {
        // The splash program's names die with the context.
        QXOpenGLUtility::contextLost();
        qxgl::Unload();
        platform::Close();
        m_ownsContext = false;
        // The window went with the context.
        g_pMainWindow = nullptr;
    }
    bContextCreated = false;
    bRequiresClear = true;
    m_renderSize = QXRenderSize{};
    m_targetSize = QXRenderSize{};
    m_prepared = false;
    m_noDisplay = false;
    m_presentationMeasured = false;
    m_compilerWarmed = false;
    g_PresentWaitsForVBlank = false;
    m_pushed = false;
    m_swapInterval = -1;
}

bool QXGLView::hasContext() const
{
    return platform::IsOpen() && qxgl::Loaded();
}

void QXGLView::setSplashFile(const char* path)
{
    if (!hasContext() || path == nullptr) return;
    platform::MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, 0);
    QXOpenGLUtility::freeTexture(&splash);
    QXOpenGLUtility::loadTextureFile(path, &splash);
}

void QXGLView::warmShaderCompiler()
{
    if (m_compilerWarmed || !hasContext()) return;
    m_compilerWarmed = true;
    platform::MakeCurrent();
    const unsigned int shader = LoadShader(GL_VERTEX_SHADER, "void main() { gl_Position = vec4(0.0); }\n", nullptr);
    if (shader != 0) glDeleteShader(shader);
}

void QXGLView::setWaitForVBlank(bool wait)
{
    if (!hasContext()) return;
    applySwapInterval(wait ? 1 : 0);
}

void QXGLView::applySwapInterval(int interval)
{
    if (interval == m_swapInterval) return;
    // Remembered even when the backend cannot: it is not asked every frame.
    const bool granted = platform::SetSwapInterval(interval);
    m_swapInterval = interval;
    if (!granted && interval > 0 && g_PresentWaitsForVBlank) {
        // Nothing holds the presentation now: the frames sleep their budget.
        g_PresentWaitsForVBlank = false;
        dbg_csol->Output("Presentation: swap interval %d refused: frames are paced by sleeping\n", interval);
    }
}

void QXGLView::measurePresentation()
{
    // Once per context: a restart keeps what was measured.
    if (m_presentationMeasured || m_pushed || !hasContext() || platform::Kind() != platform::BackendKind::Window)
        return;
    m_presentationMeasured = true;
    g_PresentWaitsForVBlank = false;
    platform::MakeCurrent();
    if (!platform::SetSwapInterval(1)) {
        m_swapInterval = -1;
        dbg_csol->Output("%s", "Presentation: the driver refuses a swap interval: frames are paced by sleeping\n");
        return;
    }
    m_swapInterval = 1;

    // Black frames into the window, timed: presentations that wait for the
    // display take a refresh period each. The first few are not timed, so
    // that a driver that queues a frame or two has its queue full.
    constexpr int kUntimed = 3;
    constexpr int kTimed = 5;
    const float refresh = g_DisplayRefresh > 0.0f ? g_DisplayRefresh : 60.0f;
    const auto period = static_cast<int64_t>(1000000.0f / refresh);
    bindFBO(0, -1, -1);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    auto present = [] {
        glClear(GL_COLOR_BUFFER_BIT);
        platform::SwapBuffers();
    };
    for (int i = 0; i < kUntimed; ++i) present();
    const int64_t start = Timing_Time();
    for (int i = 0; i < kTimed; ++i) present();
    const int64_t took = Timing_Time() - start;
    bRequiresClear = true;

    // Three quarters of the periods: a display a little faster than its
    // stated rate still counts, one that returns at once does not.
    g_PresentWaitsForVBlank = 4 * took >= 3 * kTimed * period;
    dbg_csol->Output("Presentation: %d frames took %lld us at %.0f Hz: %s\n", kTimed, static_cast<long long>(took),
                     static_cast<double>(refresh),
                     g_PresentWaitsForVBlank ? "the display paces them" : "nothing waits, frames are paced by sleeping");
}

void QXGLView::readDrawableSize(int* width, int* height) const
{
    platform::GetDrawableSize(width, height);
    if (*width <= 0 || *height <= 0) {
        *width = static_cast<int>(m_renderSize.width * g_backingScaleFactor);
        *height = static_cast<int>(m_renderSize.height * g_backingScaleFactor);
    }
}

void QXGLView::setRenderSize(float width, float height)
{
    if (!hasContext()) {
        dbg_csol->Output("%s", "Nil context detected ");
        return;
    }
    if (width == m_renderSize.width && height == m_renderSize.height) return;
    bRequiresClear = true;
    platform::MakeCurrent();
    m_primaryRenderTarget.reset();
    m_renderSize = QXRenderSize{width, height};

    const float scaledWidth = width * g_backingScaleFactor;
    const float scaledHeight = height * g_backingScaleFactor;
    int deviceWidth = 0, deviceHeight = 0;
    platform::GetDrawableSize(&deviceWidth, &deviceHeight);
    if (deviceWidth <= 0 || deviceHeight <= 0) {
        deviceWidth = static_cast<int>(scaledWidth);
        deviceHeight = static_cast<int>(scaledHeight);
    }
    g_ClientWidth = g_DeviceWidth = deviceWidth;
    g_ClientHeight = g_DeviceHeight = deviceHeight;
    platform::GetDisplaySize(&g_DisplayWidth, &g_DisplayHeight);
    dbg_csol->Output("!!!!########  rendersize=(%f,%f) - displayWidthHeight(%d,%d)\n", scaledWidth, scaledHeight,
                     g_DeviceWidth, g_DeviceHeight);

    // The target's texture and depth buffer take a few megabytes that the
    // driver clears: made when first asked for, not on every size change.
    m_targetSize = QXRenderSize{scaledWidth, scaledHeight};
}

GLRenderTarget* QXGLView::primaryRenderTarget()
{
    if (m_primaryRenderTarget == nullptr && hasContext() && m_targetSize.width > 0.0f) {
        platform::MakeCurrent();
        m_primaryRenderTarget = std::make_unique<GLRenderTarget>();
        m_primaryRenderTarget->initWithCGSize(m_targetSize.width, m_targetSize.height);
    }
    return m_primaryRenderTarget.get();
}

void QXGLView::beginRender(bool drawSplash)
{
    if (!hasContext()) return;
    platform::MakeCurrent();
    int width = 0, height = 0;
    readDrawableSize(&width, &height);
    g_ClientWidth = g_DeviceWidth = width;
    g_ClientHeight = g_DeviceHeight = height;

    // One level per frame, even when a frame was left without its end.
    if (!m_pushed) m_pushed = pushRenderBufferStack();
    if (m_primaryRenderTarget) m_primaryRenderTarget->bindRenderTarget();

    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);

    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (bRequiresClear) {
        bRequiresClear = false;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (drawSplash) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        QXOpenGLUtility::renderFullScreenProportional(splash, width, height);
    }
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // Depth writes (on for the clears above), blending and the depth test
    // belong to the render-state cache: OpenGL gets back the values it last
    // applied, so the depth test stays off unless the game turned it on (a
    // 2D game's later sprites are drawn over earlier ones whatever their
    // depth), and a draw before the next forced re-application (in a Create
    // event, say) sees the states the game set.
    g_States.Reapply(RS_DepthEnable);
    g_States.Reapply(RS_DepthWriteEnable);
    g_States.Reapply(RS_AlphaBlendEnable);
}

void QXGLView::endRender(bool flip)
{
    if (!hasContext()) return;
    if (m_pushed) {
        popRenderBufferStack();
        m_pushed = false;
    }
    bindFBO(0, -1, -1);
    // A single-buffered drawable (a pbuffer may be one) has no back buffer
    // to select.
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    if (doubleBuffered) glDrawBuffer(GL_BACK);

    if (flip) {
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        int width = 0, height = 0;
        readDrawableSize(&width, &height);
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }

    glFinish();
    if (!g_ForceSleepTiming) WaitForVBlank(g_SyncInterval);
    if (flip) {
        // The frame loop decides each frame how many blanks a frame lasts
        // (0: it sleeps itself); the swap interval carries that out.
        applySwapInterval(g_ForceSleepTiming ? 0 : g_SyncInterval);
        platform::SwapBuffers();
    }
}

void setWaitForVBlank(bool wait)
{
    g_glView.setWaitForVBlank(wait);
}

void* GetOglContext()
{
    return g_glView.hasContext() ? &s_contextHandle : nullptr;
}

void CreateOpenGLContext() {}

void WaitForVBlank(int count)
{
    const float refresh = g_DisplayRefresh;
    const int64_t period = refresh > 0.0f ? static_cast<int64_t>(1000000.0f / refresh) : 0;
    if (count > 0 && g_VBlankCounterRunning && period > 0) {
        const int64_t target = static_cast<int64_t>(g_LastVSync) + count;
        const int64_t start = Timing_Time();
        // Never longer than the blanks asked for, however the counter goes.
        const int64_t deadline = start + static_cast<int64_t>(count) * period;
        const int64_t behind = target - g_CurrVSync;
        // All but the last blank are slept through at once (less 2 ms)...
        if (behind >= 2) {
            const int64_t sleep = std::min((behind - 1) * period - 2000, deadline - start);
            if (sleep > 0) platform::SleepMicroseconds(sleep);
        }
        // ... and the last one in short naps, rather than a spin.
        while (g_CurrVSync < target) {
            const int64_t now = Timing_Time();
            if (now >= deadline) break;
            platform::SleepMicroseconds(std::min<int64_t>(1000, deadline - now));
        }
    }
    g_LastVSync = g_CurrVSync;
}
