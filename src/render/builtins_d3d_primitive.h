/*
 * Declares the script functions that draw 3D geometry at once instead of storing it in a model.
 * They share the signature of the model built-ins, but args[0] is already the first real argument,
 * as there is no id.
 */
#pragma once
// The immediate 3D built-ins of older games: d3d_primitive_begin ...
// d3d_vertex_normal_texture_colour and the six d3d_draw_* solids, thin
// readers of their arguments over primitive3d.h. The 3D area
// (builtins_3d.cpp) registers them in its fixed order. None sets a result.
class CInstance;
// The full type is needed just where arguments are read, in the definitions.
struct RValue;

// args[0] is the primitive kind. Begin comes before the vertex calls, and the end call after them.
void F_D3DPrimitiveBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes the texture as args[1], for the whole primitive.
void F_D3DPrimitiveBeginTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DPrimitiveEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The vertex calls keep one order: position, normal, texture coordinates, colour with its float.
void F_D3DVertex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DVertexColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DVertexTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DVertexTextureColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DVertexNormal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DVertexNormalColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DVertexNormalTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DVertexNormalTextureColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The solids need no begin or end around them; args[6] is the texture.
void F_D3DDrawBlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DDrawCylinder(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DDrawCone(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DDrawEllipsoid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DDrawWall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DDrawFloor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
