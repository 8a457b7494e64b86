/*
 * Builds, multiplies, transposes and inverts the renderer's 4x4 matrices. The simple constructors
 * start from Zero or SetIdentity and then fill in the elements that differ, whereas LookAtLH
 * writes all sixteen itself. The three projections first pass their arguments through one shared
 * guard and fall back to the identity. Because points are row vectors, the signs and positions
 * below are transposed compared with column-vector textbooks.
 */
#include "render/matrix.h"
#include "value/degrees.h"

#include <cmath>
#include <cstring>

namespace {

// The length comes out as 1 only to the precision of ReciprocalSqrt. A zero vector has no
// direction, so callers need a non-zero one.
qxVector3 Normalised(const qxVector3& v)
{
    const float r = ReciprocalSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * r, v.y * r, v.z * r};
}

// Order matters: swapping a and b negates the result, which would mirror the axes LookAtLH builds.
qxVector3 Cross(const qxVector3& a, const qxVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const qxVector3& a, const qxVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Zero(qxMatrix& out)
{
    std::memset(out.m, 0, sizeof out.m);
}

// The guard of the three projections: a zero or not-a-number size, or near
// equal to (or not comparable with) far, gives the identity. Comparisons with
// a NaN are false, so they fall through to the identity too.
bool ProjectionArgumentsUsable(float a, float b, float zn, float zf)
{
    // Negative sizes pass on purpose of the test: a negative height or aspect mirrors that axis
    // rather than giving the identity. Near may also be larger than far.
    return (a < 0.0f || a > 0.0f) && (b < 0.0f || b > 0.0f) && (zn < zf || zn > zf);
}

}  // namespace

void qxMatrix::Multiply(qxMatrix& out, const qxMatrix& a, const qxMatrix& b)
{
    // The local result lets out be the same object as a or b; writing straight to out would
    // overwrite elements that later rows still read.
    qxMatrix r;
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) {
            r.m[4 * row + c] = a.m[4 * row] * b.m[c] + a.m[4 * row + 1] * b.m[4 + c] +
                               a.m[4 * row + 2] * b.m[8 + c] + a.m[4 * row + 3] * b.m[12 + c];
        }
    }
    out = r;
}

void qxMatrix::Transpose(qxMatrix& out, const qxMatrix& in)
{
    // Built aside for the same reason: in place, the first row would destroy values the other rows
    // need.
    qxMatrix r;
    for (int row = 0; row < 4; ++row) {
        for (int c = 0; c < 4; ++c) r.m[4 * row + c] = in.m[4 * c + row];
    }
    out = r;
}

bool qxMatrix::Invert()
{
    // Only an alias of m, so m must stay untouched until all sixteen cofactors and the determinant
    // have been computed.
    const float* a = m;
    // Cofactors of the 4x4 matrix, laid out already transposed (the adjugate):
    // inv[4r + c] is the cofactor of element (c, r).
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Expansion along the first row: m[0..3] times their cofactors, which
    // sit in the first column of the adjugate.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Tested before anything is written back, which is what leaves the matrix unchanged on
    // failure. Only an exact zero counts as singular; a tiny determinant still gives an inverse,
    // with large elements.
    if (det == 0.0f || std::isnan(det)) return false;

    const float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i) m[i] = inv[i] * scale;
    return true;
}

void qxMatrix::SetIdentity(qxMatrix& out)
{
    Zero(out);
    out.m[0] = out.m[5] = out.m[10] = out.m[15] = 1.0f;
}

void qxMatrix::SetTranslation(qxMatrix& out, float x, float y, float z)
{
    SetIdentity(out);
    out.m[12] = x;
    out.m[13] = y;
    out.m[14] = z;
}

void qxMatrix::SetScale(qxMatrix& out, float x, float y, float z)
{
    Zero(out);
    out.m[0] = x;
    out.m[5] = y;
    out.m[10] = z;
    out.m[15] = 1.0f;
}

// The y row is (0, cos, -sin), so 90 degrees takes (0, 1, 0) to (0, 0, -1).
void qxMatrix::SetXRotation(qxMatrix& out, float degrees)
{
    const float t = degrees * kDegToRad;
    const float s = std::sin(t);
    const float c = std::cos(t);
    Zero(out);
    out.m[0] = 1.0f;
    out.m[5] = c;
    out.m[6] = -s;
    out.m[9] = s;
    out.m[10] = c;
    out.m[15] = 1.0f;
}

// The x row is (cos, 0, sin), so 90 degrees takes (1, 0, 0) to (0, 0, 1).
void qxMatrix::SetYRotation(qxMatrix& out, float degrees)
{
    const float t = degrees * kDegToRad;
    const float s = std::sin(t);
    const float c = std::cos(t);
    Zero(out);
    out.m[0] = c;
    out.m[2] = s;
    out.m[5] = 1.0f;
    out.m[8] = -s;
    out.m[10] = c;
    out.m[15] = 1.0f;
}

void qxMatrix::SetZRotation(qxMatrix& out, float degrees)
{
    const float t = degrees * kDegToRad;
    const float s = std::sin(t);
    const float c = std::cos(t);
    Zero(out);
    out.m[0] = c;
    out.m[1] = -s;
    out.m[4] = s;
    out.m[5] = c;
    out.m[10] = 1.0f;
    out.m[15] = 1.0f;
}

void qxMatrix::CreateRotationAxis(qxMatrix& out, qxVector3& axis, float degrees)
{
    // Written back through the reference, so the caller's axis changes. The formula below holds
    // only for a unit axis.
    axis = Normalised(axis);
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    const float theta = degrees * kDegToRad;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // With axis (0, 0, 1) and 90 degrees, c = 0, s = 1 and t = 1, so m[1] = 1 and m[4] = -1: (1,
    // 0, 0) goes to (0, 1, 0). The sine terms have the opposite sign to all three principal-axis
    // rotations above.
    const float t = 1.0f - c;

    Zero(out);
    out.m[0] = t * x * x + c;
    out.m[1] = t * x * y + s * z;
    out.m[2] = t * x * z - s * y;
    out.m[4] = t * x * y - s * z;
    out.m[5] = t * y * y + c;
    out.m[6] = t * y * z + s * x;
    out.m[8] = t * x * z + s * y;
    out.m[9] = t * y * z - s * x;
    out.m[10] = t * z * z + c;
    out.m[15] = 1.0f;
}

void qxMatrix::LookAtLH(qxMatrix& out, const qxVector3& eye, const qxVector3& at, const qxVector3& up)
{
    const qxVector3 zAxis = Normalised({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    const qxVector3 u = Normalised(up);
    // Up crossed with forward gives right in a left-handed system: (0, 1, 0) and (0, 0, 1) give
    // (1, 0, 0). Up must not be parallel to the line of sight, or the product is zero and no right
    // axis exists.
    const qxVector3 xAxis = Normalised(Cross(u, zAxis));
    // Derived again from the other two axes, so that it is perpendicular to both even when the
    // given up is only roughly upright.
    const qxVector3 yAxis = Normalised(Cross(zAxis, xAxis));

    // The axes go into the columns, so multiplying a row vector takes its dot product with each
    // axis.
    out.m[0] = xAxis.x;
    out.m[1] = yAxis.x;
    out.m[2] = zAxis.x;
    out.m[3] = 0.0f;
    out.m[4] = xAxis.y;
    out.m[5] = yAxis.y;
    out.m[6] = zAxis.y;
    out.m[7] = 0.0f;
    out.m[8] = xAxis.z;
    out.m[9] = yAxis.z;
    out.m[10] = zAxis.z;
    out.m[11] = 0.0f;
    // The translation is the eye measured along the new axes and negated, which puts the eye
    // itself at the origin.
    out.m[12] = -Dot(xAxis, eye);
    out.m[13] = -Dot(yAxis, eye);
    out.m[14] = -Dot(zAxis, eye);
    out.m[15] = 1.0f;
}

void qxMatrix::PerspectiveFovLH(qxMatrix& out, float fov, float aspect, float zn, float zf)
{
    if (!ProjectionArgumentsUsable(fov, aspect, zn, zf)) {
        SetIdentity(out);
        return;
    }
    // The cotangent of half the angle: a field of view of pi/2 gives 1, and an aspect of 2 then
    // makes m[0] 0.5.
    const float ys = 1.0f / std::tan(fov * 0.5f);
    const float q = 1.0f / (zf - zn);
    Zero(out);
    out.m[0] = ys / aspect;
    out.m[5] = ys;
    // With near 1 and far 5, m[10] is 1.25 and m[14] is -1.25. A point at z = 1 gives depth 0 / 1
    // = 0, and one at z = 5 gives 5 / 5 = 1.
    out.m[10] = zf * q;
    // Copies z into w, which makes the later division shrink distant points; m[15] has to stay 0
    // for this.
    out.m[11] = 1.0f;
    out.m[14] = -(zn * zf) * q;
}

void qxMatrix::PerspectiveLH(qxMatrix& out, float width, float height, float zn, float zf)
{
    if (!ProjectionArgumentsUsable(width, height, zn, zf)) {
        SetIdentity(out);
        return;
    }
    const float q = 1.0f / (zf - zn);
    Zero(out);
    // Twice near over width: a point on the near plane at x = width / 2 gets x' = near and w' =
    // near, the edge value 1.
    out.m[0] = (zn + zn) / width;
    out.m[5] = (zn + zn) / height;
    out.m[10] = zf * q;
    out.m[11] = 1.0f;
    out.m[14] = -(zn * zf) * q;
}

void qxMatrix::OrthoLH(qxMatrix& out, float width, float height, float zn, float zf)
{
    if (!ProjectionArgumentsUsable(width, height, zn, zf)) {
        SetIdentity(out);
        return;
    }
    Zero(out);
    out.m[0] = 2.0f / width;
    out.m[5] = 2.0f / height;
    // Depth is linear here, (z - near) / (far - near), because w stays 1. Near 1 and far 5 give
    // 0.25 and -0.25, so z = 5 lands at 1.
    out.m[10] = 1.0f / (zf - zn);
    out.m[14] = zn / (zn - zf);
    out.m[15] = 1.0f;
}
