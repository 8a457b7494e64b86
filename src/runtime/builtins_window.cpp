// The display and window built-ins: they read and change the display, the
// window, the mouse in window terms and the frame timing. Several answer
// fixed values on this system.
#include "runtime/builtins_window.h"

#include <algorithm>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "data/timing.h"
#include "input/input.h"
#include "input/input_dispatch.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/window_color.h"
#include "room/view_convert.h"
#include "runtime/main_loop.h"
#include "runtime/run_state.h"
#include "runtime/window_control.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// A built-in that answers a fixed number.
template <int kValue>
void F_Number(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The number is a template argument, so each value makes a separate function with the ordinary
    // built-in signature that can go into the table as it is: F_Number<32> and F_Number<60> are
    // two different entries.
    Builtin_SetReal(&result, kValue);
}

// A built-in that does nothing; the caller's result stands.
void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_DisplayGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // This is the size of the display. The window's own size is kept apart in g_DeviceWidth and
    // g_DeviceHeight, which window_get_width and window_get_height read.
    Builtin_SetReal(&result, g_DisplayWidth);
}

void F_DisplayGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_DisplayHeight);
}

// The display's mode is the desktop's: asking for another answers 1 and
// resets the graphics, as the size of the drawable may have changed.
void F_DisplaySetAndReset(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 1);
    // The reset happens inside the call, unlike in display_reset and window_set_fullscreen, which
    // only raise g_DoReset. The arguments are not looked at, which lets one function serve
    // requests with one, two or four of them.
    GR_D3D_Reset();
}

void F_DisplayReset(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The first argument (anti-aliasing) has no effect here.
    if (argc >= 2) Graphics::SetVSync(QXGetBool(args, 1));
    // Only the flag is raised here; the call returns without having reset anything itself.
    g_DoReset = 1;
}

void F_DrawEnableDrawevent(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Draw_Automatic = QXGetBool(args, 0);
}

void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int method = QXGetInt32(args, 0);
    if (method == 0) g_ForceSleepTiming = true;
    if (method == 1) g_ForceSleepTiming = false;
}

void F_DisplayGetTimingMethod(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_ForceSleepTiming ? 1 : 0);
}

void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_SleepMargin = QXGetInt32(args, 0);
}

void F_DisplayGetSleepMargin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_SleepMargin);
}

void F_WindowGetVisible(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, g_Visible);
}

void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The new setting is stored at once and the reset is only requested, so window_get_fullscreen
    // answers the new value straight after this call, even if the reset is still to come.
    wind_fullscreen = QXGetBool(args, 0);
    g_DoReset = 1;
}

void F_WindowGetFullscreen(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, wind_fullscreen);
}

void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Window_Set_Caption(QXGetString(args, 0));
}

void F_WindowGetCaption(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetString(&result, Window_Get_Caption());
}

void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The number is stored before it is tested, so window_get_cursor gives it back even when it
    // hides the pointer.
    gMainWindowCursor = QXGetInt32(args, 0);
    // Two values hide the pointer, -1 and -5; any other value shows it. Going from -1 to 0, for
    // example, brings it back. ShowMouseCursor is not given the number, so the call itself settles
    // visibility and not a shape.
    if (gMainWindowCursor == -1 || gMainWindowCursor == -5)
        HideMouseCursor();
    else
        ShowMouseCursor();
}

void F_WindowGetCursor(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, gMainWindowCursor);
}

void F_WindowSetColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_Set_Color(QXGetUint32(args, 0));
}

void F_WindowGetColour(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Keeps the low 24 bits, the three colour channels, and drops the top byte. A stored
    // 0xFF336699 comes back as 0x336699, which is 3368601; without the mask the extra byte would
    // make the number differ from a plain colour in a comparison.
    Builtin_SetReal(&result, GR_Window_Get_Color() & 0xFFFFFFu);
}

// The four limits are stored independently of each other, and the call does not resize the window
// itself.
void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int, RValue* args) { g_WindowMinWidth = QXGetInt32(args, 0); }
void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int, RValue* args) { g_WindowMaxWidth = QXGetInt32(args, 0); }
void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_WindowMinHeight = QXGetInt32(args, 0);
}
void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_WindowMaxHeight = QXGetInt32(args, 0);
}

void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetWindowPosition(QXGetInt32(args, 0), QXGetInt32(args, 1));
}

void F_WindowSetSize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int w = QXGetInt32(args, 0);
    const int h = QXGetInt32(args, 1);
    // Both sides must be positive or the whole request is dropped: 640 by 0 leaves the width as it
    // was too.
    if (w > 0 && h > 0) SetWindowSize(w, h);
}

void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The position is applied before the size is checked and does not depend on it. With the
    // arguments 10, 20, 0, 480 the window is moved to 10, 20 and keeps its size.
    SetWindowPosition(QXGetInt32(args, 0), QXGetInt32(args, 1));
    const int w = QXGetInt32(args, 2);
    const int h = QXGetInt32(args, 3);
    if (w > 0 && h > 0) SetWindowSize(w, h);
}

void F_WindowCenter(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Window_Center();
}

void F_WindowGetX(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GetWindowX());
}

void F_WindowGetY(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GetWindowY());
}

void F_WindowGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_DeviceWidth);
}

void F_WindowGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_DeviceHeight);
}

void F_WindowGetVisibleRects(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Room for 16 rectangles of 8 numbers each, 128 in all. The 16 passed below is the same limit,
    // so the two have to be changed together.
    std::vector<double> rects(8 * 16);
    const int n = Display_Get_Visible_Rects(QXGetReal(args, 0), QXGetReal(args, 1), QXGetReal(args, 2),
                                            QXGetReal(args, 3), rects.data(), 16);
    // The old value is released before kind and pointer are overwritten, as a string or array held
    // there could no longer be reached afterwards. The result is marked as an array before it is
    // passed to ARRAY_RefAlloc as the holder of the new one.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    // The script gets one flat array, eight entries to a rectangle, so rectangle k starts at entry
    // 8 * k. Filling runs from the top down: two rectangles write entries 15 to 0, and the first
    // write already reaches the highest index. With no rectangles the loop does not run and the
    // array stays without entries.
    for (int i = 8 * n - 1; i >= 0; --i) {
        RValue cell;
        cell.val = rects[i];
        cell.flags = 0;
        cell.kind = VALUE_REAL;
        SET_RValue_Array(&result, &cell, i);
    }
}

void F_WindowMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Reads the first entry of the mouse positions, in window terms and without any view
    // conversion. The view variants below convert.
    Builtin_SetReal(&result, g_MousePosX[0]);
}

void F_WindowMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_MousePosY[0]);
}

void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SetMousePosition(QXGetInt32(args, 0), QXGetInt32(args, 1));
}

// Through the view given; the window position when that view cannot
// convert it.
void F_WindowViewMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The argument picks the view. The x and y built-ins convert separately, so a script has to
    // pass the same view to both to get one point.
    Builtin_SetReal(&result, GR_Window_View_Mouse_Get_X(QXGetInt32(args, 0)));
}

void F_WindowViewMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Window_View_Mouse_Get_Y(QXGetInt32(args, 0)));
}

// Through the view under the mouse.
void F_WindowViewsMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GR_Window_Views_Mouse_Get_X(0));
}

void F_WindowViewsMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GR_Window_Views_Mouse_Get_Y(0));
}

}  // namespace

// Adds the display entries in a fixed order and under no condition: neither the file version nor
// the engine generation changes this list. Names without a real counterpart on this system are
// still registered, so that games which call them keep working.
void InitDisplayFunctions()
{
    Function_Add("display_get_width", F_DisplayGetWidth, 0, false);
    Function_Add("display_get_height", F_DisplayGetHeight, 0, false);
    // Fixed answers: a script reads a depth of 32 and a frequency of 60 whatever the monitor is
    // set to.
    Function_Add("display_get_colordepth", F_Number<32>, 0, false);
    Function_Add("display_get_frequency", F_Number<60>, 0, false);
    Function_Add("display_get_orientation", F_Number<0>, 0, false);
    Function_Add("display_set_size", F_DisplaySetAndReset, 2, false);
    Function_Add("display_set_colordepth", F_DisplaySetAndReset, 1, false);
    Function_Add("display_set_frequency", F_DisplaySetAndReset, 1, false);
    Function_Add("display_set_all", F_DisplaySetAndReset, 4, false);
    // Answers 1 for any combination, in line with display_set_all, which also answers 1 whatever
    // it is asked for.
    Function_Add("display_test_all", F_Number<1>, 4, false);
    Function_Add("display_reset", F_DisplayReset, 1, false);
    // The mouse in display terms is not tracked here: both coordinates read 0 and
    // display_mouse_set has no effect. The window_mouse built-ins give the real position.
    Function_Add("display_mouse_get_x", F_Number<0>, 0, false);
    Function_Add("display_mouse_get_y", F_Number<0>, 0, false);
    Function_Add("display_mouse_set", F_Nothing, 2, false);
    Function_Add("draw_enable_drawevent", F_DrawEnableDrawevent, 1, false);
    Function_Add("display_get_windows_vertex_buffer_method", F_Number<0>, 0, false);
    Function_Add("display_get_windows_alternate_sync", F_Number<0>, 0, false);
    // These setters answer 0, whereas those bound to F_Nothing leave the result as the caller
    // prepared it. Swapping one function for the other would change what a script receives.
    Function_Add("display_set_windows_vertex_buffer_method", F_Number<0>, 1, false);
    Function_Add("display_set_windows_alternate_sync", F_Number<0>, 1, false);
    Function_Add("display_set_ui_visibility", F_Number<0>, 1, false);
    Function_Add("display_set_timing_method", F_DisplaySetTimingMethod, 1, false);
    Function_Add("display_get_timing_method", F_DisplayGetTimingMethod, 0, false);
    Function_Add("display_set_sleep_margin", F_DisplaySetSleepMargin, 1, false);
    Function_Add("display_get_sleep_margin", F_DisplayGetSleepMargin, 0, false);
}

void InitWindowFunctions()
{
    // Accepts its argument and changes nothing, so window_get_visible goes on reporting g_Visible
    // whatever a script has set.
    Function_Add("window_set_visible", F_Nothing, 1, false);
    Function_Add("window_get_visible", F_WindowGetVisible, 0, false);
    Function_Add("window_set_fullscreen", F_WindowSetFullscreen, 1, false);
    Function_Add("window_get_fullscreen", F_WindowGetFullscreen, 0, false);
    // The border, icons, stay-on-top and sizeable settings come in pairs of a setter without
    // effect and a getter fixed at 0. A script that sets one of them to true and reads it back
    // still gets 0.
    Function_Add("window_set_showborder", F_Nothing, 1, false);
    Function_Add("window_get_showborder", F_Number<0>, 0, false);
    Function_Add("window_set_showicons", F_Nothing, 1, false);
    Function_Add("window_get_showicons", F_Number<0>, 0, false);
    Function_Add("window_set_stayontop", F_Nothing, 1, false);
    Function_Add("window_get_stayontop", F_Number<0>, 0, false);
    Function_Add("window_set_sizeable", F_Nothing, 1, false);
    Function_Add("window_get_sizeable", F_Number<0>, 0, false);
    Function_Add("window_set_caption", F_WindowSetCaption, 1, false);
    Function_Add("window_get_caption", F_WindowGetCaption, 0, false);
    Function_Add("window_set_cursor", F_WindowSetCursor, 1, false);
    Function_Add("window_get_cursor", F_WindowGetCursor, 0, false);
    Function_Add("window_set_color", F_WindowSetColour, 1, false);
    // Both spellings share one handler, as do the two getters below, so a colour set through one
    // name is read back through the other.
    Function_Add("window_set_colour", F_WindowSetColour, 1, false);
    Function_Add("window_get_color", F_WindowGetColour, 0, false);
    Function_Add("window_get_colour", F_WindowGetColour, 0, false);
    Function_Add("window_set_min_width", F_WindowSetMinWidth, 1, false);
    Function_Add("window_set_max_width", F_WindowSetMaxWidth, 1, false);
    Function_Add("window_set_min_height", F_WindowSetMinHeight, 1, false);
    Function_Add("window_set_max_height", F_WindowSetMaxHeight, 1, false);
    Function_Add("window_set_position", F_WindowSetPosition, 2, false);
    Function_Add("window_set_size", F_WindowSetSize, 2, false);
    Function_Add("window_set_rectangle", F_WindowSetRectangle, 4, false);
    Function_Add("window_center", F_WindowCenter, 0, false);
    Function_Add("window_default", F_Nothing, 0, false);
    Function_Add("window_get_x", F_WindowGetX, 0, false);
    Function_Add("window_get_y", F_WindowGetY, 0, false);
    Function_Add("window_get_width", F_WindowGetWidth, 0, false);
    Function_Add("window_get_height", F_WindowGetHeight, 0, false);
    Function_Add("window_get_visible_rects", F_WindowGetVisibleRects, 4, false);
    Function_Add("window_mouse_get_x", F_WindowMouseGetX, 0, false);
    Function_Add("window_mouse_get_y", F_WindowMouseGetY, 0, false);
    Function_Add("window_mouse_set", F_WindowMouseSet, 2, false);
    Function_Add("window_view_mouse_get_x", F_WindowViewMouseGetX, 1, false);
    Function_Add("window_view_mouse_get_y", F_WindowViewMouseGetY, 1, false);
    // Setting the mouse through a view does nothing, here and in window_views_mouse_set, though
    // reading it through a view works. Only window_mouse_set moves the pointer.
    Function_Add("window_view_mouse_set", F_Nothing, 3, false);
    Function_Add("window_views_mouse_get_x", F_WindowViewsMouseGetX, 0, false);
    Function_Add("window_views_mouse_get_y", F_WindowViewsMouseGetY, 0, false);
    Function_Add("window_views_mouse_set", F_Nothing, 2, false);
}
