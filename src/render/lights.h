#pragma once
// The lights of 3D drawing: up to eight lights, directional or point, an
// ambient colour and the lighting switch.
//
// They are kept in two forms. The script table holds each light as it was
// defined (what draw_light_get reads back and user shaders receive); the
// renderer table holds it the way the built-in lit programs take it
// (positions with a type marker, ranges, the set of lights on and how many
// of each kind are on). Lighting is done only in shaders, so the fixed-
// function hooks are empty. Main thread only.
#include <cstdint>

constexpr int kMaxLights = 8;

// Script table.
extern int g_Light_Type[kMaxLights];              // 0 directional, 1 point
extern float g_Light_Direction[kMaxLights][4];    // directional: (-nx, -ny, -nz, 1)
extern float g_Light_Point[kMaxLights][4];        // point: (x, y, z, range) as given
extern float g_Light_Colours[kMaxLights][4];      // (red, green, blue, 1)
extern float g_Light_Enable[kMaxLights];          // 1 on, 0 off
extern uint32_t g_AmbientColour;                  // as given, alpha byte included
extern bool g_LightingEnabled;

// Renderer table.
extern float g_LightAmbient[4];
extern float g_LightColour[kMaxLights][4];
extern float g_LightPos[kMaxLights][4];   // directional: (nx, ny, nz, 0); point: (x, y, z, 1)
extern float g_LightRange[kMaxLights];    // directional: 1000000; point: range, or 0.001 when not above 0
extern int g_LightTypes[kMaxLights];
extern uint32_t g_LightFlags;             // bit i while light i is on
extern int g_MaxUsedLights;               // lights on of the more used kind (0..8)

// Renderer table operations; the index is taken modulo 8. Colours are
// 0xBBGGRR (red lowest).
void GR_3D_Set_Ambient(uint32_t colour);
void GR_3D_Light_Define_Direction(int index, float nx, float ny, float nz, uint32_t colour);
void GR_3D_Light_Define_Point(int index, float x, float y, float z, float range, uint32_t colour);
void GR_3D_Light_Enable(int index, bool on);

// The script-level operations (both tables). False, with nothing changed,
// for an index outside 0..7.
bool Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
bool Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
bool Light_Enable(int index, bool on);
void Light_DefineAmbient(uint32_t colour);

// Empty here: lighting is done in the shaders.
void GR_3D_Light_Set_Ambient();
void GR_3D_Light_Update(int index);
void GR_3D_Light_Process();
void GR_D3D_Lights_Resume();
