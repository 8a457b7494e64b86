/*
 * Holds a camera's view and projection matrices together with their inverses and product, derives
 * them from a view rectangle, and hands them to the graphics layer. CameraUpdate runs the update
 * script, or follows a target and rebuilds; the builders go through SetViewMat and SetProjMat,
 * which refresh the cached matrices and the 2D flag. ApplyMatrices relies on those caches, so
 * matrices must be changed through the setters before it runs. The last part writes the whole
 * state to a buffer and reads it back in the same order.
 */
#include "room/camera.h"

#include <algorithm>
#include <cmath>

#include "code/events.h"
#include "code/script.h"
#include "data/buffer.h"
#include "object/object_base.h"
#include "render/graphics.h"
#include "render/render_target.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "value/conversion.h"
#include "value/degrees.h"
#include "value/object_hooks.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// The root is found as sq times its reciprocal root: (3, 4, 0) gives 25 * 0.2 = 5. Zero is handled
// apart, since its reciprocal root is not finite.
float Length(float x, float y, float z)
{
    const float sq = x * x + y * y + z * z;
    return sq > 0.0f ? sq * ReciprocalSqrt(sq) : 0.0f;
}

// Scales to length 1, so (3, 4, 0) becomes (0.6, 0.8, 0). A zero vector comes back unchanged, and
// the negated test sends NaN the same way.
qxVector3 Normalised(float x, float y, float z)
{
    const float sq = x * x + y * y + z * z;
    if (!(sq > 0.0f)) return {x, y, z};
    const float r = ReciprocalSqrt(sq);
    return {x * r, y * r, z * r};
}

void Zero(qxMatrix& m)
{
    for (float& e : m.m) e = 0.0f;
}

// The first live instance the target names, or null.
CInstance* FollowedInstance(int target)
{
    // Targets from 100000 up are instance ids; anything lower is an object index, for which the
    // first live instance in the object's list is used.
    if (target > 99999) {
        CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(target));
        if (instance == nullptr || instance->i_marked || instance->i_deactivated) return nullptr;
        return instance;
    }
    CObjectZV* object = Object_Data(target);
    if (object == nullptr) return nullptr;
    for (auto* node = object->m_instances.m_pFirst; node != nullptr; node = node->m_pNext) {
        CInstance* instance = node->m_pObj;
        if (instance == nullptr) return nullptr;
        if (!instance->i_marked && !instance->i_deactivated) return instance;
    }
    return nullptr;
}

// One axis of the follow: keep the instance position p inside the border,
// clamp to the room size, then limit the move to the speed.
float FollowAxis(float p, float v, float size, float border, float speed, int roomSize)
{
    // With v 0, size 100, border 20 and p 90, the far edge is passed (110 > 100), so n becomes 10;
    // a speed of 4 then cuts it to 4. When the two borders fill the view, as with border 50, the
    // instance is centred instead.
    float n;
    if (2.0f * border >= size)
        n = p - size / 2.0f;
    else if (p - border < v)
        n = p - border;
    else if (p + border > v + size)
        n = p + border - size;
    else
        n = v;
    // The far edge is applied last and wins: a view of 400 in a room of 300 ends at -100, not 0.
    n = std::max(n, 0.0f);
    if (static_cast<float>(roomSize) < n + size) n = static_cast<float>(roomSize) - size;
    // A negative speed means no limit, and 0 holds the axis still. As the limit comes after the
    // room clamp, a view that starts outside the room may need several updates to get back in.
    if (speed >= 0.0f) {
        if (n < v && v - n > speed) n = v - speed;
        if (v < n && n - v > speed) n = v + speed;
    }
    return n;
}

}  // namespace

// The outputs are written only when the result is true. A negative target, or one with no live
// instance, gives false and leaves them alone.
bool Camera_Follow(int target, const FollowRect& rect, float* newX, float* newY)
{
    if (target < 0) return false;
    CInstance* instance = FollowedInstance(target);
    if (instance == nullptr) return false;
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(true);
    // Rounding down gives whole positions to follow, so 10.7 counts as 10 and -0.5 as -1.
    const float ix = std::floor(instance->i_x);
    const float iy = std::floor(instance->i_y);
    const int roomW = Run_Room != nullptr ? Run_Room->m_Width : 0;
    const int roomH = Run_Room != nullptr ? Run_Room->m_Height : 0;
    *newX = FollowAxis(ix, rect.x, rect.w, rect.borderX, rect.speedX, roomW);
    *newY = FollowAxis(iy, rect.y, rect.h, rect.borderY, rect.speedY, roomH);
    return true;
}

// The two product matrices start as zeros, not as the identity that the view and projection would
// give, until the first SetViewMat or SetProjMat computes them.
CCamera::CCamera()
{
    qxMatrix::SetIdentity(m_projMat);
    qxMatrix::SetIdentity(m_viewMat);
    Zero(m_viewProjMat);
    qxMatrix::SetIdentity(m_invProjMat);
    qxMatrix::SetIdentity(m_invViewMat);
    Zero(m_invViewProjMat);
}

void CCamera::UpdateProducts()
{
    // Vectors are rows here, so the view comes before the projection. Invert works in place, which
    // is why the product is copied first.
    qxMatrix::Multiply(m_viewProjMat, m_viewMat, m_projMat);
    m_invViewProjMat = m_viewProjMat;
    m_invViewProjMat.Invert();
    Update2D();
}

// Keeps the inverse, the products and the 2D flag in step with the view; writing m_viewMat
// directly would leave them stale.
void CCamera::SetViewMat(const qxMatrix& m)
{
    m_viewMat = m;
    m_invViewMat = m;
    m_invViewMat.Invert();
    UpdateProducts();
}

void CCamera::SetProjMat(const qxMatrix& m)
{
    m_projMat = m;
    m_invProjMat = m;
    m_invProjMat.Invert();
    UpdateProducts();
}

void CCamera::Update2D()
{
    const float* p = m_projMat.m;
    const float* v = m_viewMat.m;
    // In the projection, p[11] must be zero so that depth causes no perspective divide, and the
    // other elements so that the axes don't mix. In the view, depth must not depend on x or y;
    // turning about the z axis keeps that true. The tests are exact, so even a tiny value clears
    // the flag.
    m_is2D = p[11] == 0.0f && p[4] == 0.0f && p[8] == 0.0f && p[1] == 0.0f && p[9] == 0.0f && p[2] == 0.0f &&
             p[6] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
}

// The eye sits 16000 in front of the z = 0 plane with a depth range of 1 to 32000, so z from
// -15999 to 16000 is covered. The angle only turns the up vector: 0 gives (0, 1, 0) and 90 gives
// (-1, 0, 0).
void CCamera::Build2DView(float cx, float cy)
{
    const float a = m_angle * -kDegToRad;
    qxMatrix look;
    qxMatrix ortho;
    qxMatrix::LookAtLH(look, {cx, cy, -16000.0f}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    qxMatrix::OrthoLH(ortho, m_viewWidth, m_viewHeight, 1.0f, 32000.0f);
    // After this call the product still pairs the new view with the old projection; SetProjMat
    // completes it.
    SetViewMat(look);
    SetProjMat(ortho);
}

void CCamera::Build3DView(float cx, float cy)
{
    const float a = m_angle * -kDegToRad;
    qxMatrix look;
    qxMatrix perspective;
    // The eye stands one view width away and the frustum is 1 wide at distance 1, so a 640 by 480
    // view shows just that area at z = 0.
    qxMatrix::LookAtLH(look, {cx, cy, -m_viewWidth}, {cx, cy, 0.0f}, {std::sin(a), std::cos(a), 0.0f});
    qxMatrix::PerspectiveLH(perspective, 1.0f, -(m_viewHeight / m_viewWidth), 1.0f, 32000.0f);
    SetViewMat(look);
    SetProjMat(perspective);
}

void CCamera::RebuildView()
{
    // The builders aim at the centre: x 100 with width 640 gives 420. The current projection picks
    // the builder, which then replaces both matrices, including ones set directly.
    const float cx = m_viewX + m_viewWidth / 2.0f;
    const float cy = m_viewY + m_viewHeight / 2.0f;
    if (IsOrthoProj())
        Build2DView(cx, cy);
    else
        Build3DView(cx, cy);
}

void CCamera::ApplyMatrices()
{
    float left, top, w, h, angle;
    if (IsOrthoProj()) {
        // The rectangle is recovered from the matrices, as they may have been set without it. Clip
        // space runs from -1 to 1, so a row of the inverse is half the view: 320 doubles to 640,
        // and an eye at x 420 puts the left edge at 100.
        const float* f = m_invViewProjMat.m;
        w = Length(2.0f * f[0], 2.0f * f[1], 2.0f * f[2]);
        h = Length(2.0f * f[4], 2.0f * f[5], 2.0f * f[6]);
        left = m_invViewMat.m[12] - w / 2.0f;
        top = m_invViewMat.m[13] - h / 2.0f;
        // The cosine can leave [-1, 1] by a rounding step; acos would give NaN.
        const float c = h != 0.0f ? std::clamp(2.0f * f[5] / h, -1.0f, 1.0f) : 1.0f;
        float radians = std::acos(c);
        // The arc cosine covers only half a turn, so the sign of f[4] picks the other half: 90
        // degrees becomes 270.
        if (h != 0.0f && 2.0f * f[4] / h < 0.0f) radians = 6.2831855f - radians;
        angle = radians * kRadToDeg;
    } else {
        // A perspective view has no single rectangle, so the whole room stands in for it, or 1 by
        // 1 when there is no room.
        left = 0.0f;
        top = 0.0f;
        w = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Width) : 1.0f;
        h = Run_Room != nullptr ? static_cast<float>(Run_Room->m_Height) : 1.0f;
        angle = 0.0f;
    }
    g_ViewAreaX = left;
    g_ViewAreaY = top;
    g_ViewAreaW = w;
    g_ViewAreaH = h;
    g_ViewAreaA = angle;
    SetViewExtents(left, top, w, h, angle);
    Graphics::SetMatrix(MATRIX_VIEW, m_viewMat);
    // Any flip is made on a copy, so m_projMat and the matrices derived from it keep their values.
    qxMatrix projection = m_projMat;
    if (g_RenderTargetActive != -1) {
        // The window's y axis runs up: negate the projection's y column.
        for (int row = 0; row < 4; ++row) projection.m[4 * row + 1] = -projection.m[4 * row + 1];
    }
    Graphics::SetMatrix(MATRIX_PROJECTION, projection);
}

void CCamera::ExecuteScript(int script)
{
    if (script == -1) return;
    // The script sees this camera's id in Current_Object. The old value is put back afterwards,
    // even when there is no instance to run the script on.
    const int savedObject = Current_Object;
    Current_Object = m_id;
    CInstance* self = g_fJSGarbageCollection ? reinterpret_cast<CInstance*>(g_pGlobal) : g_CM.GetScriptInstance();
    if (self != nullptr) Script_PerformDroppingResult(script, self);
    Current_Object = savedObject;
}

void CCamera::Begin()
{
    ExecuteScript(m_beginScript);
}

void CCamera::End()
{
    ExecuteScript(m_endScript);
}

void CCamera::CameraUpdate()
{
    // An update script replaces the built-in behaviour: neither the follow nor the rebuild below
    // runs.
    if (m_updateScript != -1) {
        ExecuteScript(m_updateScript);
        return;
    }
    if (m_target < 0) {
        if (m_viewDirty) RebuildView();
        return;
    }
    const FollowRect rect = {m_viewX, m_viewY, m_viewWidth, m_viewHeight, m_borderX, m_borderY, m_speedX, m_speedY};
    float nx = 0.0f;
    float ny = 0.0f;
    // When the target has no live instance the camera stays where it was, matrices included.
    if (!Camera_Follow(m_target, rect, &nx, &ny)) return;
    m_viewX = nx;
    m_viewY = ny;
    RebuildView();
}

qxVector3 CCamera::GetCamPos() const
{
    // The last row of the inverse view is the eye position in the world.
    return {m_invViewMat.m[12], m_invViewMat.m[13], m_invViewMat.m[14]};
}

qxVector3 CCamera::GetCamDir() const
{
    // The view's columns hold the camera's axes in world space, with forward third; after
    // Build2DView this is (0, 0, 1). It is normalised because SetViewMat accepts scaled matrices
    // too.
    return Normalised(m_viewMat.m[2], m_viewMat.m[6], m_viewMat.m[10]);
}

qxVector3 CCamera::GetCamUp() const
{
    return Normalised(m_viewMat.m[1], m_viewMat.m[5], m_viewMat.m[9]);
}

qxVector3 CCamera::GetCamRight() const
{
    return Normalised(m_viewMat.m[0], m_viewMat.m[4], m_viewMat.m[8]);
}

// --- Saved-game record ------------------------------------------------------

namespace {

void WriteS32(IBuffer* buffer, int32_t v)
{
    RValue value;
    value.val = static_cast<double>(v);
    value.flags = 0;
    value.kind = VALUE_REAL;
    buffer->Write(eBuffer_S32, &value);
}

void WriteF32(IBuffer* buffer, float v)
{
    RValue value;
    value.val = static_cast<double>(v);
    value.flags = 0;
    value.kind = VALUE_REAL;
    buffer->Write(eBuffer_F32, &value);
}

// One value of the type; false when the buffer has no more.
bool ReadValue(IBuffer* buffer, eBuffer_Type type, RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return buffer->Read(type, out) == 0;
}

// On a failed read the target keeps its old value; ReadF32 and ReadFlag do the same.
bool ReadS32(IBuffer* buffer, int32_t* v)
{
    RValue value;
    if (!ReadValue(buffer, eBuffer_S32, &value)) return false;
    *v = QXGetInt32(&value, 0);
    return true;
}

bool ReadF32(IBuffer* buffer, float* v)
{
    RValue value;
    if (!ReadValue(buffer, eBuffer_F32, &value)) return false;
    *v = QXGetFloat(&value, 0);
    return true;
}

bool ReadFlag(IBuffer* buffer, bool* v)
{
    RValue value;
    if (!ReadValue(buffer, eBuffer_S32, &value)) return false;
    *v = QXGetBool(&value, 0);
    return true;
}

void SerializeMatrix(const qxMatrix& m, IBuffer* buffer)
{
    for (float e : m.m) WriteF32(buffer, e);
}

bool DeSerializeMatrix(qxMatrix& m, IBuffer* buffer)
{
    for (float& e : m.m)
        if (!ReadF32(buffer, &e)) return false;
    return true;
}

}  // namespace

// The order is the format, and DeSerialize must mirror it. The inverses and products are stored
// too, so loading needs no recomputation.
void CCamera::Serialize(IBuffer* buffer) const
{
    WriteS32(buffer, m_id);
    SerializeMatrix(m_projMat, buffer);
    SerializeMatrix(m_viewMat, buffer);
    SerializeMatrix(m_viewProjMat, buffer);
    SerializeMatrix(m_invProjMat, buffer);
    SerializeMatrix(m_invViewMat, buffer);
    SerializeMatrix(m_invViewProjMat, buffer);
    for (float v : {m_viewX, m_viewY, m_viewWidth, m_viewHeight, m_speedX, m_speedY, m_borderX, m_borderY, m_angle})
        WriteF32(buffer, v);
    for (int32_t v : {m_target, m_beginScript, m_endScript, m_updateScript}) WriteS32(buffer, v);
    WriteS32(buffer, m_is2D ? 1 : 0);
    WriteS32(buffer, m_viewDirty ? 1 : 0);
}

// Stops at the first value that can't be read, leaving the fields before it already overwritten,
// so after false the camera holds a mix of old and new state.
bool CCamera::DeSerialize(IBuffer* buffer)
{
    if (!ReadS32(buffer, &m_id)) return false;
    for (qxMatrix* m : {&m_projMat, &m_viewMat, &m_viewProjMat, &m_invProjMat, &m_invViewMat, &m_invViewProjMat})
        if (!DeSerializeMatrix(*m, buffer)) return false;
    for (float* v : {&m_viewX, &m_viewY, &m_viewWidth, &m_viewHeight, &m_speedX, &m_speedY, &m_borderX, &m_borderY,
                     &m_angle})
        if (!ReadF32(buffer, v)) return false;
    for (int32_t* v : {&m_target, &m_beginScript, &m_endScript, &m_updateScript})
        if (!ReadS32(buffer, v)) return false;
    return ReadFlag(buffer, &m_is2D) && ReadFlag(buffer, &m_viewDirty);
}
