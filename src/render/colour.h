#pragma once
// Colour values and the 32-bit vertex colour.
//
// A colour is 24 bits: red in bits 0-7, green in 8-15, blue in 16-23, so
// pure red is 255. The vertex colour the batch draws with is the same value
// with an alpha byte in bits 24-31 (255 opaque); in memory its bytes are
// red, green, blue, alpha, the order OpenGL reads pixels back in.
#include <cstdint>

// The current draw colour as 0xAABBGGRR; its alpha byte always equals
// Draw_Alpha. Opaque black at start. The draw state (draw/draw_color.h)
// sets both.
extern uint32_t Draw_Color;
// The current draw alpha as a byte 0..255; 255 at start.
extern int32_t Draw_Alpha;

// An alpha of 0..1 as a byte: clamped to 0..1, times 255 in single
// precision, truncated (0.5 gives 127). Not-a-number gives 0.
int ConvertAlpha(float alpha);

// (alpha << 24) | (p & 0xFF) << 16 | (q & 0xFF) << 8 | (r & 0xFF): the third
// argument lands in bits 0-7 (red). Alpha is not masked.
uint32_t GR_RGBA_To_D3DColor(int p, int q, int r, int alpha);
// The low 24 bits of a colour with an alpha byte on top. Alpha is not
// masked.
uint32_t GR_Color_To_D3DColor(uint32_t colour, int alpha);
// The same with the alpha of a vertex colour replaced.
uint32_t GR_D3DColor_Change_Alpha(uint32_t colour, int alpha);
// A vertex colour as a colour: the value unchanged.
uint32_t GR_D3DColor_To_Color(uint32_t colour);

// Blends two colours channel by channel: round(b * t + a * (1 - t)) in
// single precision, rounded to nearest (halves to even), each kept to its
// low 8 bits. The alpha byte of the result is 0.
uint32_t GR_Color_Merge(uint32_t a, uint32_t b, float t);
