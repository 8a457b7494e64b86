// The free functions of platform.h: each forwards to the open backend
// (backend.h). With nothing open, or when the open backend lacks an entry,
// they answer safely: nothing done, false, 0 or null.
#include "platform/platform.h"

#include "platform/backend.h"
#include "platform/log.h"

#include <iterator>
#include <string>

namespace platform {

bool g_openFoundNoDisplay = false;

namespace {

const Backend* g_open = nullptr;

// The largest window side any backend is asked for; the window library
// refuses to create larger windows too.
constexpr int kMaxWindowSide = 16384;

// What a backend may lack, in the order of Backend's entries.
const char* const kCapabilityNames[] = {
    "OpenGL entry point lookup",
    "context switching",
    "buffer presentation",
    "swap interval",
    "drawable size",
    "window size",
    "window resizing",
    "display size",
    "display refresh rate",
    "window title",
    "window showing",
    "minimized state",
    "window position",
    "window position reading",
    "window centring",
    "full screen",
    "display list",
    "display resolution",
    "pointer warping",
    "pointer visibility",
    "events",
    "touch injection",
    "message boxes",
};

// The open backend's entry, or null when nothing is open or the backend
// lacks it.
template <typename Fn>
Fn Entry(Fn Backend::*entry)
{
    return g_open != nullptr ? g_open->*entry : nullptr;
}

// Writes one console line naming every entry the backend lacks, so what
// it cannot do is visible once, at open, rather than failing silently.
void ReportLacks(const Backend& backend)
{
    const bool lacks[] = {
        backend.getProcAddress == nullptr,  backend.makeCurrent == nullptr,
        backend.swapBuffers == nullptr,     backend.setSwapInterval == nullptr,
        backend.getDrawableSize == nullptr, backend.getWindowSize == nullptr,
        backend.setWindowSize == nullptr,   backend.getDisplaySize == nullptr,
        backend.getDisplayRefreshRate == nullptr, backend.setWindowTitle == nullptr,
        backend.showWindow == nullptr,      backend.isWindowMinimized == nullptr,
        backend.setWindowPosition == nullptr, backend.getWindowPosition == nullptr,
        backend.centerWindow == nullptr,    backend.setFullscreen == nullptr,
        backend.getDisplayRects == nullptr, backend.getDisplayDpi == nullptr,
        backend.warpMouse == nullptr,       backend.showCursor == nullptr,
        backend.pollEvent == nullptr,       backend.pushTouchEvent == nullptr,
        backend.showMessageBox == nullptr,
    };
    static_assert(std::size(lacks) == std::size(kCapabilityNames));
    std::string list;
    for (size_t i = 0; i < std::size(lacks); ++i) {
        if (!lacks[i]) continue;
        if (!list.empty()) list += ", ";
        list += kCapabilityNames[i];
    }
    if (!list.empty()) Log(LogChannel::Debug, "Platform: the %s backend has no %s\n", backend.name, list.c_str());
}

bool Open(const Backend& backend, const WindowOptions& options)
{
    if (g_open != nullptr) {
        // Refused rather than closing first: the renderer may hold objects
        // of the open context, and pulling it away under them would leave
        // dangling GL names.
        Log(LogChannel::Release, "Platform: cannot open the %s backend: the %s backend is already open\n", backend.name,
                                 g_open->name);
        return false;
    }
    if (options.width <= 0 || options.height <= 0) {
        Log(LogChannel::Release, "Platform: cannot open the %s backend: size %d x %d is not positive\n", backend.name,
                                 options.width, options.height);
        return false;
    }
    WindowOptions checked = options;
    if (checked.title == nullptr) checked.title = "";
    if (!backend.open(checked)) return false;
    g_open = &backend;
    ReportLacks(backend);
    return true;
}

// Writes a size pair to the caller's pointers, any of which may be null.
void Store(int w, int h, int* width, int* height)
{
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

}  // namespace

bool OpenWindow(const WindowOptions& options)
{
    g_openFoundNoDisplay = false;
    return Open(g_windowBackend, options);
}

bool NoDisplay()
{
    return g_openFoundNoDisplay;
}

bool OpenHeadless(int width, int height)
{
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.visible = false;
    return Open(g_headlessBackend, options);
}

void Close()
{
    if (g_open == nullptr) return;
    const Backend* backend = g_open;
    g_open = nullptr;
    backend->close();
}

BackendKind Kind()
{
    return g_open != nullptr ? g_open->kind : BackendKind::None;
}

bool IsOpen()
{
    return g_open != nullptr;
}

void* GetGLProcAddress(const char* name)
{
    if (name == nullptr) return nullptr;
    auto fn = Entry(&Backend::getProcAddress);
    return fn != nullptr ? fn(name) : nullptr;
}

void MakeCurrent()
{
    if (auto fn = Entry(&Backend::makeCurrent)) fn();
}

void SwapBuffers()
{
    if (auto fn = Entry(&Backend::swapBuffers)) fn();
}

bool SetSwapInterval(int interval)
{
    auto fn = Entry(&Backend::setSwapInterval);
    return fn != nullptr && fn(interval);
}

void GetDrawableSize(int* width, int* height)
{
    int w = 0, h = 0;
    if (auto fn = Entry(&Backend::getDrawableSize)) fn(&w, &h);
    Store(w, h, width, height);
}

void GetWindowSize(int* width, int* height)
{
    int w = 0, h = 0;
    if (auto fn = Entry(&Backend::getWindowSize)) fn(&w, &h);
    Store(w, h, width, height);
}

void SetWindowSize(int width, int height)
{
    // The window system stores sizes in 16 bits and answers larger ones
    // wrapped, so they are refused here rather than reported back wrong.
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide) {
        Log(LogChannel::Release, "Platform: window size %d x %d refused (each side 1 to %d)\n", width, height,
                                 kMaxWindowSide);
        return;
    }
    if (auto fn = Entry(&Backend::setWindowSize)) fn(width, height);
}

void GetDisplaySize(int* width, int* height)
{
    int w = 0, h = 0;
    if (auto fn = Entry(&Backend::getDisplaySize)) fn(&w, &h);
    Store(w, h, width, height);
}

float GetDisplayRefreshRate()
{
    auto fn = Entry(&Backend::getDisplayRefreshRate);
    return fn != nullptr ? fn() : 0.0f;
}

void SetWindowTitle(const char* title)
{
    if (auto fn = Entry(&Backend::setWindowTitle)) fn(title != nullptr ? title : "");
}

void ShowWindow()
{
    if (auto fn = Entry(&Backend::showWindow)) fn();
}

bool IsWindowMinimized()
{
    auto fn = Entry(&Backend::isWindowMinimized);
    return fn != nullptr && fn();
}

void SetWindowPosition(int x, int y)
{
    if (auto fn = Entry(&Backend::setWindowPosition)) fn(x, y);
}

void GetWindowPosition(int* x, int* y)
{
    int wx = 0, wy = 0;
    if (auto fn = Entry(&Backend::getWindowPosition)) fn(&wx, &wy);
    Store(wx, wy, x, y);
}

void CenterWindow()
{
    if (auto fn = Entry(&Backend::centerWindow)) fn();
}

bool SetFullscreen(bool on)
{
    auto fn = Entry(&Backend::setFullscreen);
    return fn != nullptr && fn(on);
}

int GetDisplayRects(DisplayRect* out, int max)
{
    auto fn = Entry(&Backend::getDisplayRects);
    if (fn == nullptr || out == nullptr || max <= 0) return 0;
    return fn(out, max);
}

bool GetDisplayDpi(float* x, float* y)
{
    float dx = 0.0f, dy = 0.0f;
    auto fn = Entry(&Backend::getDisplayDpi);
    const bool known = fn != nullptr && fn(&dx, &dy);
    if (x != nullptr) *x = known ? dx : 0.0f;
    if (y != nullptr) *y = known ? dy : 0.0f;
    return known;
}

void WarpMouse(int x, int y)
{
    if (auto fn = Entry(&Backend::warpMouse)) fn(x, y);
}

void ShowCursor(bool show)
{
    if (auto fn = Entry(&Backend::showCursor)) fn(show);
}

bool PollEvent(Event* event)
{
    if (event == nullptr) return false;
    *event = Event{};
    auto fn = Entry(&Backend::pollEvent);
    if (fn == nullptr) return false;
    if (fn(event)) return true;
    *event = Event{};
    return false;
}

bool PushTouchEvent(const Event& event)
{
    auto fn = Entry(&Backend::pushTouchEvent);
    return fn != nullptr && fn(event);
}

int ShowMessageBox(const char* title, const char* text, const char* const* buttons, int count, bool overWindow)
{
    if (buttons == nullptr || count < 1 || count > kMaxMessageBoxButtons) return -1;
    auto fn = Entry(&Backend::showMessageBox);
    return fn != nullptr ? fn(title != nullptr ? title : "", text != nullptr ? text : "", buttons, count, overWindow)
                         : -1;
}

bool CanShowMessageBoxes()
{
    return Entry(&Backend::showMessageBox) != nullptr;
}

}  // namespace platform
