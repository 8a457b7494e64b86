#pragma once
// 3D mode and the script-level face of the device's view, projection and
// world matrices: the 3D switch and the depth of 2D drawing, the projection
// and world-transform setters with their stack of saved world matrices,
// the view frustum, and the matrix stack of layer-format games (a value
// stack the game multiplies into and reads back; it never touches the
// device). Angles are degrees. Main thread only.
#include "render/matrix.h"

// True while 3D mode is on; false at start.
extern bool GR_3DMode;

// Switches 3D mode (flushing first when it changes): perspective views and
// the depth test follow it. Always true.
bool GR_3D_Set_Mode(bool on);
// Clears depth and stencil while 3D mode is on.
void GR_3D_Clear_Z();
// The z of 2D drawing: the depth clamped to -16000..16000 while 3D mode is
// on or in layer-format games, else 0.
void GR_3D_Set_Depth(float depth);

// View and projection setters. s below is g_RenderTargetActive (1 for the
// window, -1 for a surface).
void GR_3D_Projection_LookAt(float xf, float yf, float zf, float xt, float yt, float zt, float xu, float yu,
                             float zu);
void GR_3D_Projection_LookAt_Ext(float xf, float yf, float zf, float xt, float yt, float zt, float xu, float yu,
                                 float zu, float angle, float aspect, float znear, float zfar);
void GR_3D_Projection_Ortho(float x, float y, float w, float h, float angle);
void GR_3D_Projection_Perspective(float x, float y, float w, float h, float angle);

// The world matrix: the set forms replace it, the add forms apply the new
// transform after it (world := world * T).
void GR_3D_Transform_Set(const qxMatrix& transform);
void GR_3D_Transform_Add(const qxMatrix& transform);
// The transforms the d3d_transform built-ins build (the axis form negates
// its angle, so about (0, 0, 1) it equals the z rotation).
qxMatrix Transform_Translation(float x, float y, float z);
qxMatrix Transform_Scaling(float x, float y, float z);
qxMatrix Transform_RotationX(float degrees);
qxMatrix Transform_RotationY(float degrees);
qxMatrix Transform_RotationZ(float degrees);
qxMatrix Transform_RotationAxis(float x, float y, float z, float degrees);

// The stack of saved world matrices (51 entries).
void GR_3D_Transform_Stack_Clear();
bool GR_3D_Transform_Stack_Empty();
bool GR_3D_Transform_Stack_Push();
bool GR_3D_Transform_Stack_Pop();
bool GR_3D_Transform_Stack_Top();
bool GR_3D_Transform_Stack_Discard();
// The point under the world matrix (no division by w).
void GR_3D_TransformVertex(float& x, float& y, float& z);
// The point (x, y, z) under m, as GR_3D_TransformVertex.
void TransformPoint(const qxMatrix& m, float& x, float& y, float& z);

// matrix_build: rotation about y, then x, then z, then the scaling along
// the axes it maps into, then the translation.
qxMatrix Matrix_Build(float x, float y, float z, float xr, float yr, float zr, float xs, float ys, float zs);

// The frustum planes (left, right, top, bottom, near, far), each
// (a, b, c, d) normalised so a*x + b*y + c*z + d is the signed distance.
extern float g_Frustrum[6][4];
void BuildFrustum(const qxMatrix& viewProjection);
// 1 when the sphere is not wholly outside any plane, else 0.
float Frustum_TestSphere(float x, float y, float z, float radius);

// The matrix stack of layer-format games: entries 0..50, entry 0 the bottom.
constexpr int kMatrixStackTop = 50;
extern qxMatrix g_matstack[kMatrixStackTop + 1];
extern int g_matstacktop;
// Back to the single identity entry.
void MatrixStack_Clear();
