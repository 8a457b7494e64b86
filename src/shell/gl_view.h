#pragma once
// The view every frame is drawn into: it opens the OpenGL context (a
// window, or the offscreen pbuffer under -headless) through the platform
// layer, keeps the renderer's primary render target sized to the window,
// and brackets each frame: beginRender makes the context current and sets
// up the viewport (optionally drawing the splash image), endRender returns
// to the window's framebuffer and presents. Main thread only.
#include <atomic>
#include <cstdint>
#include <memory>

#include "shell/gl_utility.h"

class GLRenderTarget;

// The command line has been handed to ProcessCommandLine (once per launch).
extern bool g_CommandLineProcessed;
// The window's backing scale factor (1: drawable pixels are window points).
extern float g_backingScaleFactor;
// Vertical blanks counted since start, and the count at the end of the last
// wait. Nothing on this platform counts blanks, so g_CurrVSync stays put
// and g_VBlankCounterRunning false: presentation is paced by the swap
// interval instead. A counting source sets the flag and advances the count.
extern std::atomic<int32_t> g_CurrVSync;
extern int32_t g_LastVSync;
extern std::atomic<bool> g_VBlankCounterRunning;

struct QXRenderSize {
    float width = 0.0f;
    float height = 0.0f;
};

class QXGLView {
public:
    QXGLView();
    ~QXGLView();
    QXGLView(const QXGLView&) = delete;
    QXGLView& operator=(const QXGLView&) = delete;

    // Hands the process arguments to ProcessCommandLine, once per launch.
    void processCommandLine();
    // Processes the command line, opens the context (a hidden window, or
    // nothing yet under -headless: the pbuffer opens at the game's window
    // size, see openHeadless), loads the GL entry points and "splash.png".
    // Without a context one console line says so and the runner goes on
    // without drawing.
    void prepareGL();
    // Sizes the view to the window that prepareGL opened.
    void initOpenGL();
    // Opens the headless pbuffer at the game's window size (-headless), when
    // prepareGL ran and no context is open yet. A restart keeps the pbuffer
    // it has: the renderer may hold names of its context.
    void openHeadless(int width, int height);
    // Releases what the view made (splash, render target) and closes the
    // context the view opened.
    void close();

    // A context is open with its entry points loaded.
    bool hasContext() const;
    // prepareGL found no display to open the window on (see
    // platform::NoDisplay); the run cannot be shown.
    bool noDisplay() const { return m_noDisplay; }

    // Replaces the splash texture with the image at `path`.
    void setSplashFile(const char* path);
    // Swap interval 1 (true) or 0.
    void setWaitForVBlank(bool wait);
    // Finds out, once per window, whether presenting waits for the display
    // at swap interval 1 (the driver may refuse the interval, or take it and
    // return at once, as a virtual display does): a few black frames are
    // presented and timed. Sets g_PresentWaitsForVBlank, which lets the frame
    // loop leave its pacing to the display. Outside a frame only.
    void measurePresentation();

    // Compiles one small shader and lets it go: the driver sets its shader
    // compiler up at the first compile of the process (tens of milliseconds
    // on a software driver), which the splash's waits can take instead of
    // the first game frame. Once per view.
    void warmShaderCompiler();

    // The frame bracket (see the .cpp for the steps).
    void beginRender(bool drawSplash);
    void endRender(bool flip);

    // The window's size in points changed: the size globals, and the size of
    // the primary render target.
    void setRenderSize(float width, float height);
    QXRenderSize renderSize() const { return m_renderSize; }
    // The primary render target at the render size in pixels, made on the
    // first call after a size change (frames draw to the window, so nothing
    // else needs its memory); null without a context or a size.
    GLRenderTarget* primaryRenderTarget();
    bool hasMadePrimaryRenderTarget() const { return m_primaryRenderTarget != nullptr; }

    // The next beginRender clears colour and depth.
    bool bRequiresClear = true;
    // The context exists and the view has its first render size.
    bool bContextCreated = false;
    QXTextureRecord splash;

private:
    void applySwapInterval(int interval);
    void readDrawableSize(int* width, int* height) const;

    QXRenderSize m_renderSize;
    QXRenderSize m_targetSize;  // in pixels
    std::unique_ptr<GLRenderTarget> m_primaryRenderTarget;
    bool m_ownsContext = false;
    bool m_prepared = false;
    bool m_noDisplay = false;
    bool m_presentationMeasured = false;
    bool m_compilerWarmed = false;
    bool m_pushed = false;
    int m_swapInterval = -1;  // as last applied; -1 unknown
};

// The view of the main window.
extern QXGLView g_glView;

// C entry points of the view.
void setWaitForVBlank(bool wait);
// An opaque non-null handle while the view's context is open, else null.
void* GetOglContext();
// Nothing: the view makes the context.
void CreateOpenGLContext();
// Waits for `count` vertical blanks after the last wait. Does not wait when
// count is 0 or less, when no blank counter runs (always, here), or when
// the display's refresh rate is unknown; never longer than `count` frame
// periods, and it sleeps rather than spins.
void WaitForVBlank(int count);
