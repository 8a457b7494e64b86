#pragma once
// The geometric collision tests of one instance against a point, a
// rectangle, an ellipse, a line segment or another instance. Each test
// rejects first with the instance's cached integer box (recomputed when
// dirty) and, when asked for precision and the collision sprite checks
// per pixel, asks the sprite's masks for the exact answer.
//
// Boxes are inclusive integer boxes: a point (px, py) is inside when
// left <= px < right + 1 and top <= py < bottom + 1. A marked (destroyed)
// instance, a missing collision sprite or one without frames gives false.
// Main thread only. A test changes nothing in the instance except its
// lazily recomputed box and precise flag.
class CInstance;

// The instance's point of (px, py).
bool Collision_Point(CInstance* self, float px, float py, bool precise);
// The rectangle with corners (x1, y1) and (x2, y2), in any order.
bool Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, bool precise);
// The ellipse inscribed in the rectangle of the two corners.
bool Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, bool precise);
// The segment from (x1, y1) to (x2, y2).
bool Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, bool precise);
// Two instances: false for the same instance or a marked one; otherwise
// their boxes must overlap and, when precise and either collision sprite
// checks per pixel, a pixel must be solid in both.
bool Collision_Instance(CInstance* self, CInstance* other, bool precise);
