// The geometry and vector built-ins, and their block of the math area's registration.
#include "value/builtins_geometry.h"

#include <algorithm>
#include <cmath>

#include "code/builtin_accessor.h"
#include "code/function_table.h"
#include "value/builtins_math.h"
#include "value/conversion.h"
#include "value/degrees.h"
#include "value/rvalue.h"
#include "value/value_ops.h"

void (*g_pSetLLVMVar)(int setting, void* value) = nullptr;

namespace {

// The setting number of the math epsilon for g_pSetLLVMVar.
constexpr int kSettingMathEpsilon = 1;

// Shape test answers.
constexpr double kOutside = 0.0;
constexpr double kInside = 1.0;
constexpr double kOverlapping = 2.0;

void SetNumber(RValue& result, double value)
{
    Builtin_SetReal(&result, value);
}

// The square root of a sum of squares, correctly rounded in single
// precision (a sum of 0 gives exactly 0).
float Length(float squared)
{
    return std::sqrt(squared);
}

float Distance(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return Length(dx * dx + dy * dy);
}

// A lengthdir value within 1e-4 of a whole number is cut to it, so a
// rotation by a right angle gives exact zeros and exact lengths.
float CutNearWhole(float v)
{
    float whole;
    const float fraction = std::modf(v, &whole);
    return std::fabs(fraction) < 1e-4f ? whole : v;
}

// Reads the four coordinates starting at argument i: (x1, y1, x2, y2).
struct Box {
    float x1, y1, x2, y2;
};
Box ReadBox(const RValue* args, int i)
{
    Box b;
    b.x1 = QXGetFloat(args, i);
    b.y1 = QXGetFloat(args, i + 1);
    b.x2 = QXGetFloat(args, i + 2);
    b.y2 = QXGetFloat(args, i + 3);
    return b;
}

bool InBox(float x, float y, float left, float top, float right, float bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

// 1 when all four corners pass, 2 when some do, 0 when none does.
double CornerAnswer(int inside)
{
    if (inside == 4) return kInside;
    return inside > 0 ? kOverlapping : kOutside;
}

// --- distances, directions, dot products ---

void F_PointDistance(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const Box b = ReadBox(args, 0);
    SetNumber(result, Distance(b.x1, b.y1, b.x2, b.y2));
}

void F_PointDirection(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const Box b = ReadBox(args, 0);
    SetNumber(result, QXZVL_point_direction(b.x1, b.y1, b.x2, b.y2));
}

void F_LengthDirX(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float length = QXGetFloat(args, 0);
    const float direction = QXGetFloat(args, 1);
    SetNumber(result, QXZVL_lengthdir_x(length, direction));
}

void F_LengthDirY(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float length = QXGetFloat(args, 0);
    const float direction = QXGetFloat(args, 1);
    SetNumber(result, QXZVL_lengthdir_y(length, direction));
}

// point_distance_3d(x1, y1, z1, x2, y2, z2)
void F_PointDistance_3D(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float p[6];
    for (int i = 0; i < 6; ++i) p[i] = QXGetFloat(args, i);
    const float dx = p[3] - p[0];
    const float dy = p[4] - p[1];
    const float dz = p[5] - p[2];
    SetNumber(result, Length(dx * dx + dy * dy + dz * dz));
}

// dot_product(x1, y1, x2, y2), in double precision.
void F_DotProduct(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double p[4];
    for (int i = 0; i < 4; ++i) p[i] = QXGetReal(args, i);
    SetNumber(result, p[0] * p[2] + p[1] * p[3]);
}

// The dot product times the reciprocal length of each vector; a vector of
// length 0 gives NaN.
void F_DotProduct_Normalised(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float p[4];
    for (int i = 0; i < 4; ++i) p[i] = QXGetFloat(args, i);
    const float dot = p[0] * p[2] + p[1] * p[3];
    const float inverse1 = 1.0f / std::sqrt(p[0] * p[0] + p[1] * p[1]);
    const float inverse2 = 1.0f / std::sqrt(p[2] * p[2] + p[3] * p[3]);
    SetNumber(result, dot * inverse1 * inverse2);
}

// dot_product_3d(x1, y1, z1, x2, y2, z2), in double precision.
void F_DotProduct_3D(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double p[6];
    for (int i = 0; i < 6; ++i) p[i] = QXGetReal(args, i);
    SetNumber(result, (p[0] * p[3] + p[1] * p[4]) + p[2] * p[5]);
}

void F_DotProduct_3D_Normalised(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float p[6];
    for (int i = 0; i < 6; ++i) p[i] = QXGetFloat(args, i);
    const float dot = p[0] * p[3] + p[1] * p[4] + p[2] * p[5];
    const float inverse1 = 1.0f / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const float inverse2 = 1.0f / std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]);
    SetNumber(result, dot * inverse1 * inverse2);
}

// A value outside 0 to below 1 is ignored; 0 stands for 1e-11. No result.
void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    double e = QXGetReal(args, 0);
    if (!(e >= 0.0 && e < 1.0)) return;
    if (e == 0.0) e = 1e-11;
    g_ZVLMathEpsilon = e;
    if (g_pSetLLVMVar != nullptr) g_pSetLLVMVar(kSettingMathEpsilon, &g_ZVLMathEpsilon);
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetNumber(result, g_ZVLMathEpsilon);
}

// angle_difference(a, b): -180 to below 180, positive when a lies
// counter-clockwise of b.
void F_MathAngleDifference(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float a = QXGetFloat(args, 0);
    const float b = QXGetFloat(args, 1);
    SetNumber(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

// --- shape tests ---

// point_in_rectangle(px, py, x1, y1, x2, y2): the rectangle is taken as
// given, so swapped corners hold no point.
void F_Point_In_Rectangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float px = QXGetFloat(args, 0);
    const float py = QXGetFloat(args, 1);
    const Box b = ReadBox(args, 2);
    SetNumber(result, InBox(px, py, b.x1, b.y1, b.x2, b.y2) ? kInside : kOutside);
}

// point_in_triangle(px, py, x1, y1, x2, y2, x3, y3)
void F_Point_In_Triangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float p[8];
    for (int i = 0; i < 8; ++i) p[i] = QXGetFloat(args, i);
    SetNumber(result, Point_In_Triangle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]) ? kInside : kOutside);
}

// point_in_circle(px, py, cx, cy, radius)
void F_Point_In_Circle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float px = QXGetFloat(args, 0);
    const float py = QXGetFloat(args, 1);
    const float cx = QXGetFloat(args, 2);
    const float cy = QXGetFloat(args, 3);
    const float radius = QXGetFloat(args, 4);
    SetNumber(result, Distance(px, py, cx, cy) <= radius ? kInside : kOutside);
}

// rectangle_in_rectangle(the tested rectangle, the other one): both are
// normalised; 1 when the tested one lies wholly inside, 2 when they overlap
// or touch, 0 when they are apart.
void F_Rectangle_In_Rectangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const Box s = ReadBox(args, 0);
    const Box d = ReadBox(args, 4);
    const float sl = std::min(s.x1, s.x2), sr = std::max(s.x1, s.x2);
    const float st = std::min(s.y1, s.y2), sb = std::max(s.y1, s.y2);
    const float dl = std::min(d.x1, d.x2), dr = std::max(d.x1, d.x2);
    const float dt = std::min(d.y1, d.y2), db = std::max(d.y1, d.y2);
    const int inside = InBox(sl, st, dl, dt, dr, db) + InBox(sr, st, dl, dt, dr, db) +
                       InBox(sr, sb, dl, dt, dr, db) + InBox(sl, sb, dl, dt, dr, db);
    if (inside > 0) {
        SetNumber(result, CornerAnswer(inside));
        return;
    }
    const bool overlap = sl <= dr && sr >= dl && st <= db && sb >= dt;
    SetNumber(result, overlap ? kOverlapping : kOutside);
}

// rectangle_in_triangle(x1, y1, x2, y2, the triangle's corners): only the
// rectangle's corners are tested.
void F_Rectangle_In_Triangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const Box r = ReadBox(args, 0);
    float t[6];
    for (int i = 0; i < 6; ++i) t[i] = QXGetFloat(args, 4 + i);
    const auto in = [&t](float x, float y) { return Point_In_Triangle(x, y, t[0], t[1], t[2], t[3], t[4], t[5]); };
    const int inside = in(r.x1, r.y1) + in(r.x2, r.y1) + in(r.x2, r.y2) + in(r.x1, r.y2);
    SetNumber(result, CornerAnswer(inside));
}

// rectangle_in_circle(x1, y1, x2, y2, cx, cy, radius): the rectangle is
// expected with x1 <= x2 and y1 <= y2.
void F_Rectangle_In_Circle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const Box r = ReadBox(args, 0);
    const float cx = QXGetFloat(args, 4);
    const float cy = QXGetFloat(args, 5);
    const float radius = QXGetFloat(args, 6);
    const float r2 = radius * radius;
    const auto squared = [cx, cy](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    // The rectangle's point nearest the centre.
    const float nx = std::min(std::max(r.x1, cx), r.x2);
    const float ny = std::min(std::max(r.y1, cy), r.y2);
    if (squared(nx, ny) > r2) {
        SetNumber(result, kOutside);
        return;
    }
    const bool all = squared(r.x1, r.y1) <= r2 && squared(r.x2, r.y1) <= r2 && squared(r.x2, r.y2) <= r2 &&
                     squared(r.x1, r.y2) <= r2;
    SetNumber(result, all ? kInside : kOverlapping);
}

}  // namespace

bool Point_In_Triangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float ax = x3 - x1, ay = y3 - y1;
    const float bx = x2 - x1, by = y2 - y1;
    const float qx = px - x1, qy = py - y1;
    const float aa = ax * ax + ay * ay;
    const float ab = ax * bx + ay * by;
    const float bb = bx * bx + by * by;
    const float aq = ax * qx + ay * qy;
    const float bq = bx * qx + by * qy;
    // A degenerate triangle makes inv infinite and u, w infinite or NaN,
    // which the tests below refuse.
    const float inv = 1.0f / (aa * bb - ab * ab);
    const float u = (bb * aq - ab * bq) * inv;
    const float w = (aa * bq - ab * aq) * inv;
    return u >= 0.0f && w >= 0.0f && u + w < 1.0f;
}

float QXZVL_point_direction(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0.0f || std::isnan(dx)) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    // Screen y grows downwards, so the angle is turned round.
    const float d = std::atan2(dy, dx) * kRadToDeg;
    return d > 0.0f ? 360.0f - d : -d;
}

float QXZVL_lengthdir_x(float length, float direction)
{
    return CutNearWhole(std::cos(direction * kDegToRad) * length);
}

float QXZVL_lengthdir_y(float length, float direction)
{
    return CutNearWhole(std::sin(direction * -kDegToRad) * length);
}

void InitGeometryFunctions()
{
    Function_Add("point_distance", F_PointDistance, 4, false);
    Function_Add("point_direction", F_PointDirection, 4, false);
    Function_Add("lengthdir_x", F_LengthDirX, 2, false);
    Function_Add("lengthdir_y", F_LengthDirY, 2, false);
    Function_Add("point_distance_3d", F_PointDistance_3D, 6, false);
    Function_Add("dot_product", F_DotProduct, 4, false);
    Function_Add("dot_product_normalised", F_DotProduct_Normalised, 4, false);
    Function_Add("dot_product_normalized", F_DotProduct_Normalised, 4, false);
    Function_Add("dot_product_3d", F_DotProduct_3D, 6, false);
    Function_Add("dot_product_3d_normalised", F_DotProduct_3D_Normalised, 6, false);
    Function_Add("dot_product_3d_normalized", F_DotProduct_3D_Normalised, 6, false);
    Function_Add("math_set_epsilon", F_MathSetEpsilon, 1, false);
    Function_Add("math_get_epsilon", F_MathGetEpsilon, 0, false);
    Function_Add("angle_difference", F_MathAngleDifference, 2, false);
}

void InitShapeTestFunctions()
{
    Function_Add("point_in_rectangle", F_Point_In_Rectangle, 6, true);
    Function_Add("point_in_triangle", F_Point_In_Triangle, 8, true);
    Function_Add("point_in_circle", F_Point_In_Circle, 5, true);
    Function_Add("rectangle_in_rectangle", F_Rectangle_In_Rectangle, 8, true);
    Function_Add("rectangle_in_triangle", F_Rectangle_In_Triangle, 10, true);
    Function_Add("rectangle_in_circle", F_Rectangle_In_Circle, 7, true);
}
