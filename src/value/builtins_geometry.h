#pragma once
// The geometry and vector built-ins: distances, directions, lengthdir, dot
// products, angle differences, the math epsilon, and the point and rectangle
// shape tests. Coordinates are worked in single precision, as the game's
// collision code works them.

// The hook through which a new setting reaches compiled game logic: the
// setting's number (1: the math epsilon) and a pointer to its new value.
// Null unless the game logic installs one.
extern void (*g_pSetLLVMVar)(int setting, void* value);

// Whether (px, py) lies in the triangle: barycentric, single precision.
// Points on the two edges from the first corner count as inside, points on
// the edge between the second and third corners do not; a degenerate
// triangle holds no point.
bool Point_In_Triangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);

// Direct entries of compiled game code: the same values as the built-ins.
float QXZVL_point_direction(float x1, float y1, float x2, float y2);
float QXZVL_lengthdir_x(float length, float direction);
float QXZVL_lengthdir_y(float length, float direction);

// The six shape tests (point_in_rectangle ... rectangle_in_circle), a block
// of the game area's registration.
void InitShapeTestFunctions();
