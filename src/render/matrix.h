#pragma once
// The one 4x4 matrix type of the renderer and its three-component vector.
//
// A matrix is sixteen floats stored row by row: the element in row r and
// column c is m[4r + c]. Points are row vectors multiplied on the left, so
// a point (x, y, z, 1) becomes
//     x' = x*m[0] + y*m[4] + z*m[8]  + m[12]
//     y' = x*m[1] + y*m[5] + z*m[9]  + m[13]
//     z' = x*m[2] + y*m[6] + z*m[10] + m[14]
//     w' = x*m[3] + y*m[7] + z*m[11] + m[15]
// and the translation sits in m[12..14]. The product a*b applies a first and
// then b (world*view*projection). Coordinates are left-handed: the view looks
// along +z and projections map the near plane to depth 0, the far one to 1.
//
// All arithmetic is single precision; rotation angles are degrees converted
// with 0.017453292. Every constructor overwrites all sixteen elements and
// allocates nothing.

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// 1/sqrt(v) as camera and view matrices are built with: the processor's
// estimate refined by one Newton-Raphson step, which agrees with the exact
// value to about one part in a million, so that an angle read back from a
// matrix matches the one it was built from.
inline float ReciprocalSqrt(float v)
{
#if defined(__SSE__)
    const float r0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(v)));
    return (v * r0 * r0 - 3.0f) * (r0 * -0.5f);
#else
    return 1.0f / std::sqrt(v);
#endif
}

struct qxVector3 {
    float x;
    float y;
    float z;
};

struct qxMatrix {
    float m[16];

    // out = a * b. out may be a or b: the product is formed in a local first.
    static void Multiply(qxMatrix& out, const qxMatrix& a, const qxMatrix& b);
    // out = transpose of in (out may be in).
    static void Transpose(qxMatrix& out, const qxMatrix& in);
    // Replaces the matrix by its inverse and returns true; returns false and
    // leaves the matrix as it was when the determinant is 0 or not a number.
    bool Invert();

    // The identity, a translation and a scale.
    static void SetIdentity(qxMatrix& out);
    static void SetTranslation(qxMatrix& out, float x, float y, float z);
    static void SetScale(qxMatrix& out, float x, float y, float z);

    // Rotations about the principal axes, angle in degrees. SetZRotation maps
    // (1, 0, 0) to (cos, -sin, 0).
    static void SetXRotation(qxMatrix& out, float degrees);
    static void SetYRotation(qxMatrix& out, float degrees);
    static void SetZRotation(qxMatrix& out, float degrees);
    // Rotation about an arbitrary axis, angle in degrees. The axis is
    // normalised in place. About (0, 0, 1) this turns the opposite way to
    // SetZRotation by the same angle.
    static void CreateRotationAxis(qxMatrix& out, qxVector3& axis, float degrees);

    // View matrix looking from eye towards at, with up as the rough up
    // direction (the caller's vectors are not changed).
    static void LookAtLH(qxMatrix& out, const qxVector3& eye, const qxVector3& at, const qxVector3& up);

    // Projections. When the first or second argument is 0, near equals far,
    // or any of these is not a number, they give the identity instead.
    // Field of view in radians.
    static void PerspectiveFovLH(qxMatrix& out, float fov, float aspect, float zn, float zf);
    // From the size of the near plane.
    static void PerspectiveLH(qxMatrix& out, float width, float height, float zn, float zf);
    static void OrthoLH(qxMatrix& out, float width, float height, float zn, float zf);
};
