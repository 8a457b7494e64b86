/*
 * Switches 3D drawing on and off, sets the view, projection and world matrices, and tests spheres
 * against view planes. The projection functions build a view and a projection with qxMatrix and
 * hand both to Graphics. World transforms are read back from Graphics, changed and set again, and
 * a separate stack saves and restores them. BuildFrustum has to fill g_Frustrum before
 * Frustum_TestSphere can give answers for a camera.
 */
#include "render/mode_3d.h"

#include <algorithm>
#include <cmath>

#include "render/graphics.h"
#include "render/matrix.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/degrees.h"
#include "value/game_format.h"

bool GR_3DMode = false;
float g_Frustrum[6][4] = {
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
};
qxMatrix g_matstack[kMatrixStackTop + 1] = {};
int g_matstacktop = 0;

namespace {

constexpr int kTransformStackTop = 50;

// The top is the index of the last saved matrix, with -1 for empty, so indices 0 to 50 hold up to
// 51 matrices.
qxMatrix g_mstack[kTransformStackTop + 1] = {};
int g_mstacktop = -1;

void SetIgnoreCull(bool on)
{
    // The hook is optional; without one the request is dropped.
    if (g_SurfaceTargetHooks.setIgnoreCull != nullptr) g_SurfaceTargetHooks.setIgnoreCull(on);
}

void SetDeviceMatrix(int slot, const qxMatrix& m)
{
    // The room extents are marked dirty along with the matrix, since a new matrix can change what
    // is visible.
    Graphics::SetMatrix(slot, m);
    DirtyRoomExtents();
}

qxMatrix World()
{
    qxMatrix w;
    Graphics::GetMatrix(MATRIX_WORLD, w);
    return w;
}

// The view of a 2D rectangle seen from distance `eye` in front of z = 0.
void RectangleView(float x, float y, float w, float h, float angle, float eye)
{
    const float cx = w * 0.5f + x;
    const float cy = 0.5f * h + y;
    // The angle is negated and turned into the up vector: 0 gives (0, 1, 0) and 90 gives (-1, 0,
    // 0). This rolls the view about the rectangle's centre.
    const float theta = angle * -kDegToRad;
    qxMatrix view;
    qxMatrix::LookAtLH(view, {cx, cy, eye}, {cx, cy, 0.0f}, {std::sin(theta), std::cos(theta), 0.0f});
    SetDeviceMatrix(MATRIX_VIEW, view);
}

}  // namespace

bool GR_3D_Set_Mode(bool on)
{
    if (on != GR_3DMode) {
        // Flushed before any setting changes, so that vertices batched so far are drawn under the
        // mode they were queued in. Asking for the current mode again costs no flush.
        Graphics::Flush();
        GR_3DMode = on;
        GR_D3D_Set_Perspective(on);
        SetZBuffer(GR_3DMode);
    }
    return true;
}

void GR_3D_Clear_Z()
{
    if (GR_3DMode) Graphics::Clear(0, 1.0f, 0, CLEAR_DEPTH | CLEAR_STENCIL);
}

void GR_3D_Set_Depth(float depth)
{
    // Outside 3D mode the depth is forced to 0 unless g_isOrvex is set. The limits match the far
    // side of the orthographic projection below.
    if (GR_3DMode || g_isOrvex)
        GR_Depth = std::clamp(depth, -16000.0f, 16000.0f);
    else
        GR_Depth = 0.0f;
}

void GR_3D_Projection_LookAt(float xf, float yf, float zf, float xt, float yt, float zt, float xu, float yu,
                             float zu)
{
    qxMatrix view;
    qxMatrix::LookAtLH(view, {xf, yf, zf}, {xt, yt, zt}, {xu, yu, zu});
    SetDeviceMatrix(MATRIX_VIEW, view);
}

void GR_3D_Projection_LookAt_Ext(float xf, float yf, float zf, float xt, float yt, float zt, float xu, float yu,
                                 float zu, float angle, float aspect, float znear, float zfar)
{
    GR_3D_Projection_LookAt(xf, yf, zf, xt, yt, zt, xu, yu, zu);
    const float s = static_cast<float>(g_RenderTargetActive);
    qxMatrix projection;
    // The factor goes into both angle and aspect. If it is -1, the tangent and the aspect both
    // change sign, so m[0] keeps its sign and only the y scale flips.
    qxMatrix::PerspectiveFovLH(projection, angle * kDegToRad * s, s * aspect, znear, zfar);
    SetDeviceMatrix(MATRIX_PROJECTION, projection);
    SetIgnoreCull(false);
}

void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle)
{
    // The eye is at z = -16000, so view depth is z + 16000. With near 1 and far 32000, world z
    // from -15999 to 16000 is in range.
    RectangleView(x, y, w, h, angle, -16000.0f);
    const float s = static_cast<float>(g_RenderTargetActive);
    qxMatrix projection;
    // With a factor of 1 the height is negative, which makes larger y go down the screen.
    qxMatrix::OrthoLH(projection, w, -(s * h), 1.0f, 32000.0f);
    SetDeviceMatrix(MATRIX_PROJECTION, projection);
    SetIgnoreCull(true);
}

void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle)
{
    // The eye stands w away and the near plane at distance 1 is 1 wide, so at z = 0 the view is
    // exactly w wide and h high. The rectangle therefore fills the target, and w must not be 0.
    RectangleView(x, y, w, h, angle, -w);
    const float s = static_cast<float>(g_RenderTargetActive);
    qxMatrix projection;
    qxMatrix::PerspectiveLH(projection, 1.0f, s * (h / w), 1.0f, 32000.0f);
    SetDeviceMatrix(MATRIX_PROJECTION, projection);
    SetIgnoreCull(false);
}

void GR_3D_Transform_Set(const qxMatrix& transform)
{
    SetDeviceMatrix(MATRIX_WORLD, transform);
}

void GR_3D_Transform_Add(const qxMatrix& transform)
{
    qxMatrix w = World();
    // The existing world matrix is on the left, so the added transform acts after those already in
    // place.
    qxMatrix::Multiply(w, w, transform);
    SetDeviceMatrix(MATRIX_WORLD, w);
}

qxMatrix Transform_Translation(float x, float y, float z)
{
    qxMatrix m;
    qxMatrix::SetTranslation(m, x, y, z);
    return m;
}

qxMatrix Transform_Scaling(float x, float y, float z)
{
    qxMatrix m;
    qxMatrix::SetScale(m, x, y, z);
    return m;
}

qxMatrix Transform_RotationX(float degrees)
{
    qxMatrix m;
    qxMatrix::SetXRotation(m, degrees);
    return m;
}

qxMatrix Transform_RotationY(float degrees)
{
    qxMatrix m;
    qxMatrix::SetYRotation(m, degrees);
    return m;
}

qxMatrix Transform_RotationZ(float degrees)
{
    qxMatrix m;
    qxMatrix::SetZRotation(m, degrees);
    return m;
}

qxMatrix Transform_RotationAxis(float x, float y, float z, float degrees)
{
    qxMatrix m;
    qxVector3 axis = {x, y, z};
    // The negation cancels the opposite sense of CreateRotationAxis, so turning about (0, 0, 1)
    // agrees with Transform_RotationZ.
    qxMatrix::CreateRotationAxis(m, axis, -degrees);
    return m;
}

void GR_3D_Transform_Stack_Clear()
{
    g_mstacktop = -1;
}

bool GR_3D_Transform_Stack_Empty()
{
    return g_mstacktop < 0;
}

bool GR_3D_Transform_Stack_Push()
{
    // When full, the push is refused and the saved matrices stay as they are.
    if (g_mstacktop >= kTransformStackTop) return false;
    g_mstack[++g_mstacktop] = World();
    return true;
}

bool GR_3D_Transform_Stack_Pop()
{
    if (g_mstacktop < 0) return false;
    SetDeviceMatrix(MATRIX_WORLD, g_mstack[g_mstacktop]);
    --g_mstacktop;
    return true;
}

bool GR_3D_Transform_Stack_Top()
{
    if (g_mstacktop < 0) return false;
    Graphics::SetMatrix(MATRIX_WORLD, g_mstack[g_mstacktop]);
    return true;
}

// Drops the top entry without loading it; the world matrix stays as it is.
bool GR_3D_Transform_Stack_Discard()
{
    if (g_mstacktop < 0) return false;
    --g_mstacktop;
    return true;
}

void TransformPoint(const qxMatrix& m, float& x, float& y, float& z)
{
    // Copied first, because x is overwritten before y and z are computed from it. The fourth
    // component is not computed, so no perspective division happens.
    const float px = x;
    const float py = y;
    const float pz = z;
    x = m.m[0] * px + m.m[4] * py + m.m[8] * pz + m.m[12];
    y = m.m[1] * px + m.m[5] * py + m.m[9] * pz + m.m[13];
    z = m.m[2] * px + m.m[6] * py + m.m[10] * pz + m.m[14];
}

void GR_3D_TransformVertex(float& x, float& y, float& z)
{
    TransformPoint(World(), x, y, z);
}

qxMatrix Matrix_Build(float x, float y, float z, float xr, float yr, float zr, float xs, float ys, float zs)
{
    qxMatrix r;
    // The order is Y, then X, then Z; another order gives a different orientation.
    qxMatrix::Multiply(r, Transform_RotationY(yr), Transform_RotationX(xr));
    qxMatrix::Multiply(r, r, Transform_RotationZ(zr));
    const float scale[3] = {xs, ys, zs};
    qxMatrix out = r;
    // Scaling whole columns applies the scale after the rotation, along the output axes. With zr =
    // 90 and xs = 2, (0, 1, 0) is first turned to (1, 0, 0) and then stretched to (2, 0, 0).
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out.m[4 * row + col] = r.m[4 * row + col] * scale[col];
    out.m[3] = out.m[7] = out.m[11] = 0.0f;
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
    out.m[15] = 1.0f;
    return out;
}

// The planes come out in the space m maps from, so a combined view and projection matrix gives
// world-space planes.
void BuildFrustum(const qxMatrix& m)
{
    // Column j of m is (m[j], m[4 + j], m[8 + j], m[12 + j]); each plane is
    // C3 plus or minus another column (near is C2 alone).
    const auto plane = [&m](float* out, float sign3, int j, float signJ) {
        // Each plane restates a clip test as a value that is at least 0 inside: left is w' + x' >=
        // 0. Near needs only z' >= 0 because depth starts at 0.
        for (int r = 0; r < 4; ++r) out[r] = sign3 * m.m[4 * r + 3] + signJ * m.m[4 * r + j];
    };
    plane(g_Frustrum[0], 1.0f, 0, 1.0f);   // left
    plane(g_Frustrum[1], 1.0f, 0, -1.0f);  // right
    plane(g_Frustrum[2], 1.0f, 1, -1.0f);  // top
    plane(g_Frustrum[3], 1.0f, 1, 1.0f);   // bottom
    plane(g_Frustrum[4], 0.0f, 2, 1.0f);   // near
    plane(g_Frustrum[5], 1.0f, 2, -1.0f);  // far
    for (float* p : g_Frustrum) {
        // Makes the normal unit length and scales the offset with it, so that the sphere test
        // measures real distances comparable with a radius.
        const float k = ReciprocalSqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int i = 0; i < 4; ++i) p[i] *= k;
    }
}

float Frustum_TestSphere(float x, float y, float z, float radius)
{
    for (const float* p : g_Frustrum) {
        const float d = (p[2] * z + p[1] * y) + (p[0] * x + radius) + p[3];
        // Rejected once the sphere lies wholly behind one plane; written as a negation so that a
        // NaN is rejected too. With plane (1, 0, 0, 5) and x = -6, radius 2 gives 1 and passes,
        // radius 0.5 gives -0.5 and fails. A sphere just outside a corner can still pass.
        if (!(d >= 0.0f)) return 0.0f;
    }
    return 1.0f;
}

void MatrixStack_Clear()
{
    // This stack is never empty after a clear: index 0 holds the identity, unlike the transform
    // stack, which goes back to -1.
    g_matstacktop = 0;
    qxMatrix::SetIdentity(g_matstack[0]);
}
