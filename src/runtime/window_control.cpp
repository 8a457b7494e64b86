/*
 * Stores the window's size, caption, cursor state and full-screen wish in globals and passes them
 * on to the platform layer. Size and caption are stored before they are pushed, so they read back
 * even without a window. Full screen is deferred: a change of wind_fullscreen stays pending until
 * GraphicsResetM applies it, and a size set meanwhile is used on the return to a window.
 */
#include "runtime/window_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/platform.h"
#include "render/graphics_window.h"
#include "config/game_header.h"

bool wind_fullscreen = false;
int gMainWindowCursor = 0;
bool g_CursorHidden = false;
int g_WindowMinWidth = -1;
int g_WindowMaxWidth = -1;
int g_WindowMinHeight = -1;
int g_WindowMaxHeight = -1;

namespace {

std::string g_caption;

// The full-screen state the window has, as last applied.
bool g_appliedFullscreen = false;

bool HaveWindow() { return platform::Kind() == platform::BackendKind::Window; }

}  // namespace

void SetWindowSize(int width, int height)
{
    // Compares with the size the window really got, not the one last asked for: if 800x600 was
    // granted as 800x580, asking for 800x600 again tries once more.
    if (width == g_WindowWidth && height == g_WindowHeight) return;
    g_InitialScreenSizeX = g_WindowWidth = g_ClientWidth = wind_regionwidth = width;
    g_InitialScreenSizeY = g_WindowHeight = g_ClientHeight = wind_regionheight = height;
    if (!HaveWindow() || wind_fullscreen) return;
    platform::SetWindowSize(width, height);
    // The window manager may not give exactly the size asked for.
    int w = 0, h = 0;
    platform::GetWindowSize(&w, &h);
    // Zeros mean no usable answer, so the requested size stands. The region and initial sizes keep
    // the request in either case.
    if (w > 0 && h > 0) {
        g_WindowWidth = g_ClientWidth = w;
        g_WindowHeight = g_ClientHeight = h;
    }
}

void SetWindowPosition(int x, int y)
{
    if (wind_fullscreen) return;
    platform::SetWindowPosition(x, y);
}

void Window_Center()
{
    if (wind_fullscreen) return;
    platform::CenterWindow();
}

int GetWindowX()
{
    int x = 0;
    platform::GetWindowPosition(&x, nullptr);
    return x;
}

int GetWindowY()
{
    int y = 0;
    platform::GetWindowPosition(nullptr, &y);
    return y;
}

void SetMousePosition(int x, int y)
{
    if (!HaveWindow()) {
        // Nothing to warp: the next step sees the position as if it had.
        IO_Latch_MousePos(x, y);
        return;
    }
    // Window pixels to window points (they differ on scaled displays).
    int w = 0, h = 0;
    platform::GetWindowSize(&w, &h);
    // With 1600 device pixels across an 800-point window, x = 400 becomes 400 * 800 / 1600 = 200.
    // Multiplying first keeps the integer division from losing the ratio; a zero size would divide
    // by zero, so the position then goes through unscaled.
    if (g_DeviceWidth > 0 && g_DeviceHeight > 0 && w > 0 && h > 0)
        platform::WarpMouse(x * w / g_DeviceWidth, y * h / g_DeviceHeight);
    else
        platform::WarpMouse(x, y);
}

void HideMouseCursor()
{
    if (g_CursorHidden) return;
    g_CursorHidden = true;
    platform::ShowCursor(false);
}

void ShowMouseCursor()
{
    if (!g_CursorHidden) return;
    g_CursorHidden = false;
    platform::ShowCursor(true);
}

void GraphicsResetM()
{
    if (wind_fullscreen == g_appliedFullscreen) return;
    // Recorded before the switch, so without a window the change counts as done. If the switch
    // fails, the old value is put back and the change stays pending for another try.
    g_appliedFullscreen = wind_fullscreen;
    if (!HaveWindow()) return;
    if (!platform::SetFullscreen(wind_fullscreen)) {
        g_appliedFullscreen = !wind_fullscreen;
        return;
    }
    // Back in a window: the room's size again (not every window manager
    // restores it).
    if (!wind_fullscreen && g_WindowWidth > 0 && g_WindowHeight > 0)
        platform::SetWindowSize(g_WindowWidth, g_WindowHeight);
}

bool Window_FullscreenPending()
{
    return wind_fullscreen != g_appliedFullscreen;
}

int Display_Get_Visible_Rects(double x1, double y1, double x2, double y2, double* out, int max)
{
    std::vector<platform::DisplayRect> screens(16);
    const int n = platform::GetDisplayRects(screens.data(), static_cast<int>(screens.size()));
    const int count = std::min({n, max, static_cast<int>(screens.size())});
    for (int i = 0; i < count; ++i) {
        const platform::DisplayRect& s = screens[i];
        double* r = out + 8 * i;
        const double left = s.x, top = s.y, right = s.x + s.width, bottom = s.y + s.height;
        std::fill(r, r + 8, 0.0);
        r[4] = left;
        r[5] = top;
        r[6] = right;
        r[7] = bottom;
        // Strict comparisons, so screens that only touch the rectangle keep zeros. A rectangle
        // from x = 1900 to 2100 on a screen from 0 to 1920 gives 1900 to 1920.
        if (left < x2 && top < y2 && right > x1 && bottom > y1) {
            r[0] = std::max(left, x1);
            r[1] = std::max(top, y1);
            r[2] = std::min(right, x2);
            r[3] = std::min(bottom, y2);
        }
    }
    return count;
}

void Window_Set_Caption(const char* caption)
{
    g_caption = caption != nullptr ? caption : "";
    platform::SetWindowTitle(g_caption.c_str());
}

// The pointer is valid only until the next Window_Set_Caption.
const char* Window_Get_Caption()
{
    return g_caption.c_str();
}
