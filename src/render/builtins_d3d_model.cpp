/*
 * Turns script calls on stored 3D models into calls on the model layer. Each built-in reads its
 * arguments by fixed position through the small helpers below and passes them straight on; nothing
 * is kept here between calls. A script creates a model, gets its id back, and hands that id in as
 * the first argument from then on, whether to add vertices and solids, to load or save, or to
 * draw. The argument count is not looked at here, so each body relies on args holding as many
 * values as it reads.
 */
#include "render/builtins_d3d_model.h"

#include <cstdint>

#include "code/builtin_accessor.h"
#include "data/load_save.h"
#include "render/model3d.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// The model id sits at index 0 in every built-in here but create, so the other arguments start at
// index 1.
int Id(const RValue* args) { return QXGetInt32(args, 0); }
float F(const RValue* args, int i) { return QXGetFloat(args, i); }
// A colour is read as a signed int and recast with its bits kept: -1 becomes 0xFFFFFFFF.
uint32_t C(const RValue* args, int i) { return static_cast<uint32_t>(QXGetInt32(args, i)); }

}  // namespace

// Needs no arguments; the new id goes back to the script, which passes it to the other calls.
void F_D3DModelCreate(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, GR_3DM_Create());
}

void F_D3DModelDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Destroy(Id(args));
}

void F_D3DModelClear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Clear(Id(args));
}

// Answers 1 when the file is found and 0 when it is not. In the second case the model is left as
// it was, because the load call is not reached.
void F_D3DModelLoad(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A null name is tested first in the condition below, so neither lookup is called with it.
    const char* name = QXGetString(args, 1);
    // The save area first, then the bundle; whether the file then loads is
    // not reported (a refused file says so on the debug console).
    if (name == nullptr || (!LoadSave::SaveFileExists(name) && !LoadSave::BundleFileExists(name))) {
        // A null name is printed as an empty string, since %s needs a real string.
        dbg_csol->Output("d3d_model_load - unable to find file %s\n", name != nullptr ? name : "");
        Builtin_SetReal(&result, 0.0);
        return;
    }
    Builtin_SetReal(&result, 1.0);
    GR_3DM_LoadFromFile(Id(args), name);
}

void F_D3DModelSave(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = QXGetString(args, 1);
    // Without a name nothing is written, and the script is not told.
    if (name != nullptr) GR_3DM_SaveToFile(Id(args), name);
}

// Argument 1 is a buffer number rather than a name, so there is no search for a file and no result
// to set.
void F_D3DModelLoadBuffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    dbg_csol->Output("%s", "Calling d3d_model_load_buffer");
    GR_3DM_LoadFromBuffer(Id(args), QXGetInt32(args, 1));
}

void F_D3DModelSaveBuffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_SaveToBuffer(Id(args), QXGetInt32(args, 1));
}

// The texture is chosen at draw time, after the three position floats. It may be an id or a
// handle, hence the pointer-or-int read.
void F_D3DModelDraw(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Draw(Id(args), F(args, 1), F(args, 2), F(args, 3), QXGetPtrOrInt(args, 4));
}

// The vertex calls carry no primitive kind, so it is settled here, before them.
void F_D3DModelPrimitiveBegin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Primitive_Begin(Id(args), QXGetInt32(args, 1));
}

void F_D3DModelPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Primitive_End(Id(args));
}

void F_D3DModelVertex(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex(Id(args), F(args, 1), F(args, 2), F(args, 3));
}

void F_D3DModelVertexColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex_Color(Id(args), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5));
}

void F_D3DModelVertexTexture(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex_Texture(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

// Texture coordinates push the colour back two places, from argument 4 to 6, with its float at 7.
void F_D3DModelVertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex_Texture_Color(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                                F(args, 7));
}

void F_D3DModelVertexNormal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex_N(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6));
}

void F_D3DModelVertexNormalColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex_N_Color(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                          C(args, 7), F(args, 8));
}

void F_D3DModelVertexNormalTexture(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex_N_Texture(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                            F(args, 7), F(args, 8));
}

// The longest form shows the fixed order: position 1 to 3, normal 4 to 6, texture coordinates 7
// and 8, colour 9 and its float 10. Shorter forms drop a part and close the gap, so without
// texture coordinates the colour sits at 7.
void F_D3DModelVertexNormalTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Vertex_N_Texture_Color(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                                  F(args, 7), F(args, 8), C(args, 9), F(args, 10));
}

// Eight floats follow the id and no texture, as that comes with the draw call.
void F_D3DModelBlock(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Block(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                 F(args, 8));
}

// After the eight floats come a yes/no flag at 9 and a whole number at 10.
void F_D3DModelCylinder(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Cylinder(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                    F(args, 8), QXGetBool(args, 9), QXGetInt32(args, 10));
}

void F_D3DModelCone(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Cone(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                F(args, 8), QXGetBool(args, 9), QXGetInt32(args, 10));
}

// There is no flag here, so the whole number moves up to 9.
void F_D3DModelEllipsoid(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Ellipsoid(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                     F(args, 8), QXGetInt32(args, 9));
}

void F_D3DModelWall(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Wall(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                F(args, 8));
}

void F_D3DModelFloor(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_3DM_Floor(Id(args), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                 F(args, 8));
}
