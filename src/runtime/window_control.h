#pragma once
// The game's window as game code moves, sizes and switches it: the window
// entry points the window built-ins call, and the settings they keep.
// Positions are in desktop pixels with the origin at the top left; sizes
// are the client area's. Without a window (headless runs) the settings are
// kept and read back, and nothing is moved. Main thread only.

// Full screen asked for (or in force); the next frame applies a change.
extern bool wind_fullscreen;
// The cursor value of window_set_cursor; -1 and -5 hide the pointer.
extern int gMainWindowCursor;
extern bool g_CursorHidden;
// Content-size limits for resizing by the user; -1 none (a maximum of 0 or
// less sets no upper limit).
extern int g_WindowMinWidth;
extern int g_WindowMaxWidth;
extern int g_WindowMinHeight;
extern int g_WindowMaxHeight;

// Sizes the window's client area; the same size as now does nothing.
void SetWindowSize(int width, int height);
// Moves the window (ignored in full screen).
void SetWindowPosition(int x, int y);
// Puts the window in the middle of its screen (ignored in full screen).
void Window_Center();
int GetWindowX();
int GetWindowY();
// Moves the pointer to (x, y) in window pixels.
void SetMousePosition(int x, int y);
// Hides or shows the pointer once.
void HideMouseCursor();
void ShowMouseCursor();
// Applies wind_fullscreen to the window when it differs from the window's
// state; the frame calls it while a change is pending.
void GraphicsResetM();
bool Window_FullscreenPending();
// The screens: n records of eight doubles each (the part of the rectangle
// x1, y1, x2, y2 on the screen, zeros when it does not overlap; then the
// screen's own left, top, right, bottom).
int Display_Get_Visible_Rects(double x1, double y1, double x2, double y2, double* out, int max);
// Replaces the stored caption and shows it on the window.
void Window_Set_Caption(const char* caption);
const char* Window_Get_Caption();
