// Precise collision tests of a placed sprite against a point, a rectangle,
// an ellipse, a line and another placed sprite. The tests walk the room
// pixels of the overlap with the caller's box, map each pixel's centre back
// into the frame (the inverse of the drawing placement) and read the
// frame's mask, stopping at the first solid pixel.
//
// Sampling at pixel centres keeps the tests in step with what is drawn and
// with the instance box for every placement: a mirrored sprite (scale -1)
// shows frame column u on room column x + xorigin - u - 1, and that is the
// column its mask answers for.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "diag/profiler.h"
#include "draw/sprite.h"
#include "value/degrees.h"

namespace {

// Below this many degrees a placement counts as unrotated.
constexpr float kNoRotation = 0.0001f;
constexpr int kProfileKind = 6;
constexpr int kProfileSpriteCollision = 3;

// How one placed sprite maps a room pixel into its frame.
class FrameMapping {
public:
    FrameMapping(const CSprite& sprite, const CMask* mask, int x, int y, float xscale, float yscale, float angle)
        : m_sprite(sprite), m_mask(mask), m_x(x), m_y(y), m_invX(1.0f / xscale), m_invY(1.0f / yscale)
    {
        m_identity = xscale == 1.0f && yscale == 1.0f && !(std::fabs(angle) >= kNoRotation);
        if (std::fabs(angle) >= kNoRotation && std::isfinite(angle)) {
            // Negated: the inverse of the on-screen counter-clockwise turn.
            const float a = angle * -kDegToRad;
            m_sin = std::sin(a);
            m_cos = std::cos(a);
        }
    }

    // True when the room point (px, py) lies on the placed frame; *u and *v
    // get the frame column and row under it.
    bool MapPoint(float px, float py, int32_t* u, int32_t* v) const
    {
        const float dx = px - static_cast<float>(m_x);
        const float dy = py - static_cast<float>(m_y);
        const float fu = static_cast<float>(m_sprite.m_xorigin) + (m_cos * dx + m_sin * dy) * m_invX;
        const float fv = static_cast<float>(m_sprite.m_yorigin) + (m_cos * dy - m_sin * dx) * m_invY;
        return ToIndex(fu, m_sprite.m_width, u) && ToIndex(fv, m_sprite.m_height, v);
    }

    // The frame pixel that room pixel (i, j) shows; false when none.
    bool MapPixel(int32_t i, int32_t j, int32_t* u, int32_t* v) const
    {
        if (m_identity) {
            const int64_t iu = int64_t{i} - m_x + m_sprite.m_xorigin;
            const int64_t iv = int64_t{j} - m_y + m_sprite.m_yorigin;
            if (iu < 0 || iu >= m_sprite.m_width || iv < 0 || iv >= m_sprite.m_height) return false;
            *u = static_cast<int32_t>(iu);
            *v = static_cast<int32_t>(iv);
            return true;
        }
        return MapPoint(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f, u, v);
    }

    // True when the frame pixel is solid; a sprite without masks is solid
    // over its whole frame.
    bool Solid(int32_t u, int32_t v) const
    {
        if (m_mask == nullptr) return true;
        const int64_t at = int64_t{v} * m_sprite.m_width + u;
        return at < static_cast<int64_t>(m_mask->m_mask.size()) && m_mask->m_mask[static_cast<size_t>(at)] != 0;
    }

    bool SolidPixel(int32_t i, int32_t j) const
    {
        int32_t u = 0, v = 0;
        return MapPixel(i, j, &u, &v) && Solid(u, v);
    }

private:
    // Floors a frame coordinate into 0 .. size - 1; NaN, infinities and
    // anything outside give false.
    static bool ToIndex(float f, int32_t size, int32_t* out)
    {
        if (!(f >= 0.0f && f < static_cast<float>(size))) return false;
        *out = std::min(static_cast<int32_t>(f), size - 1);
        return true;
    }

    const CSprite& m_sprite;
    const CMask* m_mask;
    int m_x;
    int m_y;
    float m_invX;
    float m_invY;
    float m_sin = 0.0f;
    float m_cos = 1.0f;
    bool m_identity = false;
};

// The overlap of two inclusive rectangles; false when it is empty.
bool Overlap(const SpriteRect& a, const SpriteRect& b, SpriteRect* out)
{
    *out = SpriteRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return out->left <= out->right && out->top <= out->bottom;
}

// One axis of the ellipse inscribed in an integer span: the offset of a
// pixel from the centre relative to the half-axis, squared. A span of one
// pixel pair has a half-axis of 0 after the integer halving: the ellipse
// is then a line on the centre, so the centre's own pixel gives 0 and any
// other lies outside (rather than dividing by zero).
float EllipseTerm(int64_t p, int64_t centre, int64_t half)
{
    const int64_t d = p - centre;
    if (half == 0) return d == 0 ? 0.0f : 2.0f;
    const float t = static_cast<float>(d) / static_cast<float>(half);
    return t * t;
}

}  // namespace

bool CSprite::PreciseCollisionPoint(int frame, const SpriteRect&, int x, int y, float xscale, float yscale,
                                    float angle, int px, int py)
{
    UnpackWADMask(0);
    if (!m_maskCreated) return true;
    if (m_numb <= 0) return false;
    const FrameMapping map(*this, MaskOfFrame(frame), x, y, xscale, yscale, angle);
    return map.SolidPixel(px, py);
}

bool CSprite::PreciseCollisionRectangle(int frame, const SpriteRect& bbox, int x, int y, float xscale,
                                        float yscale, float angle, const SpriteRect& rect)
{
    UnpackWADMask(0);
    if (!m_maskCreated) return true;
    if (m_numb <= 0) return false;
    SpriteRect r;
    if (!Overlap(bbox, rect, &r)) return false;
    const FrameMapping map(*this, MaskOfFrame(frame), x, y, xscale, yscale, angle);
    for (int64_t j = r.top; j <= r.bottom; ++j)
        for (int64_t i = r.left; i <= r.right; ++i)
            if (map.SolidPixel(static_cast<int32_t>(i), static_cast<int32_t>(j))) return true;
    return false;
}

bool CSprite::PreciseCollisionEllipse(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale,
                                      float angle, const SpriteRect& rect)
{
    UnpackWADMask(0);
    if (!m_maskCreated) return true;
    if (m_numb <= 0) return false;
    SpriteRect r;
    if (!Overlap(bbox, rect, &r)) return false;
    const int64_t cx = (int64_t{rect.left} + rect.right) / 2, cy = (int64_t{rect.top} + rect.bottom) / 2;
    const int64_t rx = (int64_t{rect.right} - rect.left) / 2, ry = (int64_t{rect.bottom} - rect.top) / 2;
    const FrameMapping map(*this, MaskOfFrame(frame), x, y, xscale, yscale, angle);
    for (int64_t j = r.top; j <= r.bottom; ++j) {
        const float tj = EllipseTerm(j, cy, ry);
        for (int64_t i = r.left; i <= r.right; ++i)
            if (!(EllipseTerm(i, cx, rx) + tj > 1.0f) &&
                map.SolidPixel(static_cast<int32_t>(i), static_cast<int32_t>(j)))
                return true;
    }
    return false;
}

bool CSprite::PreciseCollisionLine(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale,
                                   float angle, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2) {
        const SpriteRect rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        return PreciseCollisionRectangle(frame, bbox, x, y, xscale, yscale, angle, rect);
    }
    UnpackWADMask(0);
    if (!m_maskCreated) return true;
    if (m_numb <= 0) return false;
    const FrameMapping map(*this, MaskOfFrame(frame), x, y, xscale, yscale, angle);
    // Step one pixel at a time along the longer axis, inside the box, and
    // interpolate the other coordinate; each sample is a point on the line
    // through the two end pixels' centres.
    const bool alongY = std::llabs(int64_t{x2} - x1) < std::llabs(int64_t{y2} - y1);
    int32_t a1 = alongY ? y1 : x1, b1 = alongY ? x1 : y1;
    int32_t a2 = alongY ? y2 : x2, b2 = alongY ? x2 : y2;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int32_t from = std::max(alongY ? bbox.top : bbox.left, a1);
    const int32_t to = std::min(alongY ? bbox.bottom : bbox.right, a2);
    const double slope = static_cast<double>(int64_t{b2} - b1) / static_cast<double>(int64_t{a2} - a1);
    for (int64_t a = from; a <= to; ++a) {
        const float b = static_cast<float>(static_cast<double>(b1) + static_cast<double>(a - a1) * slope);
        const float pa = static_cast<float>(a) + 0.5f, pb = b + 0.5f;
        int32_t u = 0, v = 0;
        const bool on = alongY ? map.MapPoint(pb, pa, &u, &v) : map.MapPoint(pa, pb, &u, &v);
        if (on && map.Solid(u, v)) return true;
    }
    return false;
}

bool CSprite::PreciseCollision(int frame, const SpriteRect& bbox, int x, int y, float xscale, float yscale,
                               float angle, CSprite* other, int otherFrame, const SpriteRect& otherBbox, int ox,
                               int oy, float oxscale, float oyscale, float oangle)
{
    const bool profiling = g_bProfile;
    if (profiling) g_Profiler.Push(kProfileKind, kProfileSpriteCollision);
    bool hit = false;
    SpriteRect r;
    if (other != nullptr && m_numb > 0 && other->m_numb > 0) {
        UnpackWADMask(0);
        other->UnpackWADMask(0);
        if (Overlap(bbox, otherBbox, &r)) {
            const FrameMapping mine(*this, MaskOfFrame(frame), x, y, xscale, yscale, angle);
            const FrameMapping theirs(*other, other->MaskOfFrame(otherFrame), ox, oy, oxscale, oyscale, oangle);
            for (int64_t i = r.left; !hit && i <= r.right; ++i)
                for (int64_t j = r.top; !hit && j <= r.bottom; ++j)
                    hit = mine.SolidPixel(static_cast<int32_t>(i), static_cast<int32_t>(j)) &&
                          theirs.SolidPixel(static_cast<int32_t>(i), static_cast<int32_t>(j));
        }
    }
    if (profiling) g_Profiler.Pop();
    return hit;
}
