#pragma once
// The draw state every immediate-mode drawing operation colours its
// vertices from (the current draw colour and alpha), the colour helpers
// (colours from red, green and blue or from hue, saturation and value,
// taking them apart, merging two), and clearing the render target.
//
// A colour is 24 bits: red in bits 0-7, green in 8-15, blue in 16-23. The
// draw colour is the same value with the draw alpha in bits 24-31, the
// vertex colour format of the batch.
//
// Main thread only.
#include <cstdint>

// Draw_Color and Draw_Alpha, which the renderer reads too.
#include "render/colour.h"

// A colour taken apart: the channel bytes in the order blue, green, red.
struct TRGB {
    uint8_t b;
    uint8_t g;
    uint8_t r;
};
// Hue, saturation and value, one byte each (hue 255 is a full turn).
struct THSV {
    uint8_t h;
    uint8_t s;
    uint8_t v;
};

// --- Draw state ---------------------------------------------------------------

// The low 24 bits of the colour become the draw colour; the alpha stays.
void QXZVL_draw_set_colour(uint32_t colour);
// The alpha (clamped to 0..1, times 255 in single precision, truncated)
// becomes Draw_Alpha and the alpha byte of the draw colour.
void QXZVL_draw_set_alpha(float alpha);
// The draw colour from three channels (each kept to its low byte).
void GR_Draw_Set_Color3(int red, int green, int blue);
// The alpha as QXZVL_draw_set_alpha, then the colour as GR_Draw_Set_Color3.
void GR_Draw_Set_Color4(int red, int green, int blue, float alpha);
// The draw colour with its alpha byte.
uint32_t GR_Draw_Get_Color();
uint32_t GR_Draw_Get_D3DColor();
int GR_Draw_Get_Color_Red();
int GR_Draw_Get_Color_Green();
int GR_Draw_Get_Color_Blue();
// Draw_Alpha / 255 in single precision (0.5 set reads back as 127 / 255).
float GR_Draw_Get_Alpha();
// red | green << 8 | blue << 16, each channel kept to its low byte.
int GR_Draw_Create_Color(int red, int green, int blue);
// red + green * 256 + (blue << 16) in 32-bit arithmetic, nothing masked:
// channels out of range spill into their neighbours (and wrap at 32 bits).
int QXZVL_make_color_rgb(int red, int green, int blue);
// 0 normal, 1 add, 2 max, 3 subtract; anything else normal.
void QXZVL_draw_set_blend_mode(int mode);

// --- Clearing -----------------------------------------------------------------

// Draws what is batched, then clears colour (to the 32-bit colour, bytes
// red, green, blue, alpha), depth (to 1) and stencil (to 0) of the current
// target.
void GR_Draw_Clear(uint32_t colour);
// GR_Draw_Clear with the alpha's byte in bits 24-31 (the colour is not
// masked first).
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);

// --- Colour helpers -----------------------------------------------------------

TRGB Color_RGB(int red, int green, int blue);
uint32_t Color_RGBToColor(TRGB rgb);
TRGB Color_ColorToRGB(uint32_t colour);
// Each argument taken modulo 256.
THSV Color_HSV(int hue, int saturation, int value);
uint32_t Color_HSVToColor(THSV hsv);
TRGB Color_HSVToRGB(THSV hsv);
THSV Color_ColorToHSV(uint32_t colour);
THSV Color_RGBtoHSV(TRGB rgb);
// Per channel round(b * factor + a * (1 - factor)) in single precision,
// ties to even, kept to 8 bits; no alpha byte. The factor is not clamped.
uint32_t Color_Merge(uint32_t a, uint32_t b, float factor);
TRGB Color_MergeRGB(TRGB a, TRGB b, float factor);
