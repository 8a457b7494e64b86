// The window backend over SDL2: one window with an OpenGL
// compatibility-profile context, its display's size and refresh rate, and
// the event pump.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/backend.h"
#include "platform/log.h"

namespace platform {

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

WindowState g_sdl;

void Release()
{
    WindowState& s = g_sdl;
    if (s.context != nullptr) {
        SDL_GL_MakeCurrent(s.window, nullptr);
        SDL_GL_DeleteContext(s.context);
    }
    if (s.window != nullptr) SDL_DestroyWindow(s.window);
    s = WindowState{};
    // The video subsystem and its OpenGL library stay for the life of the
    // process (see HoldGLLibrary). The next open finds them ready.
}

// Loads the OpenGL library once and never lets it go, as the headless
// backend keeps its EGL display: SDL unloads the library with the last
// window, which terminates the display of an EGL-based driver (offscreen,
// Wayland); Mesa then unloads its driver and strands the driver's own
// caches (they show as leaks). False when the library cannot be loaded.
bool HoldGLLibrary()
{
    static bool held = false;
    if (!held) held = SDL_GL_LoadLibrary(nullptr) == 0;
    return held;
}

// Writes the one console line for a failed step, releases what was made and
// answers false.
bool Fail(const char* what)
{
    Log(LogChannel::Release, "Window: %s failed (%s)\n", what, SDL_GetError());
    Release();
    return false;
}

bool SdlOpen(const WindowOptions& options)
{
    // SDL would otherwise turn SIGINT and SIGTERM into quit events and so
    // change how the runner answers Ctrl+C.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A windowed game has no reason to switch the desktop compositor off.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log(LogChannel::Release, "Window: %s failed (%s)\n", "SDL_Init(SDL_INIT_VIDEO)", SDL_GetError());
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return false;
    }

    // Without a display the library falls back to a driver that shows
    // nothing; a window there would run unseen. Only a user who chose the
    // driver (SDL_VIDEODRIVER) gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    const bool unseen = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (unseen && (chosen == nullptr || chosen[0] == '\0')) {
        Log(LogChannel::Release, "Window: no display to open a window on (only the %s video driver answered)\n",
                                 driver);
        g_openFoundNoDisplay = true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return false;
    }

    if (!HoldGLLibrary()) return Fail("SDL_GL_LoadLibrary");

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.resizable ? SDL_WINDOW_RESIZABLE : 0;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;

    WindowState& s = g_sdl;
    s.window = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
    if (s.window == nullptr) return Fail("SDL_CreateWindow");
    s.context = SDL_GL_CreateContext(s.window);
    if (s.context == nullptr) return Fail("SDL_GL_CreateContext");
    if (SDL_GL_MakeCurrent(s.window, s.context) != 0) return Fail("SDL_GL_MakeCurrent");
    Log(LogChannel::Debug, "Window: %d x %d on the %s video driver\n", options.width, options.height,
                           SDL_GetCurrentVideoDriver());
    return true;
}

void SdlClose()
{
    Release();
}

void* SdlGetProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

void SdlMakeCurrent()
{
    if (SDL_GL_MakeCurrent(g_sdl.window, g_sdl.context) != 0)
        Log(LogChannel::Release, "Window: %s failed (%s)\n", "SDL_GL_MakeCurrent", SDL_GetError());
}

void SdlSwapBuffers()
{
    SDL_GL_SwapWindow(g_sdl.window);
}

bool SdlSetSwapInterval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void SdlGetDrawableSize(int* width, int* height)
{
    SDL_GL_GetDrawableSize(g_sdl.window, width, height);
}

void SdlGetWindowSize(int* width, int* height)
{
    SDL_GetWindowSize(g_sdl.window, width, height);
}

void SdlSetWindowSize(int width, int height)
{
    SDL_SetWindowSize(g_sdl.window, width, height);
}

// The current mode of the display the window is on; false when SDL cannot
// tell.
bool CurrentMode(SDL_DisplayMode* mode)
{
    const int index = SDL_GetWindowDisplayIndex(g_sdl.window);
    return index >= 0 && SDL_GetCurrentDisplayMode(index, mode) == 0;
}

void SdlGetDisplaySize(int* width, int* height)
{
    SDL_DisplayMode mode{};
    if (!CurrentMode(&mode)) return;
    *width = mode.w;
    *height = mode.h;
}

float SdlGetDisplayRefreshRate()
{
    SDL_DisplayMode mode{};
    if (!CurrentMode(&mode) || mode.refresh_rate <= 0) return 0.0f;
    return static_cast<float>(mode.refresh_rate);
}

void SdlSetWindowTitle(const char* title)
{
    SDL_SetWindowTitle(g_sdl.window, title);
}

void SdlShowWindow()
{
    SDL_ShowWindow(g_sdl.window);
}

bool SdlIsWindowMinimized()
{
    return (SDL_GetWindowFlags(g_sdl.window) & SDL_WINDOW_MINIMIZED) != 0;
}

void SdlSetWindowPosition(int x, int y)
{
    SDL_SetWindowPosition(g_sdl.window, x, y);
}

void SdlGetWindowPosition(int* x, int* y)
{
    SDL_GetWindowPosition(g_sdl.window, x, y);
}

void SdlCenterWindow()
{
    SDL_SetWindowPosition(g_sdl.window, SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetWindowDisplayIndex(g_sdl.window)),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetWindowDisplayIndex(g_sdl.window)));
}

bool SdlSetFullscreen(bool on)
{
    if (SDL_SetWindowFullscreen(g_sdl.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) return true;
    Log(LogChannel::Release, "Window: %s failed (%s)\n", "SDL_SetWindowFullscreen", SDL_GetError());
    return false;
}

int SdlGetDisplayRects(DisplayRect* out, int max)
{
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count && i < max; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        out[i] = DisplayRect{r.x, r.y, r.w, r.h};
    }
    return count < 0 ? 0 : count;
}

bool SdlGetDisplayDpi(float* x, float* y)
{
    const int index = SDL_GetWindowDisplayIndex(g_sdl.window);
    return index >= 0 && SDL_GetDisplayDPI(index, nullptr, x, y) == 0;
}

void SdlWarpMouse(int x, int y)
{
    SDL_WarpMouseInWindow(g_sdl.window, x, y);
}

void SdlShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// Decodes SDL's UTF-8 text into code points; a malformed sequence ends it.
void DecodeText(const char* text, Event* event)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const int max = static_cast<int>(std::size(event->text));
    while (*p != 0 && event->textLength < max) {
        char32_t c = *p;
        int more = 0;
        if (c >= 0xF0 && c < 0xF8) { c &= 0x07; more = 3; }
        else if (c >= 0xE0) { c &= 0x0F; more = 2; }
        else if (c >= 0xC0) { c &= 0x1F; more = 1; }
        else if (c >= 0x80) return;
        ++p;
        for (; more > 0; --more, ++p) {
            if ((*p & 0xC0) != 0x80) return;
            c = (c << 6) | (*p & 0x3F);
        }
        event->text[event->textLength++] = c;
    }
}

// Keyboard, text, mouse and wheel events; false for any other.
bool TranslateInput(const SDL_Event& e, Event* event)
{
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event->kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
            event->key = VirtualKeyFromScancode(e.key.keysym.scancode);
            event->repeat = e.key.repeat != 0;
            event->control = (e.key.keysym.mod & KMOD_CTRL) != 0;
            return event->key != 0;
        case SDL_TEXTINPUT:
            event->kind = EventKind::TextInput;
            DecodeText(e.text.text, event);
            return event->textLength > 0;
        case SDL_MOUSEMOTION:
            // A touch screen's fingers come as touch events; the mouse
            // events the window library makes from them would press
            // device 0 a second time.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            event->kind = EventKind::MouseMotion;
            event->x = e.motion.x;
            event->y = e.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            event->kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseButtonDown : EventKind::MouseButtonUp;
            event->x = e.button.x;
            event->y = e.button.y;
            event->button = e.button.button == SDL_BUTTON_LEFT    ? 1
                            : e.button.button == SDL_BUTTON_RIGHT ? 2
                            : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                                   : 0;
            event->control = (SDL_GetModState() & KMOD_CTRL) != 0;
            return event->button != 0;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The finger's point comes as a fraction of the window.
            int width = 0, height = 0;
            if (g_sdl.window != nullptr) SDL_GetWindowSize(g_sdl.window, &width, &height);
            event->kind = e.type == SDL_FINGERDOWN     ? EventKind::TouchDown
                          : e.type == SDL_FINGERMOTION ? EventKind::TouchMotion
                                                       : EventKind::TouchUp;
            event->finger = static_cast<long long>(e.tfinger.fingerId);
            event->touch = static_cast<long long>(e.tfinger.touchId);
            event->x = static_cast<int>(std::lround(e.tfinger.x * static_cast<float>(width)));
            event->y = static_cast<int>(std::lround(e.tfinger.y * static_cast<float>(height)));
            return true;
        }
        case SDL_MOUSEWHEEL: {
            const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            event->kind = EventKind::MouseWheel;
            event->wheel = y > 0 ? 1 : y < 0 ? -1 : 0;
            return event->wheel != 0;
        }
        default:
            return false;
    }
}

// The touch device id of the events that tests push without one; a real
// screen's devices have ids of their own.
constexpr SDL_TouchID kPushedTouchDevice = 0x70756368;

bool SdlPushTouchEvent(const Event& event)
{
    if (g_sdl.window == nullptr) return false;
    SDL_Event e{};
    switch (event.kind) {
        case EventKind::TouchDown: e.type = SDL_FINGERDOWN; break;
        case EventKind::TouchMotion: e.type = SDL_FINGERMOTION; break;
        case EventKind::TouchUp: e.type = SDL_FINGERUP; break;
        default: return false;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(g_sdl.window, &width, &height);
    if (width <= 0 || height <= 0) return false;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = event.touch != 0 ? static_cast<SDL_TouchID>(event.touch) : kPushedTouchDevice;
    e.tfinger.fingerId = static_cast<SDL_FingerID>(event.finger);
    e.tfinger.x = static_cast<float>(event.x) / static_cast<float>(width);
    e.tfinger.y = static_cast<float>(event.y) / static_cast<float>(height);
    e.tfinger.pressure = event.kind == EventKind::TouchUp ? 0.0f : 1.0f;
    e.tfinger.windowID = SDL_GetWindowID(g_sdl.window);
    return SDL_PushEvent(&e) == 1;
}

// Takes SDL events until one maps to an Event; the rest are consumed.
bool SdlPollEvent(Event* event)
{
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_QUIT) {
            event->kind = EventKind::Quit;
            return true;
        }
        if (e.type == SDL_APP_WILLENTERBACKGROUND) {
            event->kind = EventKind::SystemPause;
            return true;
        }
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                event->kind = EventKind::Quit;
                return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                event->kind = EventKind::WindowResized;
                event->width = e.window.data1;
                event->height = e.window.data2;
                return true;
            case SDL_WINDOWEVENT_EXPOSED:
                event->kind = EventKind::WindowExposed;
                return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                event->kind = EventKind::FocusGained;
                return true;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                event->kind = EventKind::FocusLost;
                return true;
            default:
                break;
            }
        }
        *event = Event{};
        if (TranslateInput(e, event)) return true;
        *event = Event{};
    }
    return false;
}

// The box draws itself on a display connection of its own, so a thread
// other than the window's may show one that is not placed over the window.
int SdlShowMessageBox(const char* title, const char* text, const char* const* buttons, int count, bool overWindow)
{
    SDL_MessageBoxButtonData data[kMaxMessageBoxButtons] = {};
    for (int i = 0; i < count; ++i) {
        data[i].buttonid = i;
        data[i].text = buttons[i];
        if (i == 0) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == count - 1) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = overWindow ? g_sdl.window : nullptr;
    box.title = title;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        Log(LogChannel::Release, "Window: message box failed (%s)\n", SDL_GetError());
        return -1;
    }
    return pressed >= 0 && pressed < count ? pressed : -1;
}

}  // namespace

const Backend g_windowBackend = {
    .name = "window",
    .kind = BackendKind::Window,
    .open = SdlOpen,
    .close = SdlClose,
    .getProcAddress = SdlGetProcAddress,
    .makeCurrent = SdlMakeCurrent,
    .swapBuffers = SdlSwapBuffers,
    .setSwapInterval = SdlSetSwapInterval,
    .getDrawableSize = SdlGetDrawableSize,
    .getWindowSize = SdlGetWindowSize,
    .setWindowSize = SdlSetWindowSize,
    .getDisplaySize = SdlGetDisplaySize,
    .getDisplayRefreshRate = SdlGetDisplayRefreshRate,
    .setWindowTitle = SdlSetWindowTitle,
    .showWindow = SdlShowWindow,
    .isWindowMinimized = SdlIsWindowMinimized,
    .setWindowPosition = SdlSetWindowPosition,
    .getWindowPosition = SdlGetWindowPosition,
    .centerWindow = SdlCenterWindow,
    .setFullscreen = SdlSetFullscreen,
    .getDisplayRects = SdlGetDisplayRects,
    .getDisplayDpi = SdlGetDisplayDpi,
    .warpMouse = SdlWarpMouse,
    .showCursor = SdlShowCursor,
    .pollEvent = SdlPollEvent,
    .pushTouchEvent = SdlPushTouchEvent,
    .showMessageBox = SdlShowMessageBox,
};

}  // namespace platform
