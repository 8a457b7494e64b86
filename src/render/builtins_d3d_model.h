/*
 * Lets other code take the addresses of the model built-ins without pulling in the model layer or
 * the value headers. All of them share one signature, that of a script function, even where a body
 * ignores most of the parameters.
 */
#pragma once
// The 3D model built-ins of older games (d3d_model_*), thin readers of
// their arguments over model3d.h. The 3D area (builtins_3d.cpp) registers
// them in its fixed order. Only d3d_model_create and d3d_model_load set a
// result.
class CInstance;
// Named here just by reference and pointer, so a forward declaration is enough.
struct RValue;

// Sets result to the new model's id, which goes into args[0] of the other calls.
void F_D3DModelCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// args[1] is the file name. A result of 1 means the file was found, 0 that it was not.
void F_D3DModelLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// args[1] is the primitive kind; the vertex calls belong between this and the end call.
void F_D3DModelPrimitiveBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelPrimitiveEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The vertex calls share one order after the id: position, normal, texture coordinates, then
// colour with its float. A name that lacks a part lacks its arguments too.
void F_D3DModelVertex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexTextureColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormalColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormalTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelVertexNormalTextureColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The solids take eight floats after the id. Cylinder and cone add a flag and a whole number, the
// ellipsoid just the whole number.
void F_D3DModelBlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelCylinder(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelCone(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelEllipsoid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelWall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_D3DModelFloor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
