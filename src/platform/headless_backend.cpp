// The headless backend: an EGL pbuffer with an OpenGL compatibility-profile
// context, for runs without a display and for the tests. Frames are drawn to
// framebuffer 0 (the pbuffer) and read back with glReadPixels; there is no
// window, no display, no swap interval and no event source.
//
// On Mesa the surfaceless platform needs neither X11 nor Wayland nor a GPU
// device; elsewhere the default display is tried.
#define EGL_NO_X11 1
#define MESA_EGL_NO_X11_HEADERS 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/log.h"

namespace platform {

namespace {

// The initialised EGL display, kept for the life of the process once it is
// had. Terminating it makes Mesa unload its driver, which costs a driver
// load on every reopen and strands the driver's own caches (they show as
// leaks); a display has nothing to flush, so keeping it loses nothing.
struct DisplayState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLint major = 0;
    EGLint minor = 0;
};

DisplayState g_display;

// What one open made.
struct HeadlessState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0;
    int height = 0;
};

HeadlessState g_headless;

const char* EglErrorName(EGLint code)
{
    switch (code) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
    }
}

// True when the space-separated extension list holds `name` as a whole word.
bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr) return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

void Release()
{
    HeadlessState& s = g_headless;
    if (s.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (s.context != EGL_NO_CONTEXT) eglDestroyContext(s.display, s.context);
        if (s.surface != EGL_NO_SURFACE) eglDestroySurface(s.display, s.surface);
        eglReleaseThread();
    }
    s = HeadlessState{};
}

// Writes the one console line for a failed step, releases what was made and
// answers false.
bool Fail(const char* what)
{
    Log(LogChannel::Release, "Headless: %s failed (%s)\n", what, EglErrorName(eglGetError()));
    Release();
    return false;
}

EGLDisplay FindDisplay()
{
    // Client extensions are queried on EGL_NO_DISPLAY; without the
    // client-extension mechanism the query answers null.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(client, "EGL_MESA_platform_surfaceless") && HasExtension(client, "EGL_EXT_platform_base")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY) return display;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// The first config with exactly RGBA 8/8/8/8, depth 24 and stencil 8 (the
// chooser also offers deeper formats, which would change read-back); else
// the chooser's first.
bool ChooseConfig(EGLDisplay display, EGLConfig* config)
{
    const EGLint attributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8,
        EGL_GREEN_SIZE, 8,
        EGL_BLUE_SIZE, 8,
        EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24,
        EGL_STENCIL_SIZE, 8,
        EGL_NONE,
    };
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count) || count <= 0) return false;
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attributes, configs.data(), count, &count) || count <= 0) return false;
    configs.resize(static_cast<size_t>(count));
    for (EGLConfig candidate : configs) {
        const EGLint wanted[][2] = {
            {EGL_RED_SIZE, 8}, {EGL_GREEN_SIZE, 8}, {EGL_BLUE_SIZE, 8},
            {EGL_ALPHA_SIZE, 8}, {EGL_DEPTH_SIZE, 24}, {EGL_STENCIL_SIZE, 8},
        };
        bool exact = true;
        for (const auto& w : wanted) {
            EGLint value = 0;
            if (!eglGetConfigAttrib(display, candidate, w[0], &value) || value != w[1]) exact = false;
        }
        if (exact) {
            *config = candidate;
            return true;
        }
    }
    *config = configs[0];
    return true;
}

// The display, initialised on first use; false (one console line) when
// there is none.
bool InitialiseDisplay()
{
    if (g_display.display != EGL_NO_DISPLAY) return true;
    EGLDisplay display = FindDisplay();
    if (display == EGL_NO_DISPLAY) {
        Log(LogChannel::Release, "Headless: %s failed (%s)\n", "eglGetDisplay", EglErrorName(eglGetError()));
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        Log(LogChannel::Release, "Headless: %s failed (%s)\n", "eglInitialize", EglErrorName(eglGetError()));
        return false;
    }
    g_display = DisplayState{display, major, minor};
    return true;
}

bool HeadlessOpen(const WindowOptions& options)
{
    if (!InitialiseDisplay()) return false;
    HeadlessState& s = g_headless;
    s.display = g_display.display;
    const EGLint major = g_display.major, minor = g_display.minor;
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail("eglBindAPI(EGL_OPENGL_API)");

    EGLConfig config = nullptr;
    if (!ChooseConfig(s.display, &config)) return Fail("eglChooseConfig (RGBA8, depth 24, stencil 8, pbuffer)");

    // Mesa accepts any pbuffer size and reports it back even when nothing
    // that large can be drawn, so the config's limit is checked here.
    EGLint maxWidth = 0, maxHeight = 0;
    eglGetConfigAttrib(s.display, config, EGL_MAX_PBUFFER_WIDTH, &maxWidth);
    eglGetConfigAttrib(s.display, config, EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
    if ((maxWidth > 0 && options.width > maxWidth) || (maxHeight > 0 && options.height > maxHeight)) {
        Log(LogChannel::Release, "Headless: a %d x %d pbuffer is larger than the %d x %d allowed\n", options.width,
                                 options.height, maxWidth, maxHeight);
        Release();
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, options.width, EGL_HEIGHT, options.height, EGL_NONE};
    s.surface = eglCreatePbufferSurface(s.display, config, surfaceAttributes);
    if (s.surface == EGL_NO_SURFACE) return Fail("eglCreatePbufferSurface");

    // The renderer needs a compatibility profile (client arrays, fixed
    // queries). The profile attribute exists from EGL 1.5 or with
    // EGL_KHR_create_context; without it the default context is one.
    const bool canAskProfile = major > 1 || (major == 1 && minor >= 5) ||
                               HasExtension(eglQueryString(s.display, EGL_EXTENSIONS), "EGL_KHR_create_context");
    if (canAskProfile) {
        const EGLint contextAttributes[] = {
            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
            EGL_NONE,
        };
        s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttributes);
    }
    if (s.context == EGL_NO_CONTEXT) s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, nullptr);
    if (s.context == EGL_NO_CONTEXT) return Fail("eglCreateContext (OpenGL)");

    if (!eglMakeCurrent(s.display, s.surface, s.surface, s.context)) return Fail("eglMakeCurrent");

    // The pbuffer may be smaller than asked when the implementation caps it.
    EGLint width = options.width, height = options.height;
    eglQuerySurface(s.display, s.surface, EGL_WIDTH, &width);
    eglQuerySurface(s.display, s.surface, EGL_HEIGHT, &height);
    s.width = width;
    s.height = height;
    Log(LogChannel::Debug, "Headless: EGL %d.%d, %d x %d pbuffer\n", major, minor, s.width, s.height);
    return true;
}

void HeadlessClose()
{
    Release();
}

void* HeadlessGetProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void HeadlessMakeCurrent()
{
    const HeadlessState& s = g_headless;
    // The bound client API is per thread, and this may be another thread.
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(s.display, s.surface, s.surface, s.context))
        Log(LogChannel::Release, "Headless: %s failed (%s)\n", "eglMakeCurrent", EglErrorName(eglGetError()));
}

// Nothing to present: the frame stays in the pbuffer for read-back. The
// caller finishes the frame (glFinish) before reading it.
void HeadlessSwapBuffers() {}

void HeadlessGetSize(int* width, int* height)
{
    *width = g_headless.width;
    *height = g_headless.height;
}

}  // namespace

// The pbuffer stands in for both the drawable and the window's client area.
// Lacking (left null): swap interval, resizing, display size and refresh,
// title, showing, minimized state and events.
const Backend g_headlessBackend = {
    .name = "headless",
    .kind = BackendKind::Headless,
    .open = HeadlessOpen,
    .close = HeadlessClose,
    .getProcAddress = HeadlessGetProcAddress,
    .makeCurrent = HeadlessMakeCurrent,
    .swapBuffers = HeadlessSwapBuffers,
    .setSwapInterval = nullptr,
    .getDrawableSize = HeadlessGetSize,
    .getWindowSize = HeadlessGetSize,
    .setWindowSize = nullptr,
    .getDisplaySize = nullptr,
    .getDisplayRefreshRate = nullptr,
    .setWindowTitle = nullptr,
    .showWindow = nullptr,
    .isWindowMinimized = nullptr,
    .setWindowPosition = nullptr,
    .getWindowPosition = nullptr,
    .centerWindow = nullptr,
    .setFullscreen = nullptr,
    .getDisplayRects = nullptr,
    .getDisplayDpi = nullptr,
    .warpMouse = nullptr,
    .showCursor = nullptr,
    .pollEvent = nullptr,
    .pushTouchEvent = nullptr,
    .showMessageBox = nullptr,
};

}  // namespace platform
