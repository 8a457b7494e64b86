#pragma once
// Immediate 3D drawing: a primitive builder (open a primitive, give its
// vertices one by one, close it) and six ready-made solids (block,
// cylinder, cone, ellipsoid, wall, floor). Both write 36-byte vertices
// (position, normal, colour, texture coordinate) into one fixed staging
// array and hand each finished primitive to the vertex batch, or, while a
// 3D model is being recorded (g_pRecorder), to the model's recording; the
// models replay their commands through these same functions, so each
// shape's geometry is defined here once.
//
// Vertex colours are 0xAABBGGRR. A vertex given without a colour takes the
// draw colour with bit 0 cleared; a vertex given a colour takes it with
// bit 0 set. Recorded models rely on that mark to recolour only the
// vertices that followed the draw colour.
//
// A texture argument is a texture id in use, -1 for none, or a
// texture-page entry handle (kPageEntryHandleBase + its index), whose
// texture coordinates are mapped into the entry's rectangle on its page.
// Anything else draws untextured. Main thread only.
#include <cstdint>

#include "render/texture.h"
#include "render/vertex_batch.h"

class GraphicsRecorder;

// The recording primitives go to instead of the batch; null while no model
// is being recorded.
extern GraphicsRecorder* g_pRecorder;

// --- The primitive state ------------------------------------------------------

constexpr int kPrim3DStaging = 1001;
// Vertex limit of each primitive type 0..7: a triangle list stops at 999
// and a line list at 1000, so a full list ends on a whole primitive.
constexpr int kPrim3DLimits[8] = {0, 1000, 1000, 1000, 999, 1000, 1000, 0};

struct Prim3DState {
    Vertex36 v[kPrim3DStaging];
    int count = 0;          // vertices collected
    int kind = 0;           // ePrimType of the open primitive
    int texture = -1;       // texture id, -1 none
    // A copy of the page entry it was opened with (entry points at it, or
    // is null): vertices given after the entry's resource is freed still
    // read valid memory.
    QXTPageEntry pageEntry{};
    const QXTPageEntry* entry = nullptr;
    float pageWidth = 1.0f;   // the size of the texture behind the entry
    float pageHeight = 1.0f;
    int limit = 1000;       // vertex limit of the open primitive
};
extern Prim3DState g_Prim3D;

// --- The builder ----------------------------------------------------------------

// Opens a primitive of a type 1..6 (another type collects vertices and
// draws nothing) on a texture argument.
void GR_3D_Primitive_Begin(int type, int texture);
// Hands the collected vertices on; the collection stays as it is.
void GR_3D_Primitive_End();
// Hands a full primitive on and restarts it with the vertices a strip or
// fan needs to continue without a seam.
void HandleOverflow();

// Colours are 0xBBGGRR, alphas 0..1.
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_Vertex_Color(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v);
void GR_3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_Vertex_N(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_Vertex_N_Color(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha);
void GR_3D_Vertex_N_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_Vertex_N_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                  uint32_t colour, float alpha);

// --- The solids -------------------------------------------------------------------
// Each flushes the batch before and after itself with texture repeat on,
// then puts the repeat setting back. All vertices take the draw colour.
// The open primitive's vertices are lost: a solid uses the same state.
// Steps are clamped to 3..128.

void GR_3D_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                      float vrepeat);
void GR_3D_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                         float vrepeat, bool closed, int steps);
void GR_3D_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                     float vrepeat, bool closed, int steps);
void GR_3D_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                          float vrepeat, int steps);
// A vertical quad from (x1, y1) to (x2, y2), z1 to z2; nothing when the
// two points are the same.
void GR_3D_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                     float vrepeat);
// A quad spanning y, sloping along x from z1 to z2; nothing when x and z
// do not change.
void GR_3D_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hrepeat,
                      float vrepeat);
