// Built-ins over the camera table (camera_*) and over the port, surface and
// camera settings of the current room's eight views (view_*), and their
// registration. Camera ids that name no camera make a built-in do nothing
// beyond its default result.
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "room/builtins_room_vars.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// Every camera built-in but camera_set_default starts from -1.
void Minus1(RValue& result) { Builtin_SetReal(&result, -1.0); }

// The count check of the camera built-ins: the message is not fatal, the
// built-in does nothing else.
bool CountIs(int argc, int want, const char* name)
{
    if (argc == want) return true;
    const std::string message = std::string(name) + "() - wrong number of arguments";
    Error_Show(message.c_str(), false);
    return false;
}

// The camera named by argument 0, after the count check; null when the
// count is wrong or the id names no camera.
CCamera* CameraArg(int argc, int want, RValue* args, const char* name)
{
    if (!CountIs(argc, want, name)) return nullptr;
    return g_CM.GetCamera(QXGetInt32(args, 0));
}

// --- the camera table ---

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Minus1(result);
    if (argc != 0) {
        Error_Show("camera_create() - doesn't take any arguments", false);
        return;
    }
    Builtin_SetReal(&result, g_CM.CreateCamera()->GetID());
}

void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    if (argc < 4) {
        Error_Show("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewX(QXGetFloat(args, 0));
    camera->SetViewY(QXGetFloat(args, 1));
    camera->SetViewWidth(QXGetFloat(args, 2));
    camera->SetViewHeight(QXGetFloat(args, 3));
    camera->SetViewAngle(argc > 4 ? QXGetFloat(args, 4) : 0.0f);
    camera->SetTarget(argc > 5 ? QXGetInt32(args, 5) : -1);
    camera->SetSpeedX(argc > 6 ? QXGetFloat(args, 6) : -1.0f);
    camera->SetSpeedY(argc > 7 ? QXGetFloat(args, 7) : -1.0f);
    camera->SetBorderX(argc > 8 ? QXGetFloat(args, 8) : 0.0f);
    camera->SetBorderY(argc > 9 ? QXGetFloat(args, 9) : 0.0f);
    // A new camera's projection is orthographic: this builds the 2D view.
    camera->RebuildView();
    Builtin_SetReal(&result, camera->GetID());
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    CCamera* camera = CameraArg(argc, 1, args, "camera_destroy");
    if (camera == nullptr) return;
    const int id = camera->GetID();
    if (g_CM.GetActiveCamera() == camera) g_CM.SetActiveCamera(-1);
    g_CM.DestroyCamera(id);
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    if (CCamera* camera = CameraArg(argc, 1, args, "camera_apply")) camera->ApplyMatrices();
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const CCamera* camera = g_CM.GetActiveCamera();
    Builtin_SetReal(&result, camera != nullptr ? camera->GetID() : -1);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_CM.GetCamera(g_DefaultCameraID) != nullptr ? g_DefaultCameraID : -1);
}

// The count is not checked, but an id must be there to be read.
void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) return;
    const int id = QXGetInt32(args, 0);
    if (g_CM.GetCamera(id) != nullptr) g_DefaultCameraID = id;
}

// --- matrices ---

// Reads argument 1 as the 16 elements of a matrix; false, with the error
// reported, when it is not an array or its first row is not 16 long.
bool MatrixArg(const RValue* args, const char* name, qxMatrix* out)
{
    const RValue* array = &args[1];
    if (KIND_RValue(array) != VALUE_ARRAY || array->pRefArray == nullptr) {
        Error_Show_Action((std::string(name) + "() - array invalid (has it been created properly?)").c_str(), false);
        return false;
    }
    const RefDynamicArrayOfRValue* ref = array->pRefArray;
    const int length = ref->rowCount > 0 && ref->rows != nullptr ? ref->rows[0].length : 0;
    if (length != 16) {
        Error_Show_Action((std::string(name) + "() - must be 16 entries in array").c_str(), false);
        return false;
    }
    for (int i = 0; i < 16; ++i) out->m[i] = QXGetFloat(ref->rows[0].cells, i);
    return true;
}

void F_CameraSetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    CCamera* camera = CameraArg(argc, 2, args, "camera_set_view_mat");
    qxMatrix m;
    if (camera != nullptr && MatrixArg(args, "camera_set_view_mat", &m)) camera->SetViewMat(m);
}

void F_CameraSetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    CCamera* camera = CameraArg(argc, 2, args, "camera_set_proj_mat");
    qxMatrix m;
    if (camera != nullptr && MatrixArg(args, "camera_set_proj_mat", &m)) camera->SetProjMat(m);
}

// A new one-row array of the 16 elements.
void SetMatrixResult(RValue& result, const qxMatrix& m)
{
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    // Last cell first, so the row grows once.
    for (int i = 15; i >= 0; --i) {
        RValue cell;
        cell.val = m.m[i];
        cell.flags = 0;
        cell.kind = VALUE_REAL;
        SET_RValue_Array(&result, &cell, i);
    }
}

void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    if (const CCamera* camera = CameraArg(argc, 1, args, "camera_get_view_mat"))
        SetMatrixResult(result, camera->GetViewMat());
}

void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    if (const CCamera* camera = CameraArg(argc, 1, args, "camera_get_proj_mat"))
        SetMatrixResult(result, camera->GetProjMat());
}

// --- setters and getters of single fields ---

// A setter of two floats; dirty: whether the view must be rebuilt from the
// new values at the camera's next update.
#define CAMERA_SET_PAIR(body, name, setA, setB, dirty)                               \
    void body(RValue& result, CInstance*, CInstance*, int argc, RValue* args)        \
    {                                                                                \
        Minus1(result);                                                              \
        CCamera* camera = CameraArg(argc, 3, args, name);                            \
        if (camera == nullptr) return;                                               \
        camera->setA(QXGetFloat(args, 1));                                           \
        camera->setB(QXGetFloat(args, 2));                                           \
        if (dirty) camera->SetViewDirty();                                           \
    }

CAMERA_SET_PAIR(F_CameraSetViewPos, "camera_set_view_pos", SetViewX, SetViewY, true)
CAMERA_SET_PAIR(F_CameraSetViewSize, "camera_set_view_size", SetViewWidth, SetViewHeight, true)
CAMERA_SET_PAIR(F_CameraSetViewSpeed, "camera_set_view_speed", SetSpeedX, SetSpeedY, false)
CAMERA_SET_PAIR(F_CameraSetViewBorder, "camera_set_view_border", SetBorderX, SetBorderY, false)
#undef CAMERA_SET_PAIR

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Minus1(result);
    CCamera* camera = CameraArg(argc, 2, args, "camera_set_view_angle");
    if (camera == nullptr) return;
    camera->SetViewAngle(QXGetFloat(args, 1));
    camera->SetViewDirty();
}

// A setter of one integer field.
#define CAMERA_SET_INT(body, name, set)                                        \
    void body(RValue& result, CInstance*, CInstance*, int argc, RValue* args)  \
    {                                                                          \
        Minus1(result);                                                        \
        if (CCamera* camera = CameraArg(argc, 2, args, name))                  \
            camera->set(QXGetInt32(args, 1));                                  \
    }

CAMERA_SET_INT(F_CameraSetViewTarget, "camera_set_view_target", SetTarget)
CAMERA_SET_INT(F_CameraSetUpdateScript, "camera_set_update_script", SetUpdateScript)
CAMERA_SET_INT(F_CameraSetBeginScript, "camera_set_begin_script", SetBeginScript)
CAMERA_SET_INT(F_CameraSetEndScript, "camera_set_end_script", SetEndScript)
#undef CAMERA_SET_INT

// A getter of one field as a number; -1 for an unknown camera.
#define CAMERA_GET(body, name, get)                                            \
    void body(RValue& result, CInstance*, CInstance*, int argc, RValue* args)  \
    {                                                                          \
        Minus1(result);                                                        \
        if (const CCamera* camera = CameraArg(argc, 1, args, name))            \
            Builtin_SetReal(&result, static_cast<double>(camera->get()));      \
    }

CAMERA_GET(F_CameraGetUpdateScript, "camera_get_update_script", GetUpdateScript)
CAMERA_GET(F_CameraGetBeginScript, "camera_get_begin_script", GetBeginScript)
CAMERA_GET(F_CameraGetEndScript, "camera_get_end_script", GetEndScript)
CAMERA_GET(F_CameraGetViewX, "camera_get_view_x", GetViewX)
CAMERA_GET(F_CameraGetViewY, "camera_get_view_y", GetViewY)
CAMERA_GET(F_CameraGetViewWidth, "camera_get_view_width", GetViewWidth)
CAMERA_GET(F_CameraGetViewHeight, "camera_get_view_height", GetViewHeight)
CAMERA_GET(F_CameraGetViewSpeedX, "camera_get_view_speed_x", GetSpeedX)
CAMERA_GET(F_CameraGetViewSpeedY, "camera_get_view_speed_y", GetSpeedY)
CAMERA_GET(F_CameraGetViewBorderX, "camera_get_view_border_x", GetBorderX)
CAMERA_GET(F_CameraGetViewBorderY, "camera_get_view_border_y", GetBorderY)
CAMERA_GET(F_CameraGetViewAngle, "camera_get_view_angle", GetViewAngle)
CAMERA_GET(F_CameraGetViewTarget, "camera_get_view_target", GetTarget)
#undef CAMERA_GET

// --- the views of the current room ---

// The view index of argument 0 when it names one of the eight views. An
// index outside them acts on no view (rather than on view 0), and a call
// without the arguments it reads does nothing.
bool ViewIndex(int argc, int need, const RValue* args, int* index)
{
    if (argc < need) return false;
    *index = QXGetInt32(args, 0);
    return *index >= 0 && *index < CRoom::kSlots;
}

// The getters leave the result untouched for an index that names no view.
#define VIEW_GET(body, accessor)                                               \
    void body(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) \
    {                                                                          \
        int index = 0;                                                         \
        if (ViewIndex(argc, 1, args, &index)) accessor(self, index, &result);  \
    }

// The setters take the value as a number; the accessor rounds it.
#define VIEW_SET(body, accessor)                                               \
    void body(RValue&, CInstance* self, CInstance*, int argc, RValue* args)    \
    {                                                                          \
        int index = 0;                                                         \
        if (!ViewIndex(argc, 2, args, &index)) return;                         \
        RValue value;                                                          \
        value.val = QXGetReal(args, 1);                                        \
        value.flags = 0;                                                       \
        value.kind = VALUE_REAL;                                               \
        accessor(self, index, &value);                                         \
    }

VIEW_GET(F_ViewGetCamera, GV_ViewCamera)
VIEW_GET(F_ViewGetVisible, GV_ViewVisible)
VIEW_GET(F_ViewGetXport, GV_ViewXport)
VIEW_GET(F_ViewGetYport, GV_ViewYport)
VIEW_GET(F_ViewGetWport, GV_ViewWport)
VIEW_GET(F_ViewGetHport, GV_ViewHport)
VIEW_GET(F_ViewGetSurfaceId, GV_ViewSurfaceID)
VIEW_SET(F_ViewSetCamera, SV_ViewCamera)
VIEW_SET(F_ViewSetVisible, SV_ViewVisible)
VIEW_SET(F_ViewSetXport, SV_ViewXport)
VIEW_SET(F_ViewSetYport, SV_ViewYport)
VIEW_SET(F_ViewSetWport, SV_ViewWport)
VIEW_SET(F_ViewSetHport, SV_ViewHport)
VIEW_SET(F_ViewSetSurfaceId, SV_ViewSurfaceID)
#undef VIEW_GET
#undef VIEW_SET

}  // namespace

// The order fixes the ids. camera_create_view is registered with 4 although
// it takes 4 to 10: the body checks only the lower bound.
void CCameraManager::SetupZVLFunctions()
{
    Function_Add("camera_create", F_CameraCreate, 0, true);
    Function_Add("camera_create_view", F_CameraCreateView, 4, true);
    Function_Add("camera_destroy", F_CameraDestroy, 1, true);
    Function_Add("camera_apply", F_CameraApply, 1, true);
    Function_Add("camera_get_active", F_CameraGetActive, 0, true);
    Function_Add("camera_get_default", F_CameraGetDefault, 0, true);
    Function_Add("camera_set_default", F_CameraSetDefault, 1, true);
    Function_Add("camera_set_view_mat", F_CameraSetViewMat, 2, true);
    Function_Add("camera_set_proj_mat", F_CameraSetProjMat, 2, true);
    Function_Add("camera_set_update_script", F_CameraSetUpdateScript, 2, true);
    Function_Add("camera_set_begin_script", F_CameraSetBeginScript, 2, true);
    Function_Add("camera_set_end_script", F_CameraSetEndScript, 2, true);
    Function_Add("camera_set_view_pos", F_CameraSetViewPos, 3, true);
    Function_Add("camera_set_view_size", F_CameraSetViewSize, 3, true);
    Function_Add("camera_set_view_speed", F_CameraSetViewSpeed, 3, true);
    Function_Add("camera_set_view_border", F_CameraSetViewBorder, 3, true);
    Function_Add("camera_set_view_angle", F_CameraSetViewAngle, 2, true);
    Function_Add("camera_set_view_target", F_CameraSetViewTarget, 2, true);
    Function_Add("camera_get_view_mat", F_CameraGetViewMat, 1, true);
    Function_Add("camera_get_proj_mat", F_CameraGetProjMat, 1, true);
    Function_Add("camera_get_update_script", F_CameraGetUpdateScript, 1, true);
    Function_Add("camera_get_begin_script", F_CameraGetBeginScript, 1, true);
    Function_Add("camera_get_end_script", F_CameraGetEndScript, 1, true);
    Function_Add("camera_get_view_x", F_CameraGetViewX, 1, true);
    Function_Add("camera_get_view_y", F_CameraGetViewY, 1, true);
    Function_Add("camera_get_view_width", F_CameraGetViewWidth, 1, true);
    Function_Add("camera_get_view_height", F_CameraGetViewHeight, 1, true);
    Function_Add("camera_get_view_speed_x", F_CameraGetViewSpeedX, 1, true);
    Function_Add("camera_get_view_speed_y", F_CameraGetViewSpeedY, 1, true);
    Function_Add("camera_get_view_border_x", F_CameraGetViewBorderX, 1, true);
    Function_Add("camera_get_view_border_y", F_CameraGetViewBorderY, 1, true);
    Function_Add("camera_get_view_angle", F_CameraGetViewAngle, 1, true);
    Function_Add("camera_get_view_target", F_CameraGetViewTarget, 1, true);
    Function_Add("view_get_camera", F_ViewGetCamera, 1, true);
    Function_Add("view_get_visible", F_ViewGetVisible, 1, true);
    Function_Add("view_get_xport", F_ViewGetXport, 1, true);
    Function_Add("view_get_yport", F_ViewGetYport, 1, true);
    Function_Add("view_get_wport", F_ViewGetWport, 1, true);
    Function_Add("view_get_hport", F_ViewGetHport, 1, true);
    Function_Add("view_get_surface_id", F_ViewGetSurfaceId, 1, true);
    Function_Add("view_set_camera", F_ViewSetCamera, 2, true);
    Function_Add("view_set_visible", F_ViewSetVisible, 2, true);
    Function_Add("view_set_xport", F_ViewSetXport, 2, true);
    Function_Add("view_set_yport", F_ViewSetYport, 2, true);
    Function_Add("view_set_wport", F_ViewSetWport, 2, true);
    Function_Add("view_set_hport", F_ViewSetHport, 2, true);
    Function_Add("view_set_surface_id", F_ViewSetSurfaceId, 2, true);
}
