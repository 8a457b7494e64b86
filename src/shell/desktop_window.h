#pragma once
// The game's window. There is no window yet: the runner runs headless, and
// this module only says so.

// The main window, null while there is none (always, for now).
extern void* g_pMainWindow;
// The window is shown for the first time at the next frame.
extern bool g_fDoFirstShow;

// Creates the window with its initial size. Under -headless there is none
// to create; otherwise one console line says that no window is available
// yet and the runner goes on headless.
void CreateDesktopWindow(int width, int height);
// Destroys a window; nothing to do while windows are never made.
void qxDestroyWindow(void* window);
