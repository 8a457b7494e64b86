// The screen saving, pixel, draw state and colour built-ins of the graphics
// area, thin over the draw state and colour helpers.
#include <cmath>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "draw/builtins_graphics.h"
#include "draw/draw_color.h"
#include "render/graphics.h"
#include "image/image_write.h"
#include "render/render_states.h"
#include "render/screen_grab.h"
#include "value/conversion.h"
#include "value/memory_manager.h"

// Colours and integers are read as 32-bit integers, coordinates and factors
// as floats, flags as bools. Results that are colours are unsigned numbers.

namespace {

// A room position in window pixels, through the view area and the port the
// room is drawn with now (the room is drawn through one port; a rotated area
// turns about the port's centre). Without a view area the position is taken
// as it is.
void RoomToWindow(float x, float y, int* wx, int* wy)
{
    *wx = static_cast<int>(std::lround(x));
    *wy = static_cast<int>(std::lround(y));
    if (!(g_ViewAreaW != 0.0f && g_ViewAreaH != 0.0f) || g_ViewPortW <= 0 || g_ViewPortH <= 0) return;
    const float sx = (x - g_ViewAreaX) * static_cast<float>(g_ViewPortW) / g_ViewAreaW;
    const float sy = (y - g_ViewAreaY) * static_cast<float>(g_ViewPortH) / g_ViewAreaH;
    double px = g_ViewPortX + sx;
    double py = g_ViewPortY + sy;
    if (std::fabs(g_ViewAreaA) >= 0.01f) {
        const double b = g_ViewAreaA * 0.017453292;
        const double c = std::cos(b), s = std::sin(b);
        const double hw = g_ViewPortW * 0.5, hh = g_ViewPortH * 0.5;
        px = c * (sx - hw) + (g_ViewPortX + hw) + s * (sy - hh);
        py = c * (sy - hh) + ((hh + g_ViewPortY) - s * (sx - hw));
    }
    // Positions far outside the window cannot be read anyway.
    if (!(std::fabs(px) < 1e9 && std::fabs(py) < 1e9)) return;
    *wx = static_cast<int>(std::lround(px));
    *wy = static_cast<int>(std::lround(py));
}

uint32_t PixelAt(const RValue* args)
{
    int wx = 0, wy = 0;
    RoomToWindow(QXGetFloat(args, 0), QXGetFloat(args, 1), &wx, &wy);
    return GR_D3D_GetPixel(wx, wy);
}

// Grabs a rectangle of the window region, makes it opaque and writes it as
// a PNG file into the save area. Nothing for a null name or an empty grab.
void SaveScreenRect(const char* name, int x, int y, int w, int h)
{
    if (name == nullptr) return;
    uint8_t* pixels = Graphics::GrabScreenRect(region_width, region_height, x, y, &w, &h);
    if (pixels == nullptr) return;
    // The file is opaque whatever the framebuffer's alpha holds.
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = 255;
    WritePNG32(name, pixels, w, h);
    MemoryManager::Free(pixels);
}

}  // namespace

void F_ScreenSave(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    SaveScreenRect(QXGetString(args, 0), 0, 0, region_width, region_height);
}

void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = QXGetString(args, 0);
    int x = QXGetInt32(args, 1);
    int y = QXGetInt32(args, 2);
    int w = QXGetInt32(args, 3);
    int h = QXGetInt32(args, 4);
    // Clipped to the window region; 64-bit sums so no argument overflows.
    const long long W = region_width, H = region_height;
    long long cw = w, ch = h;
    if (x < 0) cw += x, x = 0;
    if (y < 0) ch += y, y = 0;
    if (x + cw > W) cw = W - x;
    if (y + ch > H) ch = H - y;
    if (cw <= 0 || ch <= 0) return;
    SaveScreenRect(name, x, y, static_cast<int>(cw), static_cast<int>(ch));
}

void F_DrawGetPixel(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, PixelAt(args) & 0xFFFFFF);
}

void F_DrawGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, PixelAt(args));
}

void F_DrawSetColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    QXZVL_draw_set_colour(static_cast<uint32_t>(QXGetInt32(args, 0)));
}

void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int, RValue* args) { QXZVL_draw_set_alpha(QXGetFloat(args, 0)); }

void F_DrawGetColour(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, Draw_Color & 0xFFFFFF);
}

void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GR_Draw_Get_Alpha());
}

void F_MakeColourRGB(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, QXZVL_make_color_rgb(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

void F_MakeColourHSV(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const THSV hsv = Color_HSV(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2));
    Builtin_SetReal(&result, Color_HSVToColor(hsv));
}

// The channels by truncating division and remainder of the signed value, so
// a negative colour gives negative channels.
void F_ColourGetRed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, QXGetInt32(args, 0) % 256);
}

void F_ColourGetGreen(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, (QXGetInt32(args, 0) / 256) % 256);
}

void F_ColourGetBlue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, (QXGetInt32(args, 0) / 65536) % 256);
}

void F_ColourGetHue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Color_ColorToHSV(static_cast<uint32_t>(QXGetInt32(args, 0))).h);
}

void F_ColourGetSaturation(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Color_ColorToHSV(static_cast<uint32_t>(QXGetInt32(args, 0))).s);
}

void F_ColourGetValue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Color_ColorToHSV(static_cast<uint32_t>(QXGetInt32(args, 0))).v);
}

void F_MergeColour(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, Color_Merge(static_cast<uint32_t>(QXGetInt32(args, 0)),
                                         static_cast<uint32_t>(QXGetInt32(args, 1)), QXGetFloat(args, 2)));
}

void F_DrawSetBlendMode(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    QXZVL_draw_set_blend_mode(QXGetInt32(args, 0));
}

void F_DrawSetBlendModeExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Blend_Ext(static_cast<uint32_t>(QXGetInt32(args, 0)), static_cast<uint32_t>(QXGetInt32(args, 1)));
}

void F_DrawSetColourWriteEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Colour_Write_Enable(QXGetBool(args, 0), QXGetBool(args, 1), QXGetBool(args, 2), QXGetBool(args, 3));
}

void F_DrawSetAlphaTest(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Alpha_Test_Enable(QXGetBool(args, 0));
}

void F_DrawSetAlphaTestRefValue(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Alpha_Test_Ref(static_cast<uint32_t>(QXGetInt32(args, 0)));
}

void F_DrawGetAlphaTest(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GR_D3D_Get_Alpha_Test_Enable() ? 1.0 : 0.0);
}

void F_DrawGetAlphaTestRefValue(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GR_D3D_Get_Alpha_Test_Ref());
}

void F_DrawClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Clear(static_cast<uint32_t>(QXGetInt32(args, 0)) | 0xFF000000u);
}

void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Clear_Alpha(static_cast<uint32_t>(QXGetInt32(args, 0)), QXGetFloat(args, 1));
}

// Registers the screen saving, pixel, draw state and colour names in their
// fixed order; InitGraphicFunctions calls it in its place.
void InitDrawColourFunctions()
{
    Function_Add("screen_save", F_ScreenSave, 1, false);
    Function_Add("screen_save_part", F_ScreenSavePart, 5, false);
    Function_Add("draw_getpixel", F_DrawGetPixel, 2, false);
    Function_Add("draw_getpixel_ext", F_DrawGetPixelExt, 2, false);
    Function_Add("draw_set_color", F_DrawSetColour, 1, false);
    Function_Add("draw_set_colour", F_DrawSetColour, 1, false);
    Function_Add("draw_set_alpha", F_DrawSetAlpha, 1, false);
    Function_Add("draw_get_color", F_DrawGetColour, 0, false);
    Function_Add("draw_get_colour", F_DrawGetColour, 0, false);
    Function_Add("draw_get_alpha", F_DrawGetAlpha, 0, false);
    Function_Add("make_color", F_MakeColourRGB, 3, false);
    Function_Add("make_colour", F_MakeColourRGB, 3, false);
    Function_Add("make_color_rgb", F_MakeColourRGB, 3, false);
    Function_Add("make_colour_rgb", F_MakeColourRGB, 3, false);
    Function_Add("make_color_hsv", F_MakeColourHSV, 3, false);
    Function_Add("make_colour_hsv", F_MakeColourHSV, 3, false);
    Function_Add("color_get_red", F_ColourGetRed, 1, false);
    Function_Add("colour_get_red", F_ColourGetRed, 1, false);
    Function_Add("color_get_green", F_ColourGetGreen, 1, false);
    Function_Add("colour_get_green", F_ColourGetGreen, 1, false);
    Function_Add("color_get_blue", F_ColourGetBlue, 1, false);
    Function_Add("colour_get_blue", F_ColourGetBlue, 1, false);
    Function_Add("color_get_hue", F_ColourGetHue, 1, false);
    Function_Add("colour_get_hue", F_ColourGetHue, 1, false);
    Function_Add("color_get_saturation", F_ColourGetSaturation, 1, false);
    Function_Add("colour_get_saturation", F_ColourGetSaturation, 1, false);
    Function_Add("color_get_value", F_ColourGetValue, 1, false);
    Function_Add("colour_get_value", F_ColourGetValue, 1, false);
    Function_Add("merge_color", F_MergeColour, 3, false);
    Function_Add("merge_colour", F_MergeColour, 3, false);
    Function_Add("draw_set_blend_mode", F_DrawSetBlendMode, 1, false);
    Function_Add("draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2, false);
    Function_Add("draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4, false);
    Function_Add("draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4, false);
    Function_Add("draw_set_alpha_test", F_DrawSetAlphaTest, 1, false);
    Function_Add("draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1, false);
    Function_Add("draw_get_alpha_test", F_DrawGetAlphaTest, 0, false);
    Function_Add("draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0, false);
    Function_Add("draw_clear", F_DrawClear, 1, false);
    Function_Add("draw_clear_alpha", F_DrawClearAlpha, 2, false);
}
