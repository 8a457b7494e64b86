#pragma once
// A camera: a rectangle of the room (position, size, rotation) turned into
// the view and projection matrices drawing goes through, with an optional
// follow target and the scripts run around its view's drawing.
//
// Matrices are qxMatrix values (row vectors, a*b applies a first). Main
// thread only.
#include <cstdint>

#include "render/matrix.h"

class IBuffer;

// Where a followed rectangle goes: the follow of cameras and of the legacy
// views of older-format rooms share it. Target above 99999 is an instance
// id, 0..99999 an object index (its first live instance). False, with the
// outputs untouched, when there is nothing live to follow.
struct FollowRect {
    float x, y, w, h;        // the current rectangle
    float borderX, borderY;  // distance the instance keeps from the edges
    float speedX, speedY;    // largest move per update; negative unlimited
};
bool Camera_Follow(int target, const FollowRect& rect, float* newX, float* newY);

class CCamera {
public:
    CCamera();

    // Setting a matrix also sets its inverse, the view-projection pair and
    // the is-2D flag.
    void SetViewMat(const qxMatrix& m);
    void SetProjMat(const qxMatrix& m);
    qxMatrix GetViewMat() const { return m_viewMat; }
    qxMatrix GetProjMat() const { return m_projMat; }
    qxMatrix GetViewProjMat() const { return m_viewProjMat; }
    qxMatrix GetInvViewMat() const { return m_invViewMat; }
    qxMatrix GetInvProjMat() const { return m_invProjMat; }
    qxMatrix GetInvViewProjMat() const { return m_invViewProjMat; }

    // Orthographic (2D) or perspective (3D) view centred on (cx, cy).
    void Build2DView(float cx, float cy);
    void Build3DView(float cx, float cy);
    // Rebuilds the view from the stored rectangle, orthographic or
    // perspective as the projection is.
    void RebuildView();
    void Update2D();
    // Hands the matrices to the graphics device and sets the view area and
    // room extents they show.
    void ApplyMatrices();
    // Runs the begin or end script (nothing for -1).
    void Begin();
    void End();
    void ExecuteScript(int script);
    // Per-frame update: the update script, else the follow of the target.
    void CameraUpdate();

    bool IsOrthoProj() const { return m_projMat.m[11] == 0.0f; }
    bool Is2D() const { return m_is2D; }
    bool IsViewDirty() const { return m_viewDirty; }
    void SetViewDirty() { m_viewDirty = true; }

    qxVector3 GetCamPos() const;
    qxVector3 GetCamDir() const;
    qxVector3 GetCamUp() const;
    qxVector3 GetCamRight() const;

    void Serialize(IBuffer* buffer) const;
    // False when the buffer ends before the record does.
    bool DeSerialize(IBuffer* buffer);

    void SetID(int id) { m_id = id; }
    int GetID() const { return m_id; }
    void SetViewX(float v) { m_viewX = v; }
    void SetViewY(float v) { m_viewY = v; }
    void SetViewWidth(float v) { m_viewWidth = v; }
    void SetViewHeight(float v) { m_viewHeight = v; }
    void SetSpeedX(float v) { m_speedX = v; }
    void SetSpeedY(float v) { m_speedY = v; }
    void SetBorderX(float v) { m_borderX = v; }
    void SetBorderY(float v) { m_borderY = v; }
    void SetViewAngle(float v) { m_angle = v; }
    void SetTarget(int v) { m_target = v; }
    void SetBeginScript(int v) { m_beginScript = v; }
    void SetEndScript(int v) { m_endScript = v; }
    void SetUpdateScript(int v) { m_updateScript = v; }
    float GetViewX() const { return m_viewX; }
    float GetViewY() const { return m_viewY; }
    float GetViewWidth() const { return m_viewWidth; }
    float GetViewHeight() const { return m_viewHeight; }
    float GetSpeedX() const { return m_speedX; }
    float GetSpeedY() const { return m_speedY; }
    float GetBorderX() const { return m_borderX; }
    float GetBorderY() const { return m_borderY; }
    float GetViewAngle() const { return m_angle; }
    int GetTarget() const { return m_target; }
    int GetBeginScript() const { return m_beginScript; }
    int GetEndScript() const { return m_endScript; }
    int GetUpdateScript() const { return m_updateScript; }

private:
    // Recomputes the products and inverses after a matrix changed.
    void UpdateProducts();

    int32_t m_id = -1;
    qxMatrix m_projMat;
    qxMatrix m_viewMat;
    qxMatrix m_viewProjMat;  // all zero until the first matrix change
    qxMatrix m_invProjMat;
    qxMatrix m_invViewMat;
    qxMatrix m_invViewProjMat;  // all zero until the first matrix change
    float m_viewX = 0.0f, m_viewY = 0.0f, m_viewWidth = 0.0f, m_viewHeight = 0.0f;
    float m_speedX = 0.0f, m_speedY = 0.0f;
    float m_borderX = 0.0f, m_borderY = 0.0f;
    float m_angle = 0.0f;
    int32_t m_target = -1;
    int32_t m_beginScript = -1;
    int32_t m_endScript = -1;
    int32_t m_updateScript = -1;
    bool m_is2D = true;
    bool m_viewDirty = false;
};
