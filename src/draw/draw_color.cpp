/*
 * Keeps the current draw colour and alpha, converts colours between packed, RGB and HSV forms, and
 * clears the render target. Draw_Color carries a copy of Draw_Alpha in its top byte, so the
 * setters update the two together and any new setter must do the same. The packed 24-bit value is
 * the common form: the HSV helpers reach it through TRGB, and merging two TRGB values packs them,
 * merges and unpacks again. Clearing flushes the batch first and leaves the draw state alone.
 */
#include "draw/draw_color.h"

#include <algorithm>
#include <cmath>

#include "render/colour.h"
#include "render/graphics.h"
#include "render/render_states.h"

namespace {

// 1/255, 360/255, 6/255, 60/255 and 255/360 as the single-precision
// factors the colour conversions use, so results match to the last bit.
constexpr float kByteToUnit = 0.003921569f;
constexpr float kHueByteToDegrees = 1.4117647f;
constexpr float kHueByteToSector = 0.023529414f;
// Applied to a channel difference still in bytes and then divided by a delta in 0..1, so one
// factor covers both the byte scaling and the 60 degrees per sector.
constexpr float kChannelToDegrees = 0.23529413f;
constexpr float kDegreesToHueByte = 0.7083333f;

// Truncation of x * 255 + 0.5, clamped to a byte.
uint8_t UnitToByte(float x)
{
    // Adding 0.5 before truncation rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    const float scaled = x * 255.0f + 0.5f;
    // Written as a negated comparison so that NaN also gives 0; converting NaN to an integer is
    // undefined.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

// Unlike UnitToByte this neither scales nor rounds, so the caller passes a value already in byte
// range with its 0.5 added.
uint8_t ClampByte(float x)
{
    if (!(x > 0.0f)) return 0;
    if (x >= 255.0f) return 255;
    return static_cast<uint8_t>(x);
}

}  // namespace

// --- Draw state ---------------------------------------------------------------

void QXZVL_draw_set_colour(uint32_t colour)
{
    // The mask drops whatever the caller has in the top byte, so only Draw_Alpha decides the
    // alpha.
    Draw_Color = (colour & 0xFFFFFF) | static_cast<uint32_t>(Draw_Alpha) << 24;
}

void QXZVL_draw_set_alpha(float alpha)
{
    // Draw_Alpha has to be stored first, because the next line copies it into the colour.
    Draw_Alpha = ConvertAlpha(alpha);
    Draw_Color = GR_D3DColor_Change_Alpha(Draw_Color, Draw_Alpha);
}

void GR_Draw_Set_Color3(int red, int green, int blue)
{
    // GR_Draw_Create_Color leaves bits 24-31 zero, so the alpha can simply be ORed in.
    Draw_Color = static_cast<uint32_t>(GR_Draw_Create_Color(red, green, blue)) |
                 static_cast<uint32_t>(Draw_Alpha) << 24;
}

void GR_Draw_Set_Color4(int red, int green, int blue, float alpha)
{
    // The alpha comes first because GR_Draw_Set_Color3 packs the current Draw_Alpha into the
    // colour.
    Draw_Alpha = ConvertAlpha(alpha);
    GR_Draw_Set_Color3(red, green, blue);
}

uint32_t GR_Draw_Get_Color() { return Draw_Color; }
uint32_t GR_Draw_Get_D3DColor() { return Draw_Color; }
int GR_Draw_Get_Color_Red() { return static_cast<int>(Draw_Color & 0xFF); }
int GR_Draw_Get_Color_Green() { return static_cast<int>((Draw_Color >> 8) & 0xFF); }
int GR_Draw_Get_Color_Blue() { return static_cast<int>((Draw_Color >> 16) & 0xFF); }

float GR_Draw_Get_Alpha() { return static_cast<float>(Draw_Alpha) * kByteToUnit; }

int GR_Draw_Create_Color(int red, int green, int blue)
{
    // Masking before the shift keeps each channel inside its own byte: 256 becomes 0 and -1
    // becomes 255.
    return static_cast<int>((static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
                            (static_cast<uint32_t>(blue) & 0xFF) << 16);
}

// For example, red 300 with green 0 gives 300, which reads back as red 44 and green 1.
int QXZVL_make_color_rgb(int red, int green, int blue)
{
    // Unsigned arithmetic wraps at 32 bits where signed would overflow.
    return static_cast<int>(static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u +
                            (static_cast<uint32_t>(blue) << 16));
}

void QXZVL_draw_set_blend_mode(int mode) { GR_D3D_Set_Blend(mode); }

// --- Clearing -----------------------------------------------------------------

void GR_Draw_Clear(uint32_t colour)
{
    // What was drawn before the clear reaches the target first. There are no
    // surfaces yet, so the target is always the window (within the applied
    // viewport).
    Graphics::Flush();
    // The colour is passed on with its top byte as given; a plain 24-bit colour therefore carries
    // alpha 0.
    Graphics::Clear(colour, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH | CLEAR_STENCIL);
}

void GR_Draw_Clear_Alpha(uint32_t colour, float alpha)
{
    // The alpha is ORed in, so bits already set in the top byte of the colour survive: a colour
    // with 0xFF there stays at 255 whatever the alpha.
    GR_Draw_Clear(colour | static_cast<uint32_t>(ConvertAlpha(alpha)) << 24);
}

// --- Colour helpers -----------------------------------------------------------

TRGB Color_RGB(int red, int green, int blue)
{
    // TRGB stores blue first, hence the reversed initialisers. The casts keep the low byte of each
    // channel.
    return TRGB{static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red)};
}

uint32_t Color_RGBToColor(TRGB rgb)
{
    return static_cast<uint32_t>(rgb.r) | static_cast<uint32_t>(rgb.g) << 8 | static_cast<uint32_t>(rgb.b) << 16;
}

TRGB Color_ColorToRGB(uint32_t colour)
{
    return TRGB{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
}

THSV Color_HSV(int hue, int saturation, int value)
{
    return THSV{static_cast<uint8_t>(hue), static_cast<uint8_t>(saturation), static_cast<uint8_t>(value)};
}

// Splits the hue circle into six sectors; in each, one channel is at v, one at p and one moves
// between them along q or t. Hue 43 with full saturation and value gives h = 1.0118, so sector 1,
// f = 0.0118 and q = 0.988, which ends as red 252, green 255, blue 0.
TRGB Color_HSVToRGB(THSV hsv)
{
    const float s = static_cast<float>(hsv.s) * kByteToUnit;
    const float v = static_cast<float>(hsv.v) * kByteToUnit;
    float r = v, g = v, b = v;
    // With no saturation the three channels keep the value v, a grey, and the hue has no effect.
    if (s != 0.0f) {
        // Hue 255 is a whole turn: the same as hue 0.
        const float degrees = static_cast<float>(hsv.h) * kHueByteToDegrees;
        // Without the wrap, hue 255 would give sector 6 and fall into the default case with f near
        // 0, turning red into magenta.
        const float h = degrees == 360.0f ? 0.0f : static_cast<float>(hsv.h) * kHueByteToSector;
        const int sector = static_cast<int>(h);
        const float f = h - static_cast<float>(sector);
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        // Sector 5, from magenta back to red.
        default: r = v, g = p, b = q; break;
        }
    }
    return TRGB{UnitToByte(b), UnitToByte(g), UnitToByte(r)};
}

uint32_t Color_HSVToColor(THSV hsv) { return Color_RGBToColor(Color_HSVToRGB(hsv)); }

THSV Color_RGBtoHSV(TRGB rgb)
{
    const float r = static_cast<float>(rgb.r) * kByteToUnit;
    const float g = static_cast<float>(rgb.g) * kByteToUnit;
    const float b = static_cast<float>(rgb.b) * kByteToUnit;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    // Black has a maximum of 0, so its saturation is set to 0 rather than dividing by zero.
    const float s = max != 0.0f ? delta / max : 0.0f;
    float hue = 0.0f;
    // A non-zero saturation means delta is above 0, so the divisions below are defined. Greys skip
    // this and keep hue 0.
    if (s != 0.0f) {
        // Exact comparison works because max is a copy of one of the three values. The largest
        // channel picks the base angle: 0 for red, 120 for green, 240 for blue.
        if (r == max)
            hue = static_cast<float>(rgb.g - rgb.b) * kChannelToDegrees / delta;
        else if (g == max)
            hue = static_cast<float>(rgb.b - rgb.r) * kChannelToDegrees / delta + 120.0f;
        else
            hue = static_cast<float>(rgb.r - rgb.g) * kChannelToDegrees / delta + 240.0f;
        // Happens when red is largest and blue exceeds green. Red 255, green 0, blue 128 gives
        // about -30.1, wrapped to 329.9 degrees and stored as hue byte 234.
        if (hue < 0.0f) hue += 360.0f;
    }
    return THSV{ClampByte(hue * kDegreesToHueByte + 0.5f), UnitToByte(s), UnitToByte(max)};
}

THSV Color_ColorToHSV(uint32_t colour) { return Color_RGBtoHSV(Color_ColorToRGB(colour)); }

uint32_t Color_Merge(uint32_t a, uint32_t b, float factor) { return GR_Color_Merge(a, b, factor); }

TRGB Color_MergeRGB(TRGB a, TRGB b, float factor)
{
    // The merge works on packed colours, so both inputs are packed and the result is taken apart
    // again.
    return Color_ColorToRGB(Color_Merge(Color_RGBToColor(a), Color_RGBToColor(b), factor));
}
