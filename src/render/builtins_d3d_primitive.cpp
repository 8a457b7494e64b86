/*
 * Draws 3D shapes straight from script calls, with no model id in front: each built-in converts
 * its arguments by fixed position and calls the matching primitive function. For free geometry a
 * script opens a primitive, sends its vertices one call at a time and then closes it. The vertex
 * calls carry neither kind nor texture, so both are settled by the opening call. The solids stand
 * alone and take their texture in the same call.
 */
#include "render/builtins_d3d_primitive.h"

#include <cstdint>

#include "render/primitive3d.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// Indices start at 0 here, since no id comes first.
float F(const RValue* args, int i) { return QXGetFloat(args, i); }
// The int is recast bit for bit, so a script's -1 becomes 0xFFFFFFFF.
uint32_t C(const RValue* args, int i) { return static_cast<uint32_t>(QXGetInt32(args, i)); }
// A texture argument: a texture id, or a page-entry handle.
int T(const RValue* args, int i) { return QXGetPtrOrInt(args, i); }

}  // namespace

void F_D3DPrimitiveBegin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The -1 takes the texture's place and says there is none.
    GR_3D_Primitive_Begin(QXGetInt32(args, 0), -1);
}

// Opens through the same function as the plain form, with argument 1 in place of the -1.
void F_D3DPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Primitive_Begin(QXGetInt32(args, 0), T(args, 1));
}

void F_D3DPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GR_3D_Primitive_End();
}

void F_D3DVertex(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex(F(args, 0), F(args, 1), F(args, 2));
}

// The colour comes right after the position, at 3, and a float that goes with it at 4.
void F_D3DVertexColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex_Color(F(args, 0), F(args, 1), F(args, 2), C(args, 3), F(args, 4));
}

void F_D3DVertexTexture(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_D3DVertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex_Texture_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), F(args, 6));
}

void F_D3DVertexNormal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex_N(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

void F_D3DVertexNormalColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex_N_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                         F(args, 7));
}

void F_D3DVertexNormalTexture(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex_N_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                           F(args, 7));
}

// The full order is position 0 to 2, normal 3 to 5, texture coordinates 6 and 7, colour 8 and its
// float 9; shorter forms close the gaps.
void F_D3DVertexNormalTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Vertex_N_Texture_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                 F(args, 6), F(args, 7), C(args, 8), F(args, 9));
}

// The texture sits at 6, between six floats and two more. Arguments 7 and 8 therefore match the
// model version, where the id at 0 moves the first six floats up by one.
void F_D3DDrawBlock(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Draw_Block(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), T(args, 6),
                     F(args, 7), F(args, 8));
}

void F_D3DDrawCylinder(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Draw_Cylinder(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), T(args, 6),
                        F(args, 7), F(args, 8), QXGetBool(args, 9), QXGetInt32(args, 10));
}

void F_D3DDrawCone(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Draw_Cone(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), T(args, 6),
                    F(args, 7), F(args, 8), QXGetBool(args, 9), QXGetInt32(args, 10));
}

// Without the flag that cylinder and cone read at 9, the whole number takes that place.
void F_D3DDrawEllipsoid(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Draw_Ellipsoid(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), T(args, 6),
                         F(args, 7), F(args, 8), QXGetInt32(args, 9));
}

// Wall and floor read the same nine arguments as the block.
void F_D3DDrawWall(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Draw_Wall(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), T(args, 6),
                    F(args, 7), F(args, 8));
}

void F_D3DDrawFloor(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3D_Draw_Floor(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), T(args, 6),
                     F(args, 7), F(args, 8));
}
