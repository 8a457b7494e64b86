#include "world/instance_collision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "diag/profiler.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "config/options.h"
#include "world/instance.h"

namespace {

constexpr int kProfileKind = 6;
constexpr int kProfileInstanceCollision = 1;

// Rounded coordinates are kept well inside the int32 range, as the boxes
// are, so that the pixel arithmetic of the mask tests never overflows.
constexpr double kCoordinateLimit = 1073741824.0;

int32_t Clamped(double d)
{
    if (std::isnan(d)) return 0;
    return static_cast<int32_t>(std::clamp(d, -kCoordinateLimit, kCoordinateLimit));
}

// Rounds to the nearest integer, ties to even.
int32_t Round(float v) { return Clamped(std::nearbyint(static_cast<double>(v))); }
int32_t Truncate(float v) { return Clamped(std::trunc(static_cast<double>(v))); }

// The sprite whose masks and box stand for the instance in collisions.
CSprite* CollisionSprite(const CInstance* instance)
{
    return Sprite_Data(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex);
}

bool HasFrames(const CSprite* sprite) { return sprite != nullptr && sprite->m_numb > 0; }

// The frame whose mask is tested: the whole part of image_index.
int Frame(const CInstance* instance) { return Truncate(instance->i_imageindex); }

SpriteRect Box(const CInstance* instance)
{
    const CInstanceBox& b = instance->i_bbox;
    return SpriteRect{b.left, b.top, b.right, b.bottom};
}

// A skeleton instance's box from its posed bounding polygons, with the
// instance as the drawing instance meanwhile; false when it has none.
bool SkeletonBox(CInstance* instance)
{
    CSkeletonInstance* skeleton = instance->SkeletonAnimation();
    if (skeleton == nullptr) return false;
    CInstance* const saved = CSkeletonSprite::ms_drawInstance;
    CSkeletonSprite::ms_drawInstance = instance;
    SpriteRect box;
    const bool got = skeleton->ComputeBoundingBox(&box, Frame(instance), instance->i_x, instance->i_y,
                                                  instance->i_imagescalex, instance->i_imagescaley,
                                                  instance->i_imageangle);
    CSkeletonSprite::ms_drawInstance = saved;
    if (got) {
        instance->i_bbox = CInstanceBox{box.left, box.top, box.right, box.bottom};
        instance->i_bboxdirty = 0;
        instance->i_precise = 1;
    }
    return true;
}

void Refresh(CInstance* instance)
{
    SkeletonBox(instance);
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(true);
}

// The posing arguments of an instance's skeleton.
#define SKELETON_PLACE(i) Frame(i), (i)->i_x, (i)->i_y, (i)->i_imagescalex, (i)->i_imagescaley, (i)->i_imageangle

// The box edge just past right (bottom), as the float the tests compare with.
float After(int32_t edge) { return static_cast<float>(int64_t{edge} + 1); }

// The rejection shared by the rectangle, ellipse and line tests: false
// when the rectangle of the two corners misses the box.
bool RectangleTouchesBox(const CInstanceBox& b, float x1, float y1, float x2, float y2)
{
    return !(std::min(x1, x2) >= After(b.right) || std::max(x1, x2) < static_cast<float>(b.left) ||
             std::min(y1, y2) >= After(b.bottom) || std::max(y1, y2) < static_cast<float>(b.top));
}

// One axis of the corner-in-ellipse test: the offset from the centre
// relative to the half-axis, squared. An odd span of one pixel halves to a
// half-axis of 0: the ellipse has then shrunk to a line through its centre,
// so the centre itself gives 0 and any other coordinate lies outside.
double CornerTerm(int64_t p, int64_t centre, int64_t half)
{
    if (half == 0) return p == centre ? 0.0 : 2.0;
    const double t = static_cast<double>(p - centre) / static_cast<double>(half);
    return t * t;
}

}  // namespace

bool Collision_Point(CInstance* self, float px, float py, bool precise)
{
    Refresh(self);
    const CInstanceBox& b = self->i_bbox;
    if (!(static_cast<float>(b.left) <= px && px < After(b.right) && static_cast<float>(b.top) <= py &&
          py < After(b.bottom)))
        return false;
    if (self->i_marked) return false;
    CSprite* sprite = CollisionSprite(self);
    if (!HasFrames(sprite)) return false;
    if (!precise || !sprite->m_precise) return true;
    if (self->i_skeleton != nullptr) return self->i_skeleton->PointCollision(SKELETON_PLACE(self), px, py);
    return sprite->PreciseCollisionPoint(Frame(self), Box(self), Round(self->i_x), Round(self->i_y),
                                         self->i_imagescalex, self->i_imagescaley, self->i_imageangle, Round(px),
                                         Round(py));
}

bool Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, bool precise)
{
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return false;
    Refresh(self);
    if (!RectangleTouchesBox(self->i_bbox, x1, y1, x2, y2) || self->i_marked) return false;
    if (!precise || self->i_precise != 1) return true;
    CSprite* sprite = CollisionSprite(self);
    if (!HasFrames(sprite)) return false;
    if (self->i_skeleton != nullptr) return self->i_skeleton->RectangleCollision(SKELETON_PLACE(self), x1, y1, x2, y2);
    const SpriteRect r{Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)),
                       Round(std::max(y1, y2))};
    return sprite->PreciseCollisionRectangle(Frame(self), Box(self), Round(self->i_x), Round(self->i_y),
                                             self->i_imagescalex, self->i_imagescaley, self->i_imageangle, r);
}

bool Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, bool precise)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
    Refresh(self);
    const CInstanceBox& b = self->i_bbox;
    if (!RectangleTouchesBox(b, x1, y1, x2, y2) || self->i_marked) return false;
    // An ellipse of no width or height is its rectangle.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return Collision_Rectangle(self, x1, y1, x2, y2, precise);
    const SpriteRect e{Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)),
                       Round(std::max(y1, y2))};
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // A box that spans the ellipse's middle column or row, and touches its
    // rectangle, touches the ellipse. Otherwise the box lies off a corner
    // of the ellipse, and its corner nearest the centre must be inside.
    const bool spansMiddle = (static_cast<float>(b.left) <= cx && cx <= static_cast<float>(b.right)) ||
                             (static_cast<float>(b.top) <= cy && cy <= static_cast<float>(b.bottom));
    if (!spansMiddle) {
        const int64_t ecx = (int64_t{e.right} + e.left) / 2, ecy = (int64_t{e.bottom} + e.top) / 2;
        const int64_t rx = (int64_t{e.right} - e.left) / 2, ry = (int64_t{e.bottom} - e.top) / 2;
        const int32_t us[2] = {b.left, b.right}, vs[2] = {b.top, b.bottom};
        bool inside = false;
        for (int32_t u : us)
            for (int32_t v : vs) inside = inside || CornerTerm(u, ecx, rx) + CornerTerm(v, ecy, ry) <= 1.0;
        if (!inside) return false;
    }
    if (!precise || self->i_precise != 1) return true;
    if (self->i_skeleton != nullptr)
        return self->i_skeleton->EllipseCollision(Frame(self), static_cast<float>(Round(self->i_x)),
                                                  static_cast<float>(Round(self->i_y)), self->i_imagescalex,
                                                  self->i_imagescaley, self->i_imageangle, e);
    CSprite* sprite = CollisionSprite(self);
    if (!HasFrames(sprite)) return false;
    return sprite->PreciseCollisionEllipse(Frame(self), Box(self), Round(self->i_x), Round(self->i_y),
                                           self->i_imagescalex, self->i_imagescaley, self->i_imageangle, e);
}

bool Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, bool precise)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
    Refresh(self);
    const CInstanceBox& b = self->i_bbox;
    if (!RectangleTouchesBox(b, x1, y1, x2, y2) || self->i_marked) return false;
    // The end of smaller x first; with equal x the first end.
    float xl = x1, yl = y1, xh = x2, yh = y2;
    if (x2 < x1) {
        std::swap(xl, xh);
        std::swap(yl, yh);
    }
    // Clip to the box's columns. The rejection above keeps xh > xl
    // whenever a clip happens.
    const float left = static_cast<float>(b.left), past = After(b.right);
    if (xl < left) {
        yl += (yh - yl) * (left - xl) / (xh - xl);
        xl = left;
    }
    if (xh > past) {
        yh += (yh - yl) * (past - xh) / (xh - xl);
        xh = past;
    }
    const float top = static_cast<float>(b.top), below = After(b.bottom);
    if ((yl < top && yh < top) || (yl >= below && yh >= below)) return false;
    if (!precise || self->i_precise != 1) return true;
    CSprite* sprite = CollisionSprite(self);
    if (!HasFrames(sprite)) return false;
    if (self->i_skeleton != nullptr) return self->i_skeleton->LineCollision(SKELETON_PLACE(self), xl, yl, xh, yh);
    return sprite->PreciseCollisionLine(Frame(self), Box(self), Round(self->i_x), Round(self->i_y),
                                        self->i_imagescalex, self->i_imagescaley, self->i_imageangle, Round(xl),
                                        Round(yl), Round(xh), Round(yh));
}

namespace {

// Two instances of which self has skeleton state.
bool SkeletonCollide(CInstance* self, CInstance* other, bool precise)
{
    SkeletonBox(self);
    SkeletonBox(other);
    if (self->i_bboxdirty) self->Compute_BoundingBox(true);
    if (other->i_bboxdirty) other->Compute_BoundingBox(true);
    const CInstanceBox& a = self->i_bbox;
    const CInstanceBox& o = other->i_bbox;
    if (!(a.right >= o.left && o.right >= a.left && a.bottom >= o.top && o.bottom >= a.top)) return false;
    CSprite* theirs = CollisionSprite(other);
    if (!HasFrames(theirs)) return false;
    if (!precise) return true;
    const CSprite* mine = Sprite_Data(self->i_spriteindex);
    if ((mine == nullptr || !mine->m_precise) && !theirs->m_precise) return true;
    if (other->i_skeleton != nullptr)
        return self->i_skeleton->SkeletonCollision(SKELETON_PLACE(self), other->i_skeleton, SKELETON_PLACE(other));
    return self->i_skeleton->SpriteCollision(SKELETON_PLACE(self), theirs, Box(other), Frame(other), other->i_x,
                                             other->i_y, other->i_imagescalex, other->i_imagescaley,
                                             other->i_imageangle);
}

bool InstancesCollide(CInstance* self, CInstance* other, bool precise)
{
    if (other == nullptr || other == self || self->i_marked || other->i_marked) return false;
    self->SkeletonAnimation();
    other->SkeletonAnimation();
    if (self->i_skeleton != nullptr) return SkeletonCollide(self, other, precise);
    if (other->i_skeleton != nullptr) return SkeletonCollide(other, self, precise);
    Refresh(other);
    Refresh(self);
    const CInstanceBox& a = self->i_bbox;
    const CInstanceBox& o = other->i_bbox;
    if (!(o.left <= a.right && o.right >= a.left && o.top <= a.bottom && o.bottom >= a.top)) return false;
    CSprite* mine = CollisionSprite(self);
    CSprite* theirs = CollisionSprite(other);
    if (!HasFrames(mine) || !HasFrames(theirs)) return false;
    if (!precise || (!mine->m_precise && !theirs->m_precise)) return true;
    // Fast collision places sprites at truncated positions, as its boxes.
    auto place = [](float v) { return option_use_fast_collision ? Truncate(v) : Round(v); };
    return mine->PreciseCollision(Frame(self), Box(self), place(self->i_x), place(self->i_y), self->i_imagescalex,
                                  self->i_imagescaley, self->i_imageangle, theirs, Frame(other), Box(other),
                                  place(other->i_x), place(other->i_y), other->i_imagescalex,
                                  other->i_imagescaley, other->i_imageangle);
}

}  // namespace

bool Collision_Instance(CInstance* self, CInstance* other, bool precise)
{
    const bool profiling = g_bProfile;
    if (profiling) g_Profiler.Push(kProfileKind, kProfileInstanceCollision);
    const bool hit = InstancesCollide(self, other, precise);
    if (profiling) g_Profiler.Pop();
    return hit;
}
