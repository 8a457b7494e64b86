/*
 * Gives scripts their 3D, matrix, light and GPU-state functions by translating script values into
 * calls on the renderer. Init3DFunctions enters the bodies in the function table under their
 * script names, choosing the sets by g_isOrvex; from then on a body runs when a script calls its
 * name, reads args and writes result. Matrices cross the border as arrays of 16 numbers, through
 * ReadMatrix and ReturnMatrix. GPU states live in g_States as 32-bit words, with fractional ones
 * stored as float bits, so setters, getters and the snapshot maps must agree on which states are
 * fractional. The matrix stack and light tables are shared globals too.
 */
#include "render/builtins_3d.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_values.h"
#include "render/builtins_d3d_model.h"
#include "render/builtins_d3d_primitive.h"
#include "render/colour.h"
#include "render/graphics.h"
#include "render/lights.h"
#include "render/mode_3d.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/array.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/degrees.h"
#include "value/game_format.h"
#include "value/rvalue.h"

namespace {

// Every body has the built-in signature; not all of them read every part.
#define BODY(name)                                                                          \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

// --- Values in and out ----------------------------------------------------------

// The first row of an array value, or null (with *length 0) for anything
// else.
const RValue* ArrayCells(const RValue& value, int* length)
{
    *length = 0;
    // The pointer returned leads into the array itself and is not a copy, so it may be used only
    // while the array value stays alive and unchanged. An array without rows or cells counts as no
    // array.
    if (KIND_RValue(&value) != VALUE_ARRAY || value.pRefArray == nullptr) return nullptr;
    const RefDynamicArrayOfRValue* array = value.pRefArray;
    if (array->rowCount <= 0 || array->rows == nullptr || array->rows[0].cells == nullptr) return nullptr;
    *length = array->rows[0].length;
    return array->rows[0].cells;
}

// Script numbers are doubles and matrices hold floats, so a cell loses precision here: 0.1 comes
// back from a matrix as roughly 0.100000001.
float CellFloat(const RValue& cell)
{
    return static_cast<float>(Builtin_Number(&cell));
}

// A matrix value: an array of exactly 16 numbers.
bool ReadMatrix(const RValue& value, qxMatrix& out)
{
    // The length is tested before the first write, so a refused value leaves out as it was.
    // Callers declare their qxMatrix without filling it and therefore must return on false. Cell i
    // goes to m[i], with no transposing.
    int length = 0;
    const RValue* cells = ArrayCells(value, &length);
    if (cells == nullptr || length != 16) return false;
    for (int i = 0; i < 16; ++i) out.m[i] = CellFloat(cells[i]);
    return true;
}

// Writes the elements in the order ReadMatrix takes them, so a matrix that a script gets here can
// be handed back unchanged. The old value of result is released before the array takes its place.
void ReturnMatrix(RValue& result, const qxMatrix& m)
{
    FREE_RValue(&result);
    const float* v = m.m;
    CreateArray(&result, 16, double(v[0]), double(v[1]), double(v[2]), double(v[3]), double(v[4]), double(v[5]),
                double(v[6]), double(v[7]), double(v[8]), double(v[9]), double(v[10]), double(v[11]),
                double(v[12]), double(v[13]), double(v[14]), double(v[15]));
}

// The form in which transformed points go back to scripts: an array of three numbers, x first.
void ReturnVector(RValue& result, float x, float y, float z)
{
    FREE_RValue(&result);
    CreateArray(&result, 3, double(x), double(y), double(z));
}

// The render and sampler states are 32-bit words, so a fractional value is stored by its bit
// pattern: 1.0f becomes 0x3F800000. Copying the bytes keeps the bits as they are, where a cast
// would round to a whole number.
uint32_t FloatBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The inverse of FloatBits; a state written through one must be read through the other, or the
// script sees the bit pattern as a huge whole number.
float BitsFloat(uint32_t bits)
{
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// --- 3D mode, projections and the world transform --------------------------------

BODY(F_D3DStart)
{
    GR_3D_Set_Mode(true);
    Builtin_SetReal(&result, 1.0);
}

BODY(F_D3DEnd)
{
    GR_3D_Set_Mode(false);
    Builtin_SetReal(&result, 1.0);
}

// These one-line setters leave result as the caller prepared it, unlike d3d_start and d3d_end,
// which report 1.
BODY(F_D3DSetPerspective) { GR_D3D_Set_Perspective(QXGetBool(args, 0)); }
BODY(F_D3DSetHidden) { SetZBuffer(QXGetBool(args, 0)); }
BODY(F_D3DSetDepth) { GR_3D_Set_Depth(QXGetFloat(args, 0)); }
BODY(F_D3DSetShading) { GR_D3D_Set_Shading(QXGetBool(args, 0)); }
BODY(F_D3DSetCulling) { GR_D3D_Set_Culling(QXGetBool(args, 0)); }
BODY(F_D3DSetZWriteEnable) { GR_D3D_Set_Z_Write_Enable(QXGetBool(args, 0)); }

// The arguments come in the order enable, colour, start, end.
BODY(F_D3DSetFog)
{
    // The distances are whole 32-bit numbers: a far end such as 70000 stays
    // 70000 rather than wrapping through 16 bits.
    GR_D3D_Set_Fog(QXGetBool(args, 0), static_cast<uint32_t>(Builtin_Rounded(&args[1])), QXGetInt32(args, 2),
                   QXGetInt32(args, 3));
}

BODY(F_D3DSetProjection)
{
    GR_3D_Projection_LookAt(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                            QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7),
                            QXGetFloat(args, 8));
}

// Reads thirteen arguments without looking at argc, so it depends on the count given when it is
// registered. The same holds for the other bodies that do not check argc: count and body have to
// change together.
BODY(F_D3DSetProjectionExt)
{
    GR_3D_Projection_LookAt_Ext(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7),
                                QXGetFloat(args, 8), QXGetFloat(args, 9), QXGetFloat(args, 10), QXGetFloat(args, 11),
                                QXGetFloat(args, 12));
}

BODY(F_D3DSetProjectionOrtho)
{
    GR_3D_Projection_Ortho(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                           QXGetFloat(args, 4));
}

BODY(F_D3DSetProjectionPerspective)
{
    GR_3D_Projection_Perspective(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                                 QXGetFloat(args, 4));
}

// Returned by value so that it can be passed on in one expression, both to the world transform and
// to ReturnMatrix.
qxMatrix Identity()
{
    qxMatrix m;
    qxMatrix::SetIdentity(m);
    return m;
}

// The set and add groups build their matrices with the same Transform_ builders from the same
// arguments. They differ in the last step: GR_3D_Transform_Set or GR_3D_Transform_Add receives the
// matrix.
BODY(F_D3DTransformSetIdentity) { GR_3D_Transform_Set(Identity()); }
BODY(F_D3DTransformSetTranslation)
{
    GR_3D_Transform_Set(Transform_Translation(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2)));
}
BODY(F_D3DTransformSetScaling)
{
    GR_3D_Transform_Set(Transform_Scaling(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2)));
}
BODY(F_D3DTransformSetRotationX) { GR_3D_Transform_Set(Transform_RotationX(QXGetFloat(args, 0))); }
BODY(F_D3DTransformSetRotationY) { GR_3D_Transform_Set(Transform_RotationY(QXGetFloat(args, 0))); }
BODY(F_D3DTransformSetRotationZ) { GR_3D_Transform_Set(Transform_RotationZ(QXGetFloat(args, 0))); }
BODY(F_D3DTransformSetRotationAxis)
{
    GR_3D_Transform_Set(
        Transform_RotationAxis(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3)));
}
BODY(F_D3DTransformAddTranslation)
{
    GR_3D_Transform_Add(Transform_Translation(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2)));
}
BODY(F_D3DTransformAddScaling)
{
    GR_3D_Transform_Add(Transform_Scaling(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2)));
}
BODY(F_D3DTransformAddRotationX) { GR_3D_Transform_Add(Transform_RotationX(QXGetFloat(args, 0))); }
BODY(F_D3DTransformAddRotationY) { GR_3D_Transform_Add(Transform_RotationY(QXGetFloat(args, 0))); }
BODY(F_D3DTransformAddRotationZ) { GR_3D_Transform_Add(Transform_RotationZ(QXGetFloat(args, 0))); }
BODY(F_D3DTransformAddRotationAxis)
{
    GR_3D_Transform_Add(
        Transform_RotationAxis(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3)));
}

// Clear gives no answer; the other stack operations hand the renderer's boolean back to the
// script, so a script can tell whether a push or pop took place.
BODY(F_D3DTransformStackClear) { GR_3D_Transform_Stack_Clear(); }
BODY(F_D3DTransformStackEmpty) { Builtin_SetBool(&result, GR_3D_Transform_Stack_Empty()); }
BODY(F_D3DTransformStackPush) { Builtin_SetBool(&result, GR_3D_Transform_Stack_Push()); }
BODY(F_D3DTransformStackPop) { Builtin_SetBool(&result, GR_3D_Transform_Stack_Pop()); }
BODY(F_D3DTransformStackTop) { Builtin_SetBool(&result, GR_3D_Transform_Stack_Top()); }
BODY(F_D3DTransformStackDiscard) { Builtin_SetBool(&result, GR_3D_Transform_Stack_Discard()); }

BODY(F_D3DTransformVertex)
{
    float x = QXGetFloat(args, 0);
    float y = QXGetFloat(args, 1);
    float z = QXGetFloat(args, 2);
    // The point is changed in place, which is why the arguments are first copied into locals and
    // the same locals are returned.
    GR_3D_TransformVertex(x, y, z);
    ReturnVector(result, x, y, z);
}

// --- Matrices ---------------------------------------------------------------------

bool MatrixType(const RValue* args, int* type)
{
    *type = QXGetInt32(args, 0);
    // Works as a range test because view, projection and world are numbered in a row. The combined
    // matrices are numbered after world, so scripts can neither read nor set them. The error is
    // reported here, and callers just return.
    if (*type < MATRIX_VIEW || *type > MATRIX_WORLD) {
        Error_Show_Action("Illegal matrix type", true);
        return false;
    }
    return true;
}

// With an illegal type the result stays as the caller prepared it.
BODY(F_MatrixGet)
{
    int type = 0;
    if (!MatrixType(args, &type)) return;
    qxMatrix m;
    Graphics::GetMatrix(type, m);
    ReturnMatrix(result, m);
}

BODY(F_MatrixSet)
{
    int type = 0;
    if (!MatrixType(args, &type)) return;
    qxMatrix m;
    // The array is checked before the device is touched, so an illegal matrix leaves the current
    // one in force.
    if (!ReadMatrix(args[1], m)) {
        Error_Show_Action("Illegal matrix", true);
        return;
    }
    Graphics::SetMatrix(type, m);
    // The flag marks room extents that depend on the world transform as out of date. Setting view
    // or projection does not raise it.
    if (type == MATRIX_WORLD) g_transRoomExtentsDirty = true;
}

BODY(F_MatrixBuildIdentity) { ReturnMatrix(result, Identity()); }

BODY(F_MatrixBuild)
{
    // The count is checked before nine arguments are read, since a shorter list has no elements at
    // the higher positions.
    if (argc != 9) {
        Error_Show_Action("Illegal argument count or type", true);
        return;
    }
    ReturnMatrix(result, Matrix_Build(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                      QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                                      QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8)));
}

// The nine numbers are grouped in threes, one group for each vector that LookAtLH takes, in
// argument order. The matrix is returned and not applied; a script passes it to matrix_set for
// that.
BODY(F_MatrixBuildLookat)
{
    qxMatrix m;
    qxMatrix::LookAtLH(m, {QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2)},
                       {QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5)},
                       {QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8)});
    ReturnMatrix(result, m);
}

BODY(F_MatrixBuildProjectionOrtho)
{
    qxMatrix m;
    qxMatrix::OrthoLH(m, QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3));
    ReturnMatrix(result, m);
}

// Zero or not a number.
bool Degenerate(float v)
{
    // Both tests are needed. The first catches 0 and -0, but NaN compares unequal to zero and
    // passes it; NaN is also unequal to itself, which the second test catches.
    return !(v != 0.0f) || v != v;
}

BODY(F_MatrixBuildProjectionPerspective)
{
    const float w = QXGetFloat(args, 0);
    const float h = QXGetFloat(args, 1);
    // A perspective matrix divides by width and height, so a zero or NaN would fill it with
    // infinities or NaN. The call is refused instead, and result keeps its earlier value.
    if (Degenerate(w) || Degenerate(h)) {
        Error_Show_Action("matrix_build_projection_perspective() - can't have width or height of zero", true);
        return;
    }
    qxMatrix m;
    qxMatrix::PerspectiveLH(m, w, h, QXGetFloat(args, 2), QXGetFloat(args, 3));
    ReturnMatrix(result, m);
}

BODY(F_MatrixBuildProjectionPerspectiveFov)
{
    const float fov = QXGetFloat(args, 0);
    const float aspect = QXGetFloat(args, 1);
    // The field of view and the aspect both end up in divisions, so the same test as for width and
    // height applies.
    if (Degenerate(fov) || Degenerate(aspect)) {
        Error_Show_Action("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
        return;
    }
    qxMatrix m;
    // Scripts give the angle in degrees, and the builder wants radians: 60 becomes about 1.047.
    qxMatrix::PerspectiveFovLH(m, fov * kDegToRad, aspect, QXGetFloat(args, 2), QXGetFloat(args, 3));
    ReturnMatrix(result, m);
}

BODY(F_MatrixMultiply)
{
    if (argc != 2) {
        QXError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    // The kinds are tested apart from the length so that a non-array and an array of the wrong
    // size get different messages.
    if (KIND_RValue(&args[0]) != VALUE_ARRAY || KIND_RValue(&args[1]) != VALUE_ARRAY) {
        QXError("Illegal argument type expected array");
        return;
    }
    qxMatrix a;
    qxMatrix b;
    if (!ReadMatrix(args[0], a) || !ReadMatrix(args[1], b)) {
        QXError("Illegal matrix expected array with 16 elements");
        return;
    }
    // The first operand is also the output, so Multiply has to work when those two are the same
    // object. F_FrustumBuild depends on this as well.
    qxMatrix::Multiply(a, a, b);
    ReturnMatrix(result, a);
}

// Uses the matrix given as the first argument and leaves the current world transform out of it,
// whereas d3d_transform_vertex takes just a point and asks the renderer for the transform.
BODY(F_MatrixTransformVertex)
{
    if (KIND_RValue(&args[0]) != VALUE_ARRAY) {
        Error_Show_Action("Illegal argument type", true);
        return;
    }
    // Only a whole matrix is read: a shorter array has no elements to take.
    qxMatrix m;
    if (!ReadMatrix(args[0], m)) {
        Error_Show_Action("Illegal matrix", true);
        return;
    }
    float x = QXGetFloat(args, 1);
    float y = QXGetFloat(args, 2);
    float z = QXGetFloat(args, 3);
    TransformPoint(m, x, y, z);
    ReturnVector(result, x, y, z);
}

// The product of the current view and projection, in that order, describes the visible volume.
// frustum_test_sphere is given nothing but the sphere, so it relies on the frustum built here:
// after a change of view or projection a script has to call frustum_build again before testing.
BODY(F_FrustumBuild)
{
    qxMatrix view;
    qxMatrix projection;
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    qxMatrix::Multiply(view, view, projection);
    BuildFrustum(view);
    Builtin_SetReal(&result, 0.0);
}

// The four arguments are the sphere's numbers, passed on in order; the test's answer goes back as
// a number, not as a boolean.
BODY(F_FrustumTestSphere)
{
    Builtin_SetReal(&result, Frustum_TestSphere(QXGetFloat(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2),
                                                QXGetFloat(args, 3)));
}

// --- The matrix stack ---------------------------------------------------------------

BODY(F_MatrixStackPush)
{
    // g_matstacktop is the index of the current top, not a count, and a push writes to the slot
    // after it. So kMatrixStackTop has to be the last valid index, and a push from there is
    // refused before anything is written.
    if (g_matstacktop >= kMatrixStackTop) {
        Error_Show_Action("matrix_stack_push() - stack is full", true);
        return;
    }
    // Without an argument the top is duplicated, so a script can change the copy and get the old
    // matrix back with a pop.
    if (argc == 0) {
        g_matstack[g_matstacktop + 1] = g_matstack[g_matstacktop];
        ++g_matstacktop;
        return;
    }
    if (KIND_RValue(&args[0]) != VALUE_ARRAY) {
        Error_Show_Action("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    qxMatrix m;
    if (!ReadMatrix(args[0], m)) {
        Error_Show_Action("matrix_stack_multiply() - matrix not valid", true);
        return;
    }
    // The new matrix is multiplied in front of the current top, the same order as view before
    // projection in F_FrustumBuild, so it takes effect before the matrices below it. Pushing T
    // onto a stack whose top is S leaves T * S as the new top. The index moves after the product
    // is stored, because the old top is an operand. Just the stack changes here; no matrix is
    // handed to the device.
    qxMatrix::Multiply(g_matstack[g_matstacktop + 1], m, g_matstack[g_matstacktop]);
    ++g_matstacktop;
}

BODY(F_MatrixStackPop)
{
    // The index cannot go below 0, since the other stack bodies use it without a check. A pop at
    // the bottom clears the stack instead of reporting an error.
    if (g_matstacktop > 0)
        --g_matstacktop;
    else
        MatrixStack_Clear();
}

// Replaces the top as it is: unlike a push with an argument, it neither multiplies by the matrix
// below nor changes the depth.
BODY(F_MatrixStackSet)
{
    if (argc != 1 || KIND_RValue(&args[0]) != VALUE_ARRAY) {
        Error_Show_Action("matrix_stack_set() - expects matrix", false);
        return;
    }
    qxMatrix m;
    if (!ReadMatrix(args[0], m)) {
        Error_Show_Action("matrix_stack_set() - Illegal matrix", true);
        return;
    }
    g_matstack[g_matstacktop] = m;
}

BODY(F_MatrixStackClear) { MatrixStack_Clear(); }
// Needs no test for an empty stack, because slot 0 is a real entry that can be read.
BODY(F_MatrixStackTop) { ReturnMatrix(result, g_matstack[g_matstacktop]); }
// Empty means that nothing has been pushed above slot 0; a matrix placed there by matrix_stack_set
// does not count.
BODY(F_MatrixStackIsEmpty) { Builtin_SetBool(&result, g_matstacktop == 0); }

// --- Lights -------------------------------------------------------------------------

constexpr const char* kLightIndex = "Light index out of range - must be between 0 and 7 (inclusive)";

BODY(F_LightDefineAmbient) { Light_DefineAmbient(static_cast<uint32_t>(QXGetInt32(args, 0))); }

// The light functions answer false for an index out of range, and the message is shown from here.
// The arguments are the index, three direction numbers and the colour; the point form below has
// one more number, at position 4, ahead of the colour.
BODY(F_LightDefineDirection)
{
    if (!Light_DefineDirection(QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                               static_cast<uint32_t>(QXGetInt32(args, 4))))
        Error_Show_Action(kLightIndex, false);
}

BODY(F_LightDefinePoint)
{
    if (!Light_DefinePoint(QXGetInt32(args, 0), QXGetFloat(args, 1), QXGetFloat(args, 2), QXGetFloat(args, 3),
                           QXGetFloat(args, 4), static_cast<uint32_t>(QXGetInt32(args, 5))))
        Error_Show_Action(kLightIndex, false);
}

BODY(F_LightEnable)
{
    if (!Light_Enable(QXGetInt32(args, 0), QXGetBool(args, 1))) Error_Show_Action(kLightIndex, false);
}

// The flag is kept beside the renderer's own setting because draw_get_lighting answers from it.
// Changing the renderer's lighting without the flag would make that answer stale.
BODY(F_SetLighting)
{
    g_LightingEnabled = QXGetBool(args, 0);
    GR_D3D_Set_Lighting(g_LightingEnabled);
}

BODY(F_LightGetAmbient) { Builtin_SetReal(&result, static_cast<double>(g_AmbientColour)); }

BODY(F_LightGet)
{
    if (argc != 1) {
        Error_Show_Action("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const int i = QXGetInt32(args, 0);
    // Comparing as unsigned catches negative indexes with the same test: -1 turns into 4294967295,
    // far above the limit.
    if (static_cast<unsigned>(i) >= static_cast<unsigned>(kMaxLights)) {
        Error_Show_Action("draw_light_get() - light index out of range", false);
        return;
    }
    // Type 0 is a directional light and reads the direction table; the other type reads the point
    // table. Both rows have four numbers, so the result has the same shape for either kind.
    const float* v = g_Light_Type[i] == 0 ? g_Light_Direction[i] : g_Light_Point[i];
    uint32_t colour = 0;
    // Packs the four components into one number, component 0 in the lowest byte. The product is
    // cut off, not rounded: components 1, 0.5, 0, 1 become 255, 127, 0, 255 and give 0xFF007FFF.
    // The components must lie within 0..1 for the byte to hold them.
    for (int c = 0; c < 4; ++c)
        colour |= uint32_t{static_cast<uint8_t>(g_Light_Colours[i][c] * 255.0f)} << (8 * c);
    FREE_RValue(&result);
    // The seven elements are the enable flag, the type, four numbers of direction or point, and
    // the packed colour. The count of 7 has to match the values that follow it.
    CreateArray(&result, 7, double(g_Light_Enable[i]), double(g_Light_Type[i]), double(v[0]), double(v[1]),
                double(v[2]), double(v[3]), double(colour));
}

BODY(F_GetLighting) { Builtin_SetBool(&result, g_LightingEnabled); }

// --- GPU states ---------------------------------------------------------------------

struct StateKey {
    // The state's key in the maps of gpu_get_state and gpu_set_state. Sampler names get the stage
    // number appended there.
    const char* name;
    int state;
    // True when the state's word holds float bits. StateValue and ValueFor choose the conversion
    // by it, so it has to agree with how the setters store the state.
    bool isFloat;
};

// Drives both the writing and the reading of snapshot maps, so a state added here takes part in
// both. The list has to fill the array: a missing entry would have a null name, which
// ApplyStateKey would hand to strcmp. Renaming a key makes it unknown in maps that scripts already
// hold.
constexpr StateKey kRenderKeys[kGpuRenderKeys] = {
    {"blendenable", RS_AlphaBlendEnable, false},
    {"ztestenable", RS_DepthEnable, false},
    {"zfunc", RS_DepthFunc, false},
    {"zwriteenable", RS_DepthWriteEnable, false},
    {"fogenable", RS_FogEnable, false},
    {"fogcolor", RS_FogColour, false},
    {"fogstart", RS_FogStart, true},
    {"fogend", RS_FogEnd, true},
    {"cullmode", RS_CullMode, false},
    {"srcblend", RS_SrcBlend, false},
    {"destblend", RS_DestBlend, false},
    {"srcblendalpha", RS_SrcBlendAlpha, false},
    {"destblendalpha", RS_DestBlendAlpha, false},
    {"sepalphaenable", RS_SeparateAlphaBlendEnable, false},
    {"colorwriteenable", RS_ColourWriteEnable, false},
    {"alphatestenable", RS_AlphaTestEnable, false},
    {"alphatestref", RS_AlphaRef, false},
    {"alphatestfunc", RS_AlphaFunc, false},
};

// ApplyStateKey matches these by their beginning and stops at the first hit, so no name here may
// be the beginning of another one.
constexpr StateKey kSamplerKeys[kGpuSamplerKeys] = {
    {"magfilter", SS_MagFilter, false}, {"minfilter", SS_MinFilter, false}, {"mipfilter", SS_MipFilter, false},
    {"addressu", SS_AddressU, false},   {"addressv", SS_AddressV, false},   {"mipmip", SS_MinMip, true},
    {"maxmip", SS_MaxMip, true},        {"mipbias", SS_MipBias, true},      {"maxaniso", SS_MaxAniso, false},
    {"mipenable", SS_MipEnable, false},
};

bool StageInRange(int stage)
{
    // Eight stages, 0 to 7. The unsigned comparison refuses negative numbers too.
    return static_cast<unsigned>(stage) < 8u;
}

// A wrong argument count: reported, and the built-in does nothing more.
bool CountIs(int argc, int wanted, const char* message)
{
    if (argc == wanted) return true;
    Error_Show_Action(message, false);
    return false;
}

void SetRender(int state, uint32_t value)
{
    // Render states set by the bodies here pass through this call into g_States, the same store
    // that Render reads and that gpu_push_state saves.
    g_States.SetRenderState(state, value);
}

uint32_t Render(int state)
{
    return g_States.GetRenderState(state);
}

// The result is set to -1 first and stays so whether or not the write happens, so it does not tell
// a script if the call succeeded. State and Boolean are template arguments, which leaves a setter
// body with nothing but its state and its message.
template <int State, bool Boolean>
void SetOneRenderState(RValue& result, int argc, RValue* args, const char* message)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, message)) return;
    // The boolean form folds a true argument to 1. The other form stores the whole number as
    // given, with a negative one wrapping to its unsigned equivalent.
    SetRender(State, Boolean ? (QXGetBool(args, 0) ? 1u : 0u) : static_cast<uint32_t>(QXGetInt32(args, 0)));
}

// Stored as the number given, not folded to 0 or 1; gpu_get_blendenable reports any nonzero word
// as 1, and the depth-test pair below works alike.
BODY(F_GpuSetBlendEnable)
{
    SetOneRenderState<RS_AlphaBlendEnable, false>(
        result, argc, args,
        "gpu_set_blendenable() - wrong number of parameters (takes a single true\\false parameter)");
}
BODY(F_GpuSetZTestEnable)
{
    SetOneRenderState<RS_DepthEnable, false>(
        result, argc, args,
        "gpu_set_ztestenable() - wrong number of parameters (takes a single true\\false parameter)");
}
BODY(F_GpuSetZFunc)
{
    SetOneRenderState<RS_DepthFunc, false>(result, argc, args, "gpu_set_zfunc() - should be passed a single parameter");
}
BODY(F_GpuSetZWriteEnable)
{
    SetOneRenderState<RS_DepthWriteEnable, true>(
        result, argc, args,
        "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\\false parameter)");
}
BODY(F_GpuSetCullMode)
{
    SetOneRenderState<RS_CullMode, false>(result, argc, args,
                                          "gpu_set_cullmode() - should be passed a single parameter");
}
BODY(F_GpuSetAlphaTestEnable)
{
    SetOneRenderState<RS_AlphaTestEnable, true>(
        result, argc, args,
        "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\\false parameter)");
}
BODY(F_GpuSetAlphaTestRef)
{
    SetOneRenderState<RS_AlphaRef, false>(result, argc, args,
                                          "gpu_set_alphatestref() - should be passed a single parameter");
}
BODY(F_GpuSetAlphaTestFunc)
{
    SetOneRenderState<RS_AlphaFunc, false>(result, argc, args,
                                           "gpu_set_alphatestfunc() - should be passed a single parameter");
}

// The values of a setter that takes n separate values or one array of n
// (at least n when `atLeast`); false (reported) otherwise.
bool ValuesOrArray(int argc, RValue* args, int n, bool atLeast, const char* countMessage, const char* arrayMessage,
                   const RValue** values)
{
    // Either way the caller gets a pointer to n values in a row and reads them with the same QXGet
    // functions, so it need not know which form the script used. The pointer borrows from args or
    // from the array.
    if (argc == n) {
        *values = args;
        return true;
    }
    if (argc != 1) {
        Error_Show_Action(countMessage, false);
        return false;
    }
    int length = 0;
    const RValue* cells = ArrayCells(args[0], &length);
    // Something that is not an array has null cells and gets the array message as well. With n = 2
    // and atLeast, an array of 3 is accepted and its last element ignored; with n = 4 and no
    // atLeast, an array of 5 is refused.
    if (cells == nullptr || (atLeast ? length < n : length != n)) {
        Error_Show_Action(arrayMessage, false);
        return false;
    }
    *values = cells;
    return true;
}

BODY(F_GpuSetFog)
{
    Builtin_SetReal(&result, -1.0);
    const RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 4, false,
                       "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                       "gpu_set_fog() - invalid array (must be 4 values)", &v))
        return;
    const int enable = QXGetInt32(v, 0);
    SetRender(RS_FogEnable, static_cast<uint32_t>(enable));
    // Switching fog off leaves colour and distances as they were, so they are still there for
    // gpu_get_fog and for later use.
    if (enable == 0) return;
    // The script's colour is converted to the device's layout with full alpha.
    SetRender(RS_FogColour, GR_Color_To_D3DColor(static_cast<uint32_t>(QXGetInt32(v, 1)), 255));
    // The distances are fractional states, so they are stored as float bits, as fogstart and
    // fogend are marked in kRenderKeys.
    SetRender(RS_FogStart, FloatBits(QXGetFloat(v, 2)));
    SetRender(RS_FogEnd, FloatBits(QXGetFloat(v, 3)));
}

// Writes the five blend states together so that none is left over from an earlier mode. Callers
// with one pair of factors pass it twice: F_GpuGetBlendMode recognises a mode only when the alpha
// factors equal the colour factors.
void SetBlends(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate)
{
    SetRender(RS_SrcBlend, src);
    SetRender(RS_DestBlend, dest);
    SetRender(RS_SrcBlendAlpha, srcAlpha);
    SetRender(RS_DestBlendAlpha, destAlpha);
    SetRender(RS_SeparateAlphaBlendEnable, separate);
}

BODY(F_GpuSetBlendMode)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "gpu_set_blendmode() - should be passed a single parameter")) return;
    const int mode = QXGetInt32(args, 0);
    // Mode 3 stands apart because its source factor is zero; the other modes take the source by
    // its alpha and differ just in the destination.
    if (mode == 3) {
        SetBlends(BLEND_Zero, BLEND_InvSrcColour, BLEND_Zero, BLEND_InvSrcColour, 0);
        return;
    }
    // Mode 1 gives One and mode 2 InvSrcColour. Every other number, 0 as well as 7 for example,
    // falls through to InvSrcAlpha, the ordinary alpha blend.
    const uint32_t dest = mode == 1 ? BLEND_One : mode == 2 ? BLEND_InvSrcColour : BLEND_InvSrcAlpha;
    SetBlends(BLEND_SrcAlpha, dest, BLEND_SrcAlpha, dest, 0);
}

// The two factors are stored as the numbers given and serve colour and alpha alike. This is the
// one setter that accepts an array longer than it needs.
BODY(F_GpuSetBlendModeExt)
{
    Builtin_SetReal(&result, -1.0);
    const RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                       "gpu_set_blendmode_ext() - invalid array (must be 2 values)", &v))
        return;
    const auto src = static_cast<uint32_t>(QXGetInt32(v, 0));
    const auto dest = static_cast<uint32_t>(QXGetInt32(v, 1));
    SetBlends(src, dest, src, dest, 0);
}

BODY(F_GpuSetBlendModeExtSepAlpha)
{
    Builtin_SetReal(&result, -1.0);
    const RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                       "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", &v))
        return;
    // The last argument switches separate alpha blending on, so the third and fourth factors count
    // on their own; the other blend setters here switch it off again.
    SetBlends(static_cast<uint32_t>(QXGetInt32(v, 0)), static_cast<uint32_t>(QXGetInt32(v, 1)),
              static_cast<uint32_t>(QXGetInt32(v, 2)), static_cast<uint32_t>(QXGetInt32(v, 3)), 1);
}

BODY(F_GpuSetColourWriteEnable)
{
    Builtin_SetReal(&result, -1.0);
    const RValue* v = nullptr;
    if (!ValuesOrArray(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                       "gpu_set_colourwriteenable() - invalid array (must be 4 values)", &v))
        return;
    // Value i becomes bit i of the mask: true, true, true, false gives 1 + 2 + 4 = 7.
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (QXGetBool(v, i)) mask |= 1u << i;
    SetRender(RS_ColourWriteEnable, mask);
}

// Sampler setters: the plain form writes every stage, the _ext form one.
using SamplerValue = bool (*)(const RValue* args, int i, uint32_t* out);

// Read turns the script value into the state's word and may refuse it. StateA is written for the
// chosen stages, and StateB too unless it is -1.
template <SamplerValue Read, int StateA, int StateB>
void SetSamplers(RValue& result, int argc, RValue* args, bool ext, const char* plainMessage, const char* extMessage)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, ext ? 2 : 1, ext ? extMessage : plainMessage)) return;
    uint32_t value = 0;
    // In the _ext form the stage is argument 0 and the value argument 1; in the plain form the
    // value is argument 0. The value is read before the first write, so a refused one changes no
    // stage.
    if (!Read(args, ext ? 1 : 0, &value)) return;
    const int stage = ext ? QXGetInt32(args, 0) : 0;
    // A stage outside 0..7 is ignored without a message.
    if (ext && !StageInRange(stage)) return;
    // One loop serves both forms: for _ext with stage 3 it runs from 3 to 3, for the plain form
    // from 0 to 7.
    for (int s = ext ? stage : 0; s <= (ext ? stage : 7); ++s) {
        g_States.SetSamplerState(s, StateA, value);
        if (StateB >= 0) g_States.SetSamplerState(s, StateB, value);
    }
}

// The same word goes to the magnification and the minification filter; F_GpuGetTexFilter compares
// with 1 to turn it back into a boolean.
bool ReadFilter(const RValue* args, int i, uint32_t* out)
{
    *out = QXGetBool(args, i) ? 1u : 0u;
    return true;
}
// The sense is reversed on purpose: repeating is address mode 0, so true stores 0 and false stores
// 1. The getter F_GpuGetTexRepeat is therefore true when the word is 0.
bool ReadRepeat(const RValue* args, int i, uint32_t* out)
{
    *out = QXGetBool(args, i) ? 0u : 1u;
    return true;
}
bool ReadInt(const RValue* args, int i, uint32_t* out)
{
    *out = static_cast<uint32_t>(QXGetInt32(args, i));
    return true;
}
// For the mip bias and mip limits, which may be fractional or negative: a bias of -0.5 is stored
// as 0xBF000000.
bool ReadFloat(const RValue* args, int i, uint32_t* out)
{
    *out = FloatBits(QXGetFloat(args, i));
    return true;
}
bool ReadAniso(const RValue* args, int i, uint32_t* out)
{
    const int v = QXGetInt32(args, i);
    // Refusing here makes SetSamplers return before it writes, so the previous limit stays in
    // force. The message goes to the console output and not to the error display.
    if (v < 1 || v > 16) {
        dbg_csol->Output("%s", "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

// Makes two bodies from one line, the plain one and one with Ext added to its name. Both get both
// messages, and SetSamplers picks the one that fits the form.
#define SAMPLER_SETTER(name, read, a, b, plain, ext)                                  \
    BODY(name) { SetSamplers<read, a, b>(result, argc, args, false, plain, ext); }    \
    BODY(name##Ext) { SetSamplers<read, a, b>(result, argc, args, true, plain, ext); }

// Filter and repeat are the two settings that write a pair of states. Their getters read one of
// the pair, SS_MinFilter and SS_AddressU, so the two halves have to be written together.
SAMPLER_SETTER(F_GpuSetTexFilter, ReadFilter, SS_MagFilter, SS_MinFilter,
               "gpu_set_texfilter() - should be passed a single parameter",
               "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)")
SAMPLER_SETTER(F_GpuSetTexRepeat, ReadRepeat, SS_AddressU, SS_AddressV,
               "gpu_set_texrepeat() - should be passed a single parameter",
               "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)")
SAMPLER_SETTER(F_GpuSetTexMipFilter, ReadInt, SS_MipFilter, -1,
               "gpu_set_texmipfilter() - should be passed a single parameter",
               "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)")
SAMPLER_SETTER(F_GpuSetTexMipBias, ReadFloat, SS_MipBias, -1,
               "gpu_set_texmipbias() - should be passed a single parameter",
               "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)")
SAMPLER_SETTER(F_GpuSetTexMinMip, ReadFloat, SS_MinMip, -1,
               "gpu_set_texminmip() - should be passed a single parameter",
               "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)")
SAMPLER_SETTER(F_GpuSetTexMaxMip, ReadFloat, SS_MaxMip, -1,
               "gpu_set_texmaxmip() - should be passed a single parameter",
               "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)")
SAMPLER_SETTER(F_GpuSetTexMaxAniso, ReadAniso, SS_MaxAniso, -1,
               "gpu_set_texmaxaniso() - should be passed a single parameter",
               "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)")
SAMPLER_SETTER(F_GpuSetTexMipEnable, ReadInt, SS_MipEnable, -1,
               "gpu_set_texmipenable() - should be passed a single parameter",
               "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)")

#undef SAMPLER_SETTER

// Render-state getters.
template <int State, bool Boolean>
void GetOneRenderState(RValue& result, int argc, const char* message, double preset = 0.0)
{
    // The preset is what the script gets when the argument count is wrong; it is overwritten once
    // the state has been read.
    Builtin_SetReal(&result, preset);
    if (!CountIs(argc, 0, message)) return;
    const uint32_t v = Render(State);
    // The boolean form reports any nonzero word as 1, which matters for states whose setters store
    // the number as given.
    Builtin_SetReal(&result, Boolean ? (v != 0 ? 1.0 : 0.0) : static_cast<double>(v));
}

BODY(F_GpuGetBlendEnable)
{
    GetOneRenderState<RS_AlphaBlendEnable, true>(result, argc, "gpu_get_blendenable() - shouldn't take any arguments");
}
BODY(F_GpuGetZTestEnable)
{
    GetOneRenderState<RS_DepthEnable, true>(result, argc, "gpu_get_ztestenable() - shouldn't take any arguments");
}
BODY(F_GpuGetZFunc)
{
    GetOneRenderState<RS_DepthFunc, false>(result, argc, "gpu_get_zfunc() - shouldn't take any arguments");
}
BODY(F_GpuGetZWriteEnable)
{
    GetOneRenderState<RS_DepthWriteEnable, true>(result, argc,
                                                 "gpu_get_zwriteenable() - shouldn't take any arguments");
}
BODY(F_GpuGetCullMode)
{
    GetOneRenderState<RS_CullMode, false>(result, argc, "gpu_get_cullmode() - shouldn't take any arguments");
}
BODY(F_GpuGetBlendModeSrc)
{
    GetOneRenderState<RS_SrcBlend, false>(result, argc, "gpu_get_blendmode_src() - shouldn't take any arguments");
}
BODY(F_GpuGetBlendModeDest)
{
    GetOneRenderState<RS_DestBlend, false>(result, argc, "gpu_get_blendmode_dest() - shouldn't take any arguments");
}
BODY(F_GpuGetBlendModeSrcAlpha)
{
    GetOneRenderState<RS_SrcBlendAlpha, false>(result, argc,
                                               "gpu_get_blendmode_srcalpha() - shouldn't take any arguments");
}
BODY(F_GpuGetBlendModeDestAlpha)
{
    GetOneRenderState<RS_DestBlendAlpha, false>(result, argc,
                                                "gpu_get_blendmode_destalpha() - shouldn't take any arguments");
}
BODY(F_GpuGetAlphaTestEnable)
{
    GetOneRenderState<RS_AlphaTestEnable, true>(result, argc,
                                                "gpu_get_alphatestenable() - shouldn't take any arguments");
}
BODY(F_GpuGetAlphaTestRef)
{
    GetOneRenderState<RS_AlphaRef, false>(result, argc, "gpu_get_alphatestref() - shouldn't take any arguments");
}
BODY(F_GpuGetAlphaTestFunc)
{
    GetOneRenderState<RS_AlphaFunc, false>(result, argc, "gpu_get_alphatestfunc() - shouldn't take any arguments");
}

BODY(F_GpuGetFog)
{
    FREE_RValue(&result);
    // Enable is folded to 0 or 1 and the distances are decoded from their bits, while the colour
    // is handed out as the stored word.
    CreateArray(&result, 4, Render(RS_FogEnable) != 0 ? 1.0 : 0.0, static_cast<double>(Render(RS_FogColour)),
                double(BitsFloat(Render(RS_FogStart))), double(BitsFloat(Render(RS_FogEnd))));
}

BODY(F_GpuGetBlendMode)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 0, "gpu_get_blendmode() - shouldn't take any arguments")) return;
    const uint32_t src = Render(RS_SrcBlend);
    const uint32_t dest = Render(RS_DestBlend);
    // A named mode uses one pair of factors for colour and alpha. If the alpha pair differs, the
    // answer stays -1.
    if (src != Render(RS_SrcBlendAlpha) || dest != Render(RS_DestBlendAlpha)) return;
    // The reverse of the choice in F_GpuSetBlendMode: SrcAlpha with One is mode 1, with
    // InvSrcColour 2, with InvSrcAlpha 0, and Zero with InvSrcColour 3. Pairs outside these four,
    // set through gpu_set_blendmode_ext for instance, keep -1. A mode added to the setter needs
    // its line here.
    int mode = -1;
    if (src == BLEND_Zero && dest == BLEND_InvSrcColour) mode = 3;
    if (src == BLEND_SrcAlpha) {
        if (dest == BLEND_One) mode = 1;
        if (dest == BLEND_InvSrcColour) mode = 2;
        if (dest == BLEND_InvSrcAlpha) mode = 0;
    }
    Builtin_SetReal(&result, mode);
}

BODY(F_GpuGetBlendModeExt)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 0, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    // The -1 set above is for a wrong argument count; past that check it is released and the array
    // takes its place.
    FREE_RValue(&result);
    CreateArray(&result, 2, double(Render(RS_SrcBlend)), double(Render(RS_DestBlend)));
}

BODY(F_GpuGetBlendModeExtSepAlpha)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
    FREE_RValue(&result);
    // The order is that of gpu_set_blendmode_ext_sepalpha, source before destination and colour
    // before alpha, so the array can be given straight back to it.
    CreateArray(&result, 4, double(Render(RS_SrcBlend)), double(Render(RS_DestBlend)),
                double(Render(RS_SrcBlendAlpha)), double(Render(RS_DestBlendAlpha)));
}

BODY(F_GpuGetColourWriteEnable)
{
    Builtin_SetReal(&result, 0.0);
    if (!CountIs(argc, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const uint32_t mask = Render(RS_ColourWriteEnable);
    FREE_RValue(&result);
    // Takes the mask apart in the order in which the setter builds it: mask 7 gives 1, 1, 1, 0. As
    // the setter also accepts one array of four, this result can be passed to it directly.
    CreateArray(&result, 4, double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1),
                double((mask >> 3) & 1));
}

// Sampler getters: the plain form reads stage 0, the _ext form the given one.
enum class Shown { Boolean, Integer, Real };

// Shared by the sampler getters. trueWhen is looked at only for Shown::Boolean, where the answer
// is whether the word equals it; the other kinds pass 0 there.
void GetSampler(RValue& result, int argc, RValue* args, bool ext, double preset, int state, uint32_t trueWhen,
                Shown shown, const char* plainMessage, const char* extMessage)
{
    Builtin_SetReal(&result, preset);
    if (!CountIs(argc, ext ? 1 : 0, ext ? extMessage : plainMessage)) return;
    const int stage = ext ? QXGetInt32(args, 0) : 0;
    // For a stage out of range the preset remains as the answer, just as for a wrong argument
    // count, but without a message.
    if (!StageInRange(stage)) return;
    const uint32_t v = g_States.GetSamplerState(stage, state);
    switch (shown) {
        case Shown::Boolean: Builtin_SetBool(&result, v == trueWhen); break;
        case Shown::Integer: Builtin_SetReal(&result, static_cast<double>(v)); break;
        // States stored as float bits need this kind; shown as Integer they would come out as
        // their bit pattern.
        case Shown::Real: Builtin_SetReal(&result, static_cast<double>(BitsFloat(v))); break;
    }
}

// The counterpart of the setter macro: one line makes the plain getter and its Ext form, with the
// same state, preset and messages.
#define SAMPLER_GETTER(name, preset, state, trueWhen, shown, plain, ext)                                \
    BODY(name) { GetSampler(result, argc, args, false, preset, state, trueWhen, shown, plain, ext); } \
    BODY(name##Ext) { GetSampler(result, argc, args, true, preset, state, trueWhen, shown, plain, ext); }

// The two boolean getters have 0 as their preset and the numeric ones -1. For a mip bias -1 can
// also be a real value, so a script cannot tell failure by it there.
SAMPLER_GETTER(F_GpuGetTexFilter, 0.0, SS_MinFilter, 1, Shown::Boolean,
               "gpu_get_texfilter() - shouldn't take any arguments",
               "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index")
SAMPLER_GETTER(F_GpuGetTexRepeat, 0.0, SS_AddressU, 0, Shown::Boolean,
               "gpu_get_texrepeat() - shouldn't take any arguments",
               "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index")
SAMPLER_GETTER(F_GpuGetTexMipFilter, -1.0, SS_MipFilter, 0, Shown::Integer,
               "gpu_get_texmipfilter() - shouldn't take any arguments",
               "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index")
SAMPLER_GETTER(F_GpuGetTexMipBias, -1.0, SS_MipBias, 0, Shown::Real,
               "gpu_get_texmipbias() - shouldn't take any parameters",
               "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index")
SAMPLER_GETTER(F_GpuGetTexMinMip, -1.0, SS_MinMip, 0, Shown::Real,
               "gpu_get_texminmip() - shouldn't take any parameters",
               "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index")
SAMPLER_GETTER(F_GpuGetTexMaxMip, -1.0, SS_MaxMip, 0, Shown::Real,
               "gpu_get_texmaxmip() - shouldn't take any parameters", "gpu_get_texmaxmip_ext() - should take stage index")
SAMPLER_GETTER(F_GpuGetTexMaxAniso, -1.0, SS_MaxAniso, 0, Shown::Integer,
               "gpu_get_texmaxaniso() - shouldn't take any parameters",
               "gpu_get_texmaxaniso_ext() - should take stage index")
SAMPLER_GETTER(F_GpuGetTexMipEnable, -1.0, SS_MipEnable, 0, Shown::Integer,
               "gpu_get_texmipenable() - shouldn't take any parameters",
               "gpu_get_texmipenable_ext() - should take stage index")

#undef SAMPLER_GETTER

BODY(F_GpuPushState)
{
    g_States.SaveStates();
}

BODY(F_GpuPopState)
{
    g_States.RestoreStates();
}

// A 32-bit word fits into a double exactly, so whole-number states lose nothing on the way to the
// script.
double StateValue(uint32_t v, bool isFloat)
{
    return isFloat ? static_cast<double>(BitsFloat(v)) : static_cast<double>(v);
}

BODY(F_GpuGetState)
{
    Builtin_SetReal(&result, -1.0);
    // Taken before the map is created and held until the function returns, so no other user of the
    // data structures who takes the lock sees the map half filled.
    DS_AutoMutex lock;
    const int id = CreateDsMap(0);
    CDS_Map* map = GetDsMap(id);
    if (map == nullptr) return;
    for (const StateKey& k : kRenderKeys) map->Add(k.name, StateValue(Render(k.state), k.isFloat), nullptr);
    // Room to spare: the longest sampler name has 9 characters, and with one digit for the stage
    // and the end mark it takes 11.
    char key[32];
    for (const StateKey& k : kSamplerKeys) {
        // Ten sampler states over eight stages make 80 keys, from magfilter0 to mipenable7. With
        // the 18 render keys a snapshot has 98 entries.
        for (int stage = 0; stage < 8; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.name, stage);
            map->Add(key, StateValue(g_States.GetSamplerState(stage, k.state), k.isFloat), nullptr);
        }
    }
    // The id replaces the -1 once the map is complete. Nothing here destroys the map afterwards,
    // so that is left to the script.
    Builtin_SetReal(&result, id);
}

// The inverse of StateValue. The single value is passed as a list of one, hence index 0.
uint32_t ValueFor(const RValue& value, bool isFloat)
{
    return isFloat ? FloatBits(QXGetFloat(&value, 0)) : static_cast<uint32_t>(QXGetInt32(&value, 0));
}

// Applies one key of a snapshot map; keys that name no state are skipped.
void ApplyStateKey(const char* key, const RValue& value)
{
    // Render keys are compared whole, because some begin with another one: srcblend is the start
    // of srcblendalpha.
    for (const StateKey& k : kRenderKeys) {
        if (std::strcmp(key, k.name) == 0) {
            SetRender(k.state, ValueFor(value, k.isFloat));
            return;
        }
    }
    for (const StateKey& k : kSamplerKeys) {
        const size_t n = std::strlen(k.name);
        // Only the beginning is compared, as the stage number follows the name.
        if (std::strncmp(key, k.name, n) != 0) continue;
        // The stage is the decimal number after the name (none reads as 0).
        long stage = 0;
        // For addressu3 the stage is 3, and text after the digits is ignored. Reading stops once
        // the number passes 8, so a long run of digits cannot overflow: mipbias12345 stops at 12,
        // which StageInRange refuses.
        for (const char* p = key + n; *p >= '0' && *p <= '9' && stage <= 8; ++p) stage = stage * 10 + (*p - '0');
        if (StageInRange(static_cast<int>(stage)))
            g_States.SetSamplerState(static_cast<int>(stage), k.state, ValueFor(value, k.isFloat));
        // The name was recognised, so the search ends even if the stage was out of range.
        return;
    }
}

// Applies the entries that are present and nothing else, so a script may pass a map with just a
// few keys to change those states and leave the rest alone. The result is -1 on success too.
BODY(F_GpuSetState)
{
    Builtin_SetReal(&result, -1.0);
    if (!CountIs(argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map")) return;
    // Held while the map is looked up and walked, so that it cannot be changed or destroyed
    // meanwhile by code that takes the same lock.
    DS_AutoMutex lock;
    const CDS_Map* map = GetDsMap(QXGetInt32(args, 0));
    if (map == nullptr) {
        Error_Show_Action("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    map->ForEach([](MapStore& e) {
        // State names are strings; entries with another kind of key are passed over in silence,
        // like unknown names.
        if (KIND_RValue(&e.key) != VALUE_STRING) return;
        const char* key = QXGetString(&e.key, 0);
        if (key != nullptr) ApplyStateKey(key, e.value);
    });
}

// Writes the same state as gpu_set_blendenable, but sets no result and does not check the argument
// count.
BODY(F_DrawEnableAlphaBlend)
{
    SetRender(RS_AlphaBlendEnable, static_cast<uint32_t>(QXGetInt32(args, 0)));
}

BODY(F_DrawFlush)
{
    Builtin_SetReal(&result, 0.0);
    Graphics::Flush();
}

BODY(F_DrawTextureFlush)
{
    Builtin_SetReal(&result, 0.0);
    // Flushing comes first because waiting draws may still need the textures that the next call
    // deals with.
    Graphics::Flush();
    Graphics::TextureFlush(false);
}

#undef BODY

// The number after the body is the argument count a script has to give, on which bodies that read
// args unchecked depend. Names with a colour in them are entered in both spellings for one body.
// The primitive, shape and model bodies come from the two builtins_d3d headers.
void RegisterOlderFormat()
{
    Function_Add("d3d_start", F_D3DStart, 0, true);
    Function_Add("d3d_end", F_D3DEnd, 0, true);
    Function_Add("d3d_set_perspective", F_D3DSetPerspective, 1, true);
    Function_Add("d3d_set_hidden", F_D3DSetHidden, 1, true);
    Function_Add("d3d_set_depth", F_D3DSetDepth, 1, true);
    Function_Add("d3d_set_shading", F_D3DSetShading, 1, true);
    Function_Add("d3d_set_fog", F_D3DSetFog, 4, true);
    Function_Add("d3d_set_culling", F_D3DSetCulling, 1, true);
    Function_Add("d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1, true);
    Function_Add("d3d_primitive_begin", F_D3DPrimitiveBegin, 1, true);
    Function_Add("d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2, true);
    Function_Add("d3d_primitive_end", F_D3DPrimitiveEnd, 0, true);
    Function_Add("d3d_vertex", F_D3DVertex, 3, true);
    Function_Add("d3d_vertex_color", F_D3DVertexColour, 5, true);
    Function_Add("d3d_vertex_colour", F_D3DVertexColour, 5, true);
    Function_Add("d3d_vertex_texture", F_D3DVertexTexture, 5, true);
    Function_Add("d3d_vertex_texture_color", F_D3DVertexTextureColour, 7, true);
    Function_Add("d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7, true);
    Function_Add("d3d_vertex_normal", F_D3DVertexNormal, 6, true);
    Function_Add("d3d_vertex_normal_color", F_D3DVertexNormalColour, 8, true);
    Function_Add("d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8, true);
    Function_Add("d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8, true);
    Function_Add("d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10, true);
    Function_Add("d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10, true);
    Function_Add("d3d_draw_block", F_D3DDrawBlock, 9, true);
    Function_Add("d3d_draw_cylinder", F_D3DDrawCylinder, 11, true);
    Function_Add("d3d_draw_cone", F_D3DDrawCone, 11, true);
    Function_Add("d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10, true);
    Function_Add("d3d_draw_wall", F_D3DDrawWall, 9, true);
    Function_Add("d3d_draw_floor", F_D3DDrawFloor, 9, true);
    Function_Add("d3d_set_projection", F_D3DSetProjection, 9, true);
    Function_Add("d3d_set_projection_ext", F_D3DSetProjectionExt, 13, true);
    Function_Add("d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5, true);
    Function_Add("d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5, true);
    Function_Add("d3d_transform_set_identity", F_D3DTransformSetIdentity, 0, true);
    Function_Add("d3d_transform_set_translation", F_D3DTransformSetTranslation, 3, true);
    Function_Add("d3d_transform_set_scaling", F_D3DTransformSetScaling, 3, true);
    Function_Add("d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1, true);
    Function_Add("d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1, true);
    Function_Add("d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1, true);
    Function_Add("d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4, true);
    Function_Add("d3d_transform_add_translation", F_D3DTransformAddTranslation, 3, true);
    Function_Add("d3d_transform_add_scaling", F_D3DTransformAddScaling, 3, true);
    Function_Add("d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1, true);
    Function_Add("d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1, true);
    Function_Add("d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1, true);
    Function_Add("d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4, true);
    Function_Add("d3d_transform_stack_clear", F_D3DTransformStackClear, 0, true);
    Function_Add("d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0, true);
    Function_Add("d3d_transform_stack_push", F_D3DTransformStackPush, 0, true);
    Function_Add("d3d_transform_stack_pop", F_D3DTransformStackPop, 0, true);
    Function_Add("d3d_transform_stack_top", F_D3DTransformStackTop, 0, true);
    Function_Add("d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0, true);
    Function_Add("d3d_transform_vertex", F_D3DTransformVertex, 3, true);
    Function_Add("d3d_model_create", F_D3DModelCreate, 0, true);
    Function_Add("d3d_model_destroy", F_D3DModelDestroy, 1, true);
    Function_Add("d3d_model_clear", F_D3DModelClear, 1, true);
    Function_Add("d3d_model_load", F_D3DModelLoad, 2, true);
    Function_Add("d3d_model_save", F_D3DModelSave, 2, true);
    Function_Add("d3d_model_load_buffer", F_D3DModelLoadBuffer, 2, true);
    Function_Add("d3d_model_save_buffer", F_D3DModelSaveBuffer, 2, true);
    Function_Add("d3d_model_draw", F_D3DModelDraw, 5, true);
    Function_Add("d3d_model_primitive_begin", F_D3DModelPrimitiveBegin, 2, true);
    Function_Add("d3d_model_primitive_end", F_D3DModelPrimitiveEnd, 1, true);
    Function_Add("d3d_model_vertex", F_D3DModelVertex, 4, true);
    Function_Add("d3d_model_vertex_color", F_D3DModelVertexColour, 6, true);
    Function_Add("d3d_model_vertex_colour", F_D3DModelVertexColour, 6, true);
    Function_Add("d3d_model_vertex_texture", F_D3DModelVertexTexture, 6, true);
    Function_Add("d3d_model_vertex_texture_color", F_D3DModelVertexTextureColour, 8, true);
    Function_Add("d3d_model_vertex_texture_colour", F_D3DModelVertexTextureColour, 8, true);
    Function_Add("d3d_model_vertex_normal", F_D3DModelVertexNormal, 7, true);
    Function_Add("d3d_model_vertex_normal_color", F_D3DModelVertexNormalColour, 9, true);
    Function_Add("d3d_model_vertex_normal_colour", F_D3DModelVertexNormalColour, 9, true);
    Function_Add("d3d_model_vertex_normal_texture", F_D3DModelVertexNormalTexture, 9, true);
    Function_Add("d3d_model_vertex_normal_texture_color", F_D3DModelVertexNormalTextureColour, 11, true);
    Function_Add("d3d_model_vertex_normal_texture_colour", F_D3DModelVertexNormalTextureColour, 11, true);
    Function_Add("d3d_model_block", F_D3DModelBlock, 9, true);
    Function_Add("d3d_model_cylinder", F_D3DModelCylinder, 11, true);
    Function_Add("d3d_model_cone", F_D3DModelCone, 11, true);
    Function_Add("d3d_model_ellipsoid", F_D3DModelEllipsoid, 10, true);
    Function_Add("d3d_model_wall", F_D3DModelWall, 9, true);
    Function_Add("d3d_model_floor", F_D3DModelFloor, 9, true);
    // The light and lighting bodies are shared with the newer set, which enters them under draw_
    // names; a change to one of them affects both.
    Function_Add("d3d_light_define_ambient", F_LightDefineAmbient, 1, true);
    Function_Add("d3d_light_define_direction", F_LightDefineDirection, 5, true);
    Function_Add("d3d_light_define_point", F_LightDefinePoint, 6, true);
    Function_Add("d3d_light_enable", F_LightEnable, 2, true);
    Function_Add("d3d_set_lighting", F_SetLighting, 1, true);
    Function_Add("Quix_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1, false);
    Function_Add("draw_enable_alphablend", F_DrawEnableAlphaBlend, 1, false);
}

// These are registered for either format, so they must not depend on what only one of them sets
// up, such as the cleared matrix stack.
void RegisterBothFormats()
{
    Function_Add("matrix_get", F_MatrixGet, 1, true);
    Function_Add("matrix_set", F_MatrixSet, 2, true);
    Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0, true);
    Function_Add("matrix_build", F_MatrixBuild, 9, true);
    Function_Add("matrix_build_lookat", F_MatrixBuildLookat, 9, true);
    Function_Add("matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4, true);
    Function_Add("matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4, true);
    Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4, true);
    Function_Add("matrix_multiply", F_MatrixMultiply, 2, true);
    Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4, true);
    Function_Add("frustum_build", F_FrustumBuild, 0, true);
    Function_Add("frustum_test_sphere", F_FrustumTestSphere, 4, true);
    Function_Add("draw_texture_flush", F_DrawTextureFlush, 0, false);
    Function_Add("draw_flush", F_DrawFlush, 0, false);
}

void RegisterNewerFormat()
{
    Function_Add("matrix_stack_push", F_MatrixStackPush, 0, true);
    Function_Add("matrix_stack_pop", F_MatrixStackPop, 0, true);
    Function_Add("matrix_stack_set", F_MatrixStackSet, 1, true);
    Function_Add("matrix_stack_clear", F_MatrixStackClear, 0, true);
    Function_Add("matrix_stack_top", F_MatrixStackTop, 0, true);
    Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, true);
    Function_Add("gpu_set_blendenable", F_GpuSetBlendEnable, 1, true);
    Function_Add("gpu_set_ztestenable", F_GpuSetZTestEnable, 1, true);
    Function_Add("gpu_set_zfunc", F_GpuSetZFunc, 1, true);
    Function_Add("gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1, true);
    // A count of -1 leaves the number of arguments open. The setters that take either separate
    // values or one array need this, and check the count themselves in ValuesOrArray.
    Function_Add("gpu_set_fog", F_GpuSetFog, -1, true);
    Function_Add("gpu_set_cullmode", F_GpuSetCullMode, 1, true);
    Function_Add("gpu_set_blendmode", F_GpuSetBlendMode, 1, true);
    Function_Add("gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1, true);
    Function_Add("gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1, true);
    Function_Add("gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1, true);
    Function_Add("gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1, true);
    Function_Add("gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1, true);
    Function_Add("gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1, true);
    Function_Add("gpu_set_alphatestfunc", F_GpuSetAlphaTestFunc, 1, true);
    Function_Add("gpu_set_texfilter", F_GpuSetTexFilter, 1, true);
    Function_Add("gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2, true);
    Function_Add("gpu_set_texrepeat", F_GpuSetTexRepeat, 1, true);
    Function_Add("gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2, true);
    // The filter and repeat functions have two spellings, texfilter and tex_filter, that lead to
    // the same bodies; the other sampler functions are entered with the underscore alone.
    Function_Add("gpu_set_tex_filter", F_GpuSetTexFilter, 1, true);
    Function_Add("gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2, true);
    Function_Add("gpu_set_tex_repeat", F_GpuSetTexRepeat, 1, true);
    Function_Add("gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2, true);
    Function_Add("gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1, true);
    Function_Add("gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2, true);
    Function_Add("gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1, true);
    Function_Add("gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2, true);
    Function_Add("gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1, true);
    Function_Add("gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2, true);
    Function_Add("gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1, true);
    Function_Add("gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2, true);
    Function_Add("gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1, true);
    Function_Add("gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2, true);
    Function_Add("gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1, true);
    Function_Add("gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2, true);
    Function_Add("gpu_get_blendenable", F_GpuGetBlendEnable, 0, true);
    Function_Add("gpu_get_ztestenable", F_GpuGetZTestEnable, 0, true);
    Function_Add("gpu_get_zfunc", F_GpuGetZFunc, 0, true);
    Function_Add("gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0, true);
    Function_Add("gpu_get_fog", F_GpuGetFog, 0, true);
    Function_Add("gpu_get_cullmode", F_GpuGetCullMode, 0, true);
    Function_Add("gpu_get_blendmode", F_GpuGetBlendMode, 0, true);
    Function_Add("gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0, true);
    Function_Add("gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0, true);
    Function_Add("gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0, true);
    Function_Add("gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0, true);
    Function_Add("gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0, true);
    Function_Add("gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0, true);
    Function_Add("gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, true);
    Function_Add("gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, true);
    Function_Add("gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0, true);
    Function_Add("gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0, true);
    Function_Add("gpu_get_alphatestfunc", F_GpuGetAlphaTestFunc, 0, true);
    Function_Add("gpu_get_texfilter", F_GpuGetTexFilter, 0, true);
    Function_Add("gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1, true);
    Function_Add("gpu_get_texrepeat", F_GpuGetTexRepeat, 0, true);
    Function_Add("gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1, true);
    Function_Add("gpu_get_tex_filter", F_GpuGetTexFilter, 0, true);
    Function_Add("gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1, true);
    Function_Add("gpu_get_tex_repeat", F_GpuGetTexRepeat, 0, true);
    Function_Add("gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1, true);
    Function_Add("gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0, true);
    Function_Add("gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1, true);
    Function_Add("gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0, true);
    Function_Add("gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1, true);
    Function_Add("gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0, true);
    Function_Add("gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1, true);
    Function_Add("gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0, true);
    Function_Add("gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1, true);
    Function_Add("gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 1, true);
    Function_Add("gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 2, true);
    Function_Add("gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0, true);
    Function_Add("gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1, true);
    Function_Add("gpu_push_state", F_GpuPushState, 0, true);
    Function_Add("gpu_pop_state", F_GpuPopState, 0, true);
    Function_Add("gpu_get_state", F_GpuGetState, 0, true);
    Function_Add("gpu_set_state", F_GpuSetState, 1, true);
    // The same bodies as the d3d_light_ functions of the older set; the three getters after them
    // exist in this set only.
    Function_Add("draw_light_define_ambient", F_LightDefineAmbient, 1, true);
    Function_Add("draw_light_define_direction", F_LightDefineDirection, 5, true);
    Function_Add("draw_light_define_point", F_LightDefinePoint, 6, true);
    Function_Add("draw_light_enable", F_LightEnable, 2, true);
    Function_Add("draw_set_lighting", F_SetLighting, 1, true);
    Function_Add("draw_light_get_ambient", F_LightGetAmbient, 0, true);
    Function_Add("draw_light_get", F_LightGet, 1, true);
    Function_Add("draw_get_lighting", F_GetLighting, 0, true);
}

}  // namespace

// The older and the newer set exclude each other, so a script finds either the d3d_ names or the
// gpu_, matrix_stack_ and draw_light_ names, with the common set in both cases. g_isOrvex must
// therefore have its final value before this is called.
void Init3DFunctions()
{
    if (!g_isOrvex) RegisterOlderFormat();
    RegisterBothFormats();
    if (g_isOrvex) {
        // Layer-format games start drawing in opaque white.
        Draw_Color = 0xFFFFFFFFu;
        Draw_Alpha = 255;
        RegisterNewerFormat();
        // Puts the matrix stack into its starting state before a script can use it;
        // matrix_stack_top reads the top slot without a check.
        MatrixStack_Clear();
    }
}
