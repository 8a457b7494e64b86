// Drawing sprites: choosing the frame, culling against the part of the room
// the view shows, and handing the frame's image to the texture drawing of
// the back end (its texture-page entry, or the texture id of a frame made at
// run time).
#include <cmath>
#include <cstdint>

#include "draw/sprite.h"
#include "draw/skeleton_sprite.h"
#include "diag/profiler.h"
#include "render/graphics.h"
#include "render/mode_3d.h"
#include "render/texture.h"
#include "value/console.h"
#include "value/degrees.h"

namespace {

// Profiler node kind and ids of the two instance drawing paths.
constexpr int kProfileKind = 6;
constexpr int kProfileDraw = 15;
constexpr int kProfileDrawSimple = 16;

// Opens a profiler node for the scope while profiling is on.
class ProfileScope {
public:
    explicit ProfileScope(int id) : m_on(g_bProfile)
    {
        if (m_on) g_Profiler.Push(kProfileKind, id);
    }
    ~ProfileScope()
    {
        if (m_on) g_Profiler.Pop();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_on;
};

// The frame argument wrapped into 0 .. count - 1 (count >= 1).
int WrapFrame(int frame, int count)
{
    int f = frame % count;
    if (f < 0) f += count;
    return f;
}

// True when a square of half-size `half` around (x, y) lies wholly outside
// the room area the current view shows. (A perspective camera of a
// layer-based game would keep such sprites, its view not being the flat
// room rectangle; cameras are not made yet, so the rectangle decides.)
bool OutsideView(float x, float y, float half)
{
    if (g_transRoomExtentsDirty) UpdateTransRoomExtents();
    const RoomExtents& e = g_transRoomExtents;
    return static_cast<float>(e.top) - y > half || y - static_cast<float>(e.bottom) > half ||
           static_cast<float>(e.left) - x > half || x - static_cast<float>(e.right) > half;
}

// The image of one (already wrapped) frame: its texture-page entry when the
// sprite has a frame array, else its texture id (-1 when it has none).
struct FrameImage {
    QXTPageEntry* entry = nullptr;
    int id = -1;
    bool useEntry = false;
};

FrameImage ImageOf(const CSprite& sprite, int frame)
{
    FrameImage image;
    if (!sprite.m_frames.empty()) {
        image.useEntry = true;
        if (frame >= 0 && static_cast<size_t>(frame) < sprite.m_frames.size()) image.entry = sprite.m_frames[frame];
    } else if (frame >= 0 && static_cast<size_t>(frame) < sprite.m_textures.size()) {
        image.id = sprite.m_textures[frame];
    }
    return image;
}

void ReportFailure(const CSprite& sprite, bool drawn)
{
    if (!drawn) dbg_csol->Output("Error attempting to draw sprite %s\n", sprite.m_name != nullptr ? sprite.m_name : "");
}

}  // namespace

int Sprite_FrameOf(float index)
{
    if (!(index == index)) return 0;
    if (index >= 2147483647.0f) return INT32_MAX;
    if (index <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(index);
}

void CSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const ProfileScope profile(kProfileDraw);
    if (m_numb < 1) return;
    frame = WrapFrame(frame, m_numb);
    if (!ms_ignoreCull && m_kind != kSpriteSkeleton && !GR_3DMode) {
        const float radius = static_cast<float>(m_radius);
        const float half = std::fmax(std::fabs(radius * xscale), std::fabs(radius * yscale));
        if (OutsideView(x, y, half)) return;
    }
    // Skeleton sprites draw their skeleton, vector sprites their shapes.
    if (m_kind == kSpriteSkeleton && m_skeleton) m_skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
    const float xo = static_cast<float>(m_xorigin);
    const float yo = static_cast<float>(m_yorigin);
    if (m_kind == kSpriteVector) {
        DrawSWF(frame, xo, yo, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (m_kind != kSpriteBitmap) return;
    const FrameImage image = ImageOf(*this, frame);
    const float radians = angle * kDegToRad;
    const bool drawn = image.useEntry
                           ? GR_Texture_Draw(image.entry, xo, yo, x, y, xscale, yscale, radians, colour, alpha)
                           : GR_Texture_Draw(image.id, xo, yo, x, y, xscale, yscale, radians, colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawSimple(int frame, float x, float y)
{
    const ProfileScope profile(kProfileDrawSimple);
    if (m_numb < 1) return;
    frame = WrapFrame(frame, m_numb);
    if (!ms_ignoreCull && m_kind != kSpriteSkeleton) {
        if (OutsideView(x, y, static_cast<float>(m_radius))) return;
    }
    if (m_kind == kSpriteVector) {
        DrawSWF(frame, static_cast<float>(m_xorigin), static_cast<float>(m_yorigin), x, y, 1.0f, 1.0f, 0.0f,
                0xFFFFFFFFu, 1.0f);
        return;
    }
    if (m_kind == kSpriteSkeleton && m_skeleton) m_skeleton->Draw(frame, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    if (m_kind != kSpriteBitmap) return;
    const FrameImage image = ImageOf(*this, frame);
    const float left = x - static_cast<float>(m_xorigin);
    const float top = y - static_cast<float>(m_yorigin);
    const bool drawn = image.useEntry ? GR_Texture_Draw_Simple(image.entry, left, top)
                                      : GR_Texture_Draw_Simple(image.id, left, top);
    ReportFailure(*this, drawn);
}

void CSprite::DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    if (!(width > 0.0f) || !(height > 0.0f) || m_numb < 1 || m_width < 1 || m_height < 1) return;
    frame = WrapFrame(frame, m_numb);
    const float xscale = width / static_cast<float>(m_width);
    const float yscale = height / static_cast<float>(m_height);
    if (m_kind == kSpriteVector) {
        DrawSWF(frame, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha);
        return;
    }
    if (m_kind != kSpriteBitmap) return;
    const FrameImage image = ImageOf(*this, frame);
    const bool drawn = image.useEntry
                           ? GR_Texture_Draw(image.entry, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha)
                           : GR_Texture_Draw(image.id, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawPart(int frame, float left, float top, float width, float height, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha)
{
    if (m_numb < 1) return;
    frame = WrapFrame(frame, m_numb);
    if (m_kind != kSpriteBitmap) return;
    const FrameImage image = ImageOf(*this, frame);
    const bool drawn =
        image.useEntry
            ? GR_Texture_Draw_Part(image.entry, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha)
            : GR_Texture_Draw_Part(image.id, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawGeneral(int frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, float alpha)
{
    if (m_numb < 1) return;
    frame = WrapFrame(frame, m_numb);
    if (m_kind != kSpriteBitmap) return;
    if (!ms_ignoreCull) {
        // A square around the centre of the drawn rectangle, which turns
        // about its top-left corner. The centre comes from each scale with
        // its sign and the half-size from the larger scale's size, so a
        // rectangle flipped to the other side of (x, y) is still found.
        const double radians = static_cast<double>(angle) * kDegToRadDouble;
        const float c = static_cast<float>(std::cos(radians));
        const float s = static_cast<float>(std::sin(radians));
        const float px = width * xscale * 0.5f;
        const float py = height * yscale * 0.5f;
        const float cx = x + c * px + s * py;
        const float cy = y - s * px + c * py;
        const float m = std::fmax(std::fabs(xscale), std::fabs(yscale)) * 0.5f;
        const float half = m * std::sqrt(width * width + height * height);
        if (OutsideView(cx, cy, half)) return;
    }
    const FrameImage image = ImageOf(*this, frame);
    const float radians = angle * kDegToRad;
    const uint32_t c1 = colour1 & 0xFFFFFFu, c2 = colour2 & 0xFFFFFFu, c3 = colour3 & 0xFFFFFFu,
                   c4 = colour4 & 0xFFFFFFu;
    const bool drawn = image.useEntry ? GR_Texture_Draw_Part_Color(image.entry, left, top, width, height, x, y,
                                                                   xscale, yscale, radians, c1, c2, c3, c4, alpha)
                                      : GR_Texture_Draw_Part_Color(image.id, left, top, width, height, x, y, xscale,
                                                                   yscale, radians, c1, c2, c3, c4, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                        float alpha)
{
    if (m_numb < 1) return;
    frame = WrapFrame(frame, m_numb);
    if (m_kind == kSpriteVector) {
        DrawSWFTiled(frame, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop, areaWidth, areaHeight, colour,
                     alpha);
        return;
    }
    const FrameImage image = ImageOf(*this, frame);
    const float xo = static_cast<float>(m_xorigin);
    const float yo = static_cast<float>(m_yorigin);
    const bool drawn =
        image.useEntry ? GR_Texture_Draw_Tiled(image.entry, xo, yo, x, y, xscale, yscale, htiled, vtiled, areaLeft,
                                               areaTop, areaWidth, areaHeight, colour, alpha)
                       : GR_Texture_Draw_Tiled(image.id, xo, yo, x, y, xscale, yscale, htiled, vtiled, areaLeft,
                                               areaTop, areaWidth, areaHeight, colour, alpha);
    ReportFailure(*this, drawn);
}

void CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    if (m_numb < 1) return;
    frame = WrapFrame(frame, m_numb);
    if (m_frames.empty()) return;
    const FrameImage image = ImageOf(*this, frame);
    ReportFailure(*this, GR_Texture_Draw_Pos(image.entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha));
}
