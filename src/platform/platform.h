#pragma once
// The seam between the runner and the machine under it. Everything the
// runner needs of the operating system's windowing and OpenGL set-up goes
// through these functions; nothing outside src/platform/ includes SDL, EGL
// or operating-system headers.
//
// Two backends provide them (see backend.h for the list a backend fills in):
//  - the window backend, over SDL2: a window with an OpenGL compatibility
//    context, swap interval, the display's size and refresh rate, and the
//    event pump;
//  - the headless backend, over EGL on Mesa: a pbuffer (RGBA8 colour,
//    24-bit depth, 8-bit stencil) with an OpenGL compatibility context, so
//    that frames drawn to framebuffer 0 can be read back. It has no events
//    and no display; it reports what it lacks in one console line.
//
// Main thread only: the OpenGL context is current on the thread that opened
// it.

namespace platform {

enum class BackendKind {
    None,      // nothing open
    Window,    // SDL2 window
    Headless,  // EGL pbuffer
};

struct WindowOptions {
    int width = 1024;
    int height = 768;
    const char* title = "";
    bool resizable = true;
    bool visible = true;
};

enum class EventKind {
    None,
    Quit,           // the user closed the window or asked the program to end
    WindowResized,  // width and height hold the new client size in pixels
    WindowExposed,  // the window needs redrawing
    FocusGained,
    FocusLost,
    KeyDown,          // key holds the runner's virtual key code, repeat an auto-repeat
    KeyUp,            // key as for KeyDown
    TextInput,        // text holds textLength typed code points
    MouseMotion,      // x and y hold the pointer in window points
    MouseButtonDown,  // button: 1 left, 2 right, 3 middle; x and y as for motion
    MouseButtonUp,
    MouseWheel,       // wheel: 1 turned up (away from the user), -1 down
    SystemPause,      // the system is about to suspend the program
    TouchDown,        // a finger touched: finger holds its id, x and y the point in window points
    TouchMotion,      // a finger moved; as for TouchDown
    TouchUp,          // a finger left the screen; as for TouchDown
};

struct Event {
    EventKind kind = EventKind::None;
    int width = 0;
    int height = 0;
    // Keys: a code from VirtualKeyFromScancode (0 for a key the runner does
    // not know), and whether a control key was held (mouse buttons too).
    int key = 0;
    bool repeat = false;
    bool control = false;
    char32_t text[8] = {};
    int textLength = 0;
    int x = 0;
    int y = 0;
    int button = 0;
    int wheel = 0;
    long long finger = 0;  // touch events: the finger's id, fixed while it touches
    long long touch = 0;   // touch events: the touch device's id (finger ids are per device)
};

// The runner's virtual key code for a physical key (a USB HID usage, the
// numbering SDL's scancodes use), 0 for a key it has no code for. Keys are
// taken by their position on the keyboard, not by the layout's character.
int VirtualKeyFromScancode(int scancode);

// A screen's rectangle in global desktop pixels, origin at the top left.
struct DisplayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Opens a window with a current OpenGL compatibility-profile context.
// False, with one console line saying why, when no display or no context
// can be had; nothing stays open then.
bool OpenWindow(const WindowOptions& options);
// True when the last OpenWindow failed because there is no display to show
// a window on: none was found, and no video driver was chosen (through
// SDL_VIDEODRIVER) that works without one. The window library would
// otherwise fall back to an offscreen window that nobody sees.
bool NoDisplay();
// Opens the headless backend: an offscreen pbuffer of the given size with
// a current OpenGL compatibility-profile context. False (one console line)
// when EGL or the context is not available.
bool OpenHeadless(int width, int height);
// Closes whatever is open (context first, then window or pbuffer).
void Close();
BackendKind Kind();
bool IsOpen();

// The address of an OpenGL entry point of the current context, or null.
void* GetGLProcAddress(const char* name);
// Makes the context current on the calling thread again.
void MakeCurrent();
// Presents the back buffer (the headless backend has nothing to present).
void SwapBuffers();
// Sets the swap interval (0 off, 1 every vertical blank, ...); false when
// the backend cannot (the headless backend never waits).
bool SetSwapInterval(int interval);

// Sizes in pixels. The drawable is what OpenGL draws into; the window size
// is the client area in window points (equal on displays without scaling).
void GetDrawableSize(int* width, int* height);
void GetWindowSize(int* width, int* height);
void SetWindowSize(int width, int height);
// The size of the display the window is on, or of the primary display
// (0 by 0 when there is none).
void GetDisplaySize(int* width, int* height);
// The refresh rate of that display in hertz; 0 when it is not known.
float GetDisplayRefreshRate();
// Window caption and visibility; no-ops for the headless backend.
void SetWindowTitle(const char* title);
void ShowWindow();
bool IsWindowMinimized();

// Window position (top left of the client area, desktop pixels); the
// headless backend has none and reports 0, 0.
void SetWindowPosition(int x, int y);
void GetWindowPosition(int* x, int* y);
// Places the window in the middle of the display it is on.
void CenterWindow();
// Full screen on the window's display (desktop mode), or back to a window.
// False when the backend cannot switch.
bool SetFullscreen(bool on);
// The screens: up to `max` rectangles written to `out`; the number of
// screens (0 when there is no display).
int GetDisplayRects(DisplayRect* out, int max);
// The resolution of the window's display in dots per inch; false when it
// is not known.
bool GetDisplayDpi(float* x, float* y);
// Moves the pointer to (x, y) in window points, and shows or hides it over
// the window.
void WarpMouse(int x, int y);
void ShowCursor(bool show);

// Takes the next pending event; false when there is none.
bool PollEvent(Event* event);
// Puts a touch event (kind TouchDown, TouchMotion or TouchUp; finger, x and
// y as PollEvent gives them) into the window system's own event queue, so
// it comes back through PollEvent as a touch screen's would: the way tests
// touch the window. False when the backend has no event queue.
bool PushTouchEvent(const Event& event);

// A modal message box of the window system: a title, a text and 1 to
// kMaxMessageBoxButtons buttons from left to right; Return presses the
// first and Escape the last. Placed over the window when overWindow is set
// (only the thread that opened the window may ask for that), else on its
// own. Returns the index of the pressed button, -1 when the box was closed
// another way or none can be shown (no window, or a backend without message
// boxes). The caller's thread waits meanwhile.
constexpr int kMaxMessageBoxButtons = 3;
int ShowMessageBox(const char* title, const char* text, const char* const* buttons, int count, bool overWindow);
// True when the open backend shows message boxes (the window backend).
bool CanShowMessageBoxes();

}  // namespace platform
