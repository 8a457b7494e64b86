#include "render/colour.h"

#include <cmath>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

uint32_t Draw_Color = 0xFF000000;
int32_t Draw_Alpha = 255;

int ConvertAlpha(float alpha)
{
    if (!(alpha > 0.0f)) return 0;  // also not-a-number
    if (alpha > 1.0f) alpha = 1.0f;
    return static_cast<int>(alpha * 255.0f);
}

uint32_t GR_RGBA_To_D3DColor(int p, int q, int r, int alpha)
{
    // Shifted as unsigned so that any alpha gives its low bits, as the
    // signed formula would.
    return static_cast<uint32_t>(alpha) << 24 | (static_cast<uint32_t>(p) & 0xFF) << 16 |
           (static_cast<uint32_t>(q) & 0xFF) << 8 | (static_cast<uint32_t>(r) & 0xFF);
}

uint32_t GR_Color_To_D3DColor(uint32_t colour, int alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | (colour & 0xFFFFFF);
}

uint32_t GR_D3DColor_Change_Alpha(uint32_t colour, int alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | (colour & 0xFFFFFF);
}

uint32_t GR_D3DColor_To_Color(uint32_t colour)
{
    return colour;
}

namespace {

// lrintf without the library call: on x86-64 it is this one conversion in
// the current rounding mode (the library's lrintf is the same instruction),
// and the particle update makes three per particle.
inline long RoundToLong(float x)
{
#if defined(__x86_64__)
    return static_cast<long>(_mm_cvtss_si64(_mm_set_ss(x)));
#else
    return std::lrintf(x);
#endif
}

}  // namespace

uint32_t GR_Color_Merge(uint32_t a, uint32_t b, float t)
{
    const float s = 1.0f - t;
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ak = static_cast<float>((a >> shift) & 0xFF);
        const float bk = static_cast<float>((b >> shift) & 0xFF);
        const float mixed = bk * t + ak * s;
        // lrintf rounds in the current mode (to nearest, halves to even);
        // a value out of range gives an unspecified number, not a fault.
        result |= (static_cast<uint32_t>(RoundToLong(mixed)) & 0xFF) << shift;
    }
    return result;
}
