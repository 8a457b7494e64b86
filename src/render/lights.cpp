/*
 * Records each light twice, once in a script table and once in a renderer table. The Light_
 * functions reject a bad index, fill the script table and then pass the values on to the GR_3D_
 * functions, which write the renderer table. GR_3D_Light_Enable also recounts the lights that are
 * on, using the kinds stored by the define calls.
 */
#include "render/lights.h"

#include <cmath>

#include "render/matrix.h"

int g_Light_Type[kMaxLights] = {};
float g_Light_Direction[kMaxLights][4] = {};
float g_Light_Point[kMaxLights][4] = {};
float g_Light_Colours[kMaxLights][4] = {};
float g_Light_Enable[kMaxLights] = {};
uint32_t g_AmbientColour = 0xFFFFFFFFu;
bool g_LightingEnabled = false;

float g_LightAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
float g_LightColour[kMaxLights][4] = {{1.0f, 0.0f, 0.0f, 0.0f}};
float g_LightPos[kMaxLights][4] = {};
float g_LightRange[kMaxLights] = {};
int g_LightTypes[kMaxLights] = {};
uint32_t g_LightFlags = 0;
int g_MaxUsedLights = 0;

namespace {

constexpr float kByteToUnit = 0.003921569f;

// Red is the lowest byte and the top byte is ignored, with the fourth component fixed at 1. For
// example 0x0000FF80 gives about (0.502, 1, 0, 1).
void ColourToFloats(uint32_t colour, float out[4])
{
    out[0] = static_cast<float>(colour & 0xFF) * kByteToUnit;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
    out[3] = 1.0f;
}

bool IndexInRange(int index)
{
    // A negative index turns into a huge unsigned value, so one comparison rejects both ends.
    return static_cast<unsigned>(index) < static_cast<unsigned>(kMaxLights);
}

void Set4(float out[4], float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

}  // namespace

void GR_3D_Set_Ambient(uint32_t colour)
{
    ColourToFloats(colour, g_LightAmbient);
}

void GR_3D_Light_Define_Direction(int index, float nx, float ny, float nz, uint32_t colour)
{
    // The mask wraps instead of rejecting: 9 becomes 1 and -1 becomes 7. It matches the table size
    // only while kMaxLights is 8.
    const int i = index & 7;
    ColourToFloats(colour, g_LightColour[i]);
    // The fourth component tells the kinds apart: 0 marks a direction, 1 a position.
    Set4(g_LightPos[i], nx, ny, nz, 0.0f);
    g_LightRange[i] = 1000000.0f;
    g_LightTypes[i] = 0;
}

void GR_3D_Light_Define_Point(int index, float x, float y, float z, float range, uint32_t colour)
{
    const int i = index & 7;
    ColourToFloats(colour, g_LightColour[i]);
    Set4(g_LightPos[i], x, y, z, 1.0f);
    // The comparison is also false for a NaN, so that becomes 0.001 too and the stored range is
    // always above 0.
    g_LightRange[i] = range > 0.0f ? range : 0.001f;
    g_LightTypes[i] = 1;
}

void GR_3D_Light_Enable(int index, bool on)
{
    const uint32_t bit = 1u << (index & 7);
    g_LightFlags = on ? (g_LightFlags | bit) : (g_LightFlags & ~bit);
    // Both kinds are counted afresh over all lights, so enabling a light twice does not inflate
    // the result.
    int directional = 0;
    int point = 0;
    for (int i = 0; i < kMaxLights; ++i) {
        if ((g_LightFlags & (1u << i)) == 0) continue;
        if (g_LightTypes[i] == 0) ++directional;
        if (g_LightTypes[i] == 1) ++point;
    }
    // The larger count, not the sum: three directional lights and one point light give 3.
    g_MaxUsedLights = directional > point ? directional : point;
}

bool Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour)
{
    if (!IndexInRange(index)) return false;
    const float r = ReciprocalSqrt(dx * dx + dy * dy + dz * dz);
    const float nx = dx * r;
    const float ny = dy * r;
    const float nz = dz * r;
    // The script table takes the reversed unit direction, while the renderer table below gets it
    // unreversed. Keep the two signs apart when changing either.
    Set4(g_Light_Direction[index], -nx, -ny, -nz, 1.0f);
    // The fields of the other kind are zeroed, so a slot that changes kind keeps nothing of its
    // old definition.
    Set4(g_Light_Point[index], 0.0f, 0.0f, 0.0f, 0.0f);
    ColourToFloats(colour, g_Light_Colours[index]);
    g_Light_Type[index] = 0;
    GR_3D_Light_Define_Direction(index, nx, ny, nz, colour | 0xFF000000u);
    return true;
}

bool Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour)
{
    if (!IndexInRange(index)) return false;
    Set4(g_Light_Direction[index], 0.0f, 0.0f, 0.0f, 0.0f);
    // The range is kept as given here; only the renderer's copy is raised to 0.001.
    Set4(g_Light_Point[index], x, y, z, range);
    ColourToFloats(colour, g_Light_Colours[index]);
    g_Light_Type[index] = 1;
    GR_3D_Light_Define_Point(index, x, y, z, range, colour | 0xFF000000u);
    return true;
}

bool Light_Enable(int index, bool on)
{
    if (!IndexInRange(index)) return false;
    g_Light_Enable[index] = on ? 1.0f : 0.0f;
    GR_3D_Light_Enable(index, on);
    return true;
}

void Light_DefineAmbient(uint32_t colour)
{
    g_AmbientColour = colour;
    GR_3D_Set_Ambient(colour);
}

void GR_3D_Light_Set_Ambient() {}
void GR_3D_Light_Update(int) {}
void GR_3D_Light_Process() {}
void GR_D3D_Lights_Resume() {}
