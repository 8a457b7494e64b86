#pragma once
// What a platform backend provides: the one list to fill in when adding a
// backend. platform.cpp forwards every function of platform.h to the open
// backend through this table, so a backend never needs to know about the
// others, and callers never know which one is open.
//
// Rules for a backend:
//  - open() is called with nothing open; on failure it writes one console
//    line naming what failed, releases everything it made, and returns false.
//  - close() releases everything open() made (context first); it is called
//    only after a successful open().
//  - An entry left null means the backend lacks that capability. The
//    platform layer answers the safe default for it (nothing done, false,
//    0, null), and when the backend opens it writes one console line that
//    names everything the backend lacks, so nothing fails silently.
//  - Sizes are written through non-null pointers given by the platform
//    layer.
#include "platform/platform.h"

namespace platform {

struct Backend {
    const char* name;  // for console lines: "window", "headless"
    BackendKind kind;

    // Opening and closing. The headless backend uses only width and height.
    bool (*open)(const WindowOptions& options);
    void (*close)();

    // OpenGL context.
    void* (*getProcAddress)(const char* name);
    void (*makeCurrent)();
    void (*swapBuffers)();
    bool (*setSwapInterval)(int interval);

    // Sizes in pixels.
    void (*getDrawableSize)(int* width, int* height);
    void (*getWindowSize)(int* width, int* height);
    void (*setWindowSize)(int width, int height);
    void (*getDisplaySize)(int* width, int* height);
    float (*getDisplayRefreshRate)();

    // Window caption and visibility.
    void (*setWindowTitle)(const char* title);
    void (*showWindow)();
    bool (*isWindowMinimized)();

    // Position, full screen, screens and the pointer.
    void (*setWindowPosition)(int x, int y);
    void (*getWindowPosition)(int* x, int* y);
    void (*centerWindow)();
    bool (*setFullscreen)(bool on);
    int (*getDisplayRects)(DisplayRect* out, int max);
    bool (*getDisplayDpi)(float* x, float* y);
    void (*warpMouse)(int x, int y);
    void (*showCursor)(bool show);

    // Events: true and *event filled when one was pending.
    bool (*pollEvent)(Event* event);
    // Queues a touch event as the window system would deliver it.
    bool (*pushTouchEvent)(const Event& event);

    // A modal message box of the window system (see ShowMessageBox).
    int (*showMessageBox)(const char* title, const char* text, const char* const* buttons, int count,
                          bool overWindow);
};

// Set by a backend's open() that failed for want of any display (see
// NoDisplay in platform.h); the platform layer clears it before each open.
extern bool g_openFoundNoDisplay;

// The backends, each defined in its own file.
extern const Backend g_windowBackend;    // sdl_backend.cpp
extern const Backend g_headlessBackend;  // headless_backend.cpp

}  // namespace platform
