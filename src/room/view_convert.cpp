#include "room/view_convert.h"

#include <cmath>
#include <limits>

#include "config/pointer.h"
#include "render/graphics_window.h"
#include "render/render_target.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "value/degrees.h"
#include "value/game_format.h"

namespace {

// Toward zero; 0 for a value that is not a number, the int limits beyond
// them (a zero port or client size must not make an undefined conversion).
int Trunc(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Toward zero, except that a value within a thousandth of a whole number is
// that number: the inverted camera matrix carries float error, and a one to
// one view must not lose a whole pixel to it (179.99998 is 180).
int TruncNear(double v)
{
    const double whole = std::nearbyint(v);
    return Trunc(std::fabs(v - whole) < 1e-3 ? whole : v);
}

// To the nearest integer, ties to even, with the same guards.
int Round(double v)
{
    return Trunc(std::nearbyint(v));
}

bool Defined(int v)
{
    return v >= 0 && v < kWindowViews && views[v].defined;
}

// The window's drawable extent without the letterbox bars; 0 or less when
// there is no window to measure (a run without one, or before it opens).
int ClientExtent(int client, int offset) { return client - 2 * offset; }

// The window position in the space the ports are laid out in: the
// application surface's pixels divided by the display scale. Without a
// window to measure, window pixels are taken as the surface's own.
int ToPortSpace(int w, int offset, int client, int application, float displayScale)
{
    const int extent = ClientExtent(client, offset);
    const float toApplication = extent > 0 ? static_cast<float>(application) / static_cast<float>(extent) : 1.0f;
    const float scale = toApplication / displayScale;
    return Trunc(static_cast<double>(scale * static_cast<float>(w - offset)));
}

// Drawn into the window this frame: defined here, visible in the room, and
// not redirected into a surface.
bool OnScreen(int v)
{
    if (!Defined(v) || v >= CRoom::kSlots || Run_Room == nullptr) return false;
    const CViewZV& view = Run_Room->m_Views[v];
    return view.m_visible && view.m_surfaceID == -1;
}

bool AnyOnScreen()
{
    for (int v = 0; v < kWindowViews; ++v)
        if (OnScreen(v)) return true;
    return false;
}

// Whether on-screen view v holds the window position; rx, ry are the
// position converted through it.
bool Contains(int v, int wx, int wy, int rx, int ry)
{
    const WindowView& view = views[v];
    if (g_isOrvex) {
        // The port test uses the same port-space position the conversion
        // used, letterbox offset included, so a click and the view it is
        // converted through agree.
        int ox = 0;
        int oy = 0;
        Get_LetterboxOffset(&ox, &oy);
        const int qx = ToPortSpace(wx, ox, g_ClientWidth, g_ApplicationWidth, g_DisplayScaleX);
        const int qy = ToPortSpace(wy, oy, g_ClientHeight, g_ApplicationHeight, g_DisplayScaleY);
        return view.portX <= static_cast<float>(qx) && static_cast<float>(qx) < view.portX + view.portW &&
               view.portY <= static_cast<float>(qy) && static_cast<float>(qy) < view.portY + view.portH;
    }
    return view.viewX <= static_cast<float>(rx) && static_cast<float>(rx) < view.viewX + view.viewW &&
           view.viewY <= static_cast<float>(ry) && static_cast<float>(ry) < view.viewY + view.viewH;
}

}  // namespace

void GR_Window_View_Convert(int v, int wx, int wy, int* rx, int* ry)
{
    if (!Defined(v)) return;
    const WindowView& view = views[v];
    if (!(view.portW != 0.0f) || !(view.portH != 0.0f)) return;  // zero or not a number
    int ox = 0;
    int oy = 0;
    Get_LetterboxOffset(&ox, &oy);
    int px = ToPortSpace(wx, ox, g_ClientWidth, g_ApplicationWidth, g_DisplayScaleX);
    int py = ToPortSpace(wy, oy, g_ClientHeight, g_ApplicationHeight, g_DisplayScaleY);
    px -= Trunc(view.portX);
    py -= Trunc(view.portY);
    *rx = px;
    *ry = py;
    if (g_isOrvex) {
        CCamera* camera = g_CM.GetCamera(view.camera);
        if (camera == nullptr) return;
        const float nx = static_cast<float>(px) / view.portW * 2.0f - 1.0f;
        const float ny = static_cast<float>(py) / view.portH * 2.0f - 1.0f;
        const qxMatrix m = camera->GetInvViewProjMat();
        *rx = TruncNear(m.m[0] * nx + m.m[4] * ny + m.m[12]);
        *ry = TruncNear(m.m[1] * nx + m.m[5] * ny + m.m[13]);
        return;
    }
    const float sx = static_cast<float>(px) * view.viewW / view.portW;
    const float sy = static_cast<float>(py) * view.viewH / view.portH;
    if (std::fabs(view.angle) >= 0.0001f) {
        const double b = view.angle * -kDegToRad;
        const double c = std::cos(b);
        const double s = std::sin(b);
        const float hw = view.viewW * 0.5f;
        const float hh = view.viewH * 0.5f;
        *rx = Round(c * (sx - hw) + (view.viewX + hw) + s * (sy - hh));
        *ry = Round(c * (sy - hh) + ((hh + view.viewY) - s * (sx - hw)));
    } else {
        *rx = Round(view.viewX + sx);
        *ry = Round(view.viewY + sy);
    }
}

void GR_Window_View_Convert_World(int v, float rx, float ry, int* wx, int* wy)
{
    *wx = Round(rx);
    *wy = Round(ry);
    if (!Defined(v)) return;
    const WindowView& view = views[v];
    if (!(view.viewW != 0.0f) || !(view.viewH != 0.0f)) return;
    if (g_isOrvex) {
        CCamera* camera = g_CM.GetCamera(view.camera);
        if (camera == nullptr) return;
        const qxMatrix m = camera->GetViewProjMat();
        const float cx = m.m[0] * rx + m.m[4] * ry + m.m[12];
        const float cy = m.m[1] * rx + m.m[5] * ry + m.m[13];
        const float cw = m.m[3] * rx + m.m[7] * ry + m.m[15];
        *wx = Trunc((cx * 0.5f * (1.0f / cw) + 0.5f) * view.portW + view.portX);
        *wy = Trunc((cy * 0.5f * (1.0f / cw) + 0.5f) * view.portH + view.portY);
        return;
    }
    const float sx = (rx - view.viewX) * view.portW / view.viewW;
    const float sy = (ry - view.viewY) * view.portH / view.viewH;
    if (std::fabs(view.angle) >= 0.01f) {
        const double b = view.angle * kDegToRad;
        const double c = std::cos(b);
        const double s = std::sin(b);
        const float hw = view.portW * 0.5f;
        const float hh = view.portH * 0.5f;
        *wx = Round(c * (sx - hw) + (view.portX + hw) + s * (sy - hh));
        *wy = Round(c * (sy - hh) + ((hh + view.portY) - s * (sx - hw)));
    } else {
        *wx = Round(view.portX + sx);
        *wy = Round(view.portY + sy);
    }
}

int GR_Window_Views_Get_ID(int wx, int wy)
{
    if (Run_Room == nullptr) return -1;
    for (int v = kWindowViews - 1; v >= 0; --v) {
        if (!OnScreen(v)) continue;
        int rx = 0;
        int ry = 0;
        GR_Window_View_Convert(v, wx, wy, &rx, &ry);
        if (Contains(v, wx, wy, rx, ry)) return v;
    }
    return -1;
}

void GR_Window_Views_Convert(int wx, int wy, int* rx, int* ry)
{
    int ox = 0;
    int oy = 0;
    Get_LetterboxOffset(&ox, &oy);
    if (Run_Room != nullptr && AnyOnScreen()) {
        for (int v = kWindowViews - 1; v >= 0; --v) {
            if (!OnScreen(v)) continue;
            GR_Window_View_Convert(v, wx, wy, rx, ry);
            if (Contains(v, wx, wy, *rx, *ry)) return;
        }
        return;
    }
    // The room stretched over the window; without a window to measure, the
    // window position is the room position.
    float f = 1.0f;
    float g = 1.0f;
    if (Run_Room != nullptr && ClientExtent(g_ClientWidth, ox) > 0 && ClientExtent(g_ClientHeight, oy) > 0) {
        f = static_cast<float>(Run_Room->m_Width) / static_cast<float>(ClientExtent(g_ClientWidth, ox));
        g = static_cast<float>(Run_Room->m_Height) / static_cast<float>(ClientExtent(g_ClientHeight, oy));
    }
    *rx = Trunc(static_cast<float>(wx - ox) * f);
    *ry = Trunc(static_cast<float>(wy - oy) * g);
}

void GR_Window_GUI_Convert(int wx, int wy, int* gx, int* gy)
{
    const int gw = g_GUI_Width < 0 ? g_DeviceWidth : g_GUI_Width;
    const int gh = g_GUI_Height < 0 ? g_DeviceHeight : g_GUI_Height;
    // 64-bit products: a large GUI size times a far position stays exact.
    *gx = g_DeviceWidth != 0 ? static_cast<int>(int64_t{gw} * (wx - g_DisplayOffsetX) / g_DeviceWidth) : 0;
    *gy = g_DeviceHeight != 0 ? static_cast<int>(int64_t{gh} * (wy - g_DisplayOffsetY) / g_DeviceHeight) : 0;
}

int GR_Window_Mouse_Get_X()
{
    return g_MousePosX[0];
}

int GR_Window_Mouse_Get_Y()
{
    return g_MousePosY[0];
}

int GR_Window_View_Mouse_Get_X(int view)
{
    int x = g_MousePosX[0];
    int y = g_MousePosY[0];
    GR_Window_View_Convert(view, g_MousePosX[0], g_MousePosY[0], &x, &y);
    return x;
}

int GR_Window_View_Mouse_Get_Y(int view)
{
    int x = g_MousePosX[0];
    int y = g_MousePosY[0];
    GR_Window_View_Convert(view, g_MousePosX[0], g_MousePosY[0], &x, &y);
    return y;
}

void GR_Window_Views_Mouse_Get_XY(int* x, int* y, int device)
{
    if (device < 0 || device >= kIODevices) {
        *x = 0;
        *y = 0;
        return;
    }
    *x = g_MousePosX[device];
    *y = g_MousePosY[device];
    if (Run_Room == nullptr) return;
    GR_Window_Views_Convert(g_MousePosX[device], g_MousePosY[device], x, y);
}

int GR_Window_Views_Mouse_Get_X(int device)
{
    int x = 0;
    int y = 0;
    GR_Window_Views_Mouse_Get_XY(&x, &y, device);
    return x;
}

int GR_Window_Views_Mouse_Get_Y(int device)
{
    int x = 0;
    int y = 0;
    GR_Window_Views_Mouse_Get_XY(&x, &y, device);
    return y;
}
