/*
 * Keeps the window, drawable and display sizes in plain globals, holds a table of room views, and
 * works out where the application surface lands inside the drawable. INITIALIZE_Graphics_Window
 * resets the surface flags and empties the view table. Get_FullScreenOffset takes its left and top
 * from Get_LetterboxOffset, and both ask Letterboxed(), so they agree on when there are bars.
 */
#include "render/graphics_window.h"

#include "render/gl_api.h"
#include "render/render_target.h"

int g_WindowWidth = 0;
int g_WindowHeight = 0;
int g_ClientWidth = 0;
int g_ClientHeight = 0;
int g_DeviceWidth = 1024;
int g_DeviceHeight = 768;
int g_DisplayWidth = 1024;
int g_DisplayHeight = 768;
bool g_fFlip = true;

int GR_Window_Get_Width()
{
    return g_DeviceWidth;
}

int GR_Window_Get_Height()
{
    return g_DeviceHeight;
}

WindowView views[kWindowViews];
int views_count = 0;
bool g_AppSurfaceEnabled = true;
bool g_bUsingAppSurface = true;
bool g_KeepAspectRatio = false;
float g_DisplayScaleX = 1.0f;
float g_DisplayScaleY = 1.0f;
int g_DisplayOffsetX = 0;
int g_DisplayOffsetY = 0;
int wind_regionwidth = 640;
int wind_regionheight = 480;

void INITIALIZE_Graphics_Window()
{
    g_AppSurfaceEnabled = true;
    g_bUsingAppSurface = true;
    GR_View_Undefine_All();
}

void GR_View_Undefine_All()
{
    // Only the flag is reset; the rectangles keep their last values, so a reader has to test
    // defined first.
    for (WindowView& v : views) v.defined = false;
    views_count = 0;
}

void GR_Window_View_Define(int index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                           float viewW, float viewH, float angle, int surface, int camera)
{
    if (index < 0 || index >= kWindowViews) return;
    WindowView& v = views[index];
    v.portX = portX;
    v.portY = portY;
    v.portW = portW;
    v.portH = portH;
    v.viewX = viewX;
    v.viewY = viewY;
    v.viewW = viewW;
    v.viewH = viewH;
    v.angle = angle;
    v.surface = surface;
    v.camera = camera;
    // Counted only on the change from undefined to defined, so defining the same index again does
    // not count it twice.
    if (!v.defined) ++views_count;
    v.defined = true;
}

void GR_Window_View_UnDefine(int index)
{
    if (index < 0 || index >= kWindowViews) return;
    // Undefining an index that is already undefined leaves the count alone, so it cannot drop
    // below the number of defined views.
    if (views[index].defined) --views_count;
    views[index].defined = false;
}

namespace {

bool Letterboxed()
{
    // A surface without size has no aspect ratio to keep.
    return g_KeepAspectRatio && g_bUsingAppSurface && g_ApplicationWidth > 0 && g_ApplicationHeight > 0;
}

}  // namespace

// Worked in double precision: the ratios of common sizes (4:3, 16:9) are
// not exact in single precision, and a bar of 99.99997 pixels would be cut
// to 99.
void Get_LetterboxOffset(int* ox, int* oy)
{
    *ox = 0;
    *oy = 0;
    if (!Letterboxed()) return;
    const double a = static_cast<double>(g_ApplicationWidth) / g_ApplicationHeight;
    const double dw = g_DeviceWidth;
    const double dh = g_DeviceHeight;
    // The drawable is wider than the surface here, so the bars go left and right. A 640 by 480
    // surface in 1920 by 1080 gives 1920 / 1.333 = 1440 >= 1080, hence ox = (1920 - 1440) / 2 =
    // 240.
    if (dw / a >= dh)
        *ox = static_cast<int>((dw - dh * a) * 0.5);
    else
        *oy = static_cast<int>((dh - dw * (static_cast<double>(g_ApplicationHeight) / g_ApplicationWidth)) * 0.5);
}

void Get_FullScreenOffset(int* left, int* top, int* right, int* bottom)
{
    int ox = 0;
    int oy = 0;
    Get_LetterboxOffset(&ox, &oy);
    *left = ox;
    *top = oy;
    *right = g_DeviceWidth;
    *bottom = g_DeviceHeight;
    if (!Letterboxed()) return;
    const double a = static_cast<double>(g_ApplicationWidth) / g_ApplicationHeight;
    const double dw = g_DeviceWidth;
    const double dh = g_DeviceHeight;
    // These are edges, not sizes: the example above gives right = 240 + 1440 = 1680, while bottom
    // stays 1080.
    if (dw / a >= dh)
        *right = static_cast<int>(ox + dh * a);
    else
        *bottom = static_cast<int>(oy + dw * (static_cast<double>(g_ApplicationHeight) / g_ApplicationWidth));
}

int GR_Window_Get_Region_Width()
{
    return wind_regionwidth;
}

int GR_Window_Get_Region_Height()
{
    return wind_regionheight;
}

void GR_Window_Clear()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    // glClear obeys the scissor box and the depth write mask in force at the time.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
