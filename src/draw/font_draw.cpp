// Drawing one line of text with a font: one textured quad per glyph into the
// vertex batch, or, for sprite fonts, one sprite frame per glyph.
#include <cmath>

#include "draw/draw_color.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "render/gpu_texture.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/degrees.h"

namespace {

// Walks a zero-terminated string, looks up each unit's glyph and moves a pen on by that glyph's
// shift; a unit without a glyph is skipped and leaves the pen still. Single-colour text is written
// as quads straight into the vertex batch, while four-colour text goes through
// GR_Texture_Draw_Part_Color. A font with a sprite index leaves either path early for
// DrawSpriteString. Gradients are placed by the sum of shifts so far over the width of the line.
// Angles are in degrees, and where this threshold is tested a smaller one counts as unrotated.
constexpr float kAngleThreshold = 0.001f;

// The range is tested before the cast, because converting an out-of-range float to an integer is
// undefined. The negated comparison also sends NaN to 0. Fractions are cut: 0.5 gives 127.5 and so
// 127.
uint32_t AlphaByte(float alpha)
{
    const float v = alpha * 255.0f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Corners in order top-left, top-right, bottom-right, bottom-left.
struct Quad {
    float x[4];
    float y[4];
    uint32_t c[4];
};

// When corner ids are on, bits 0 and 16 of the colour are replaced by the corner's number, so two
// channels shift by at most one step. For example 0xFFFFFFFF at corner 2 becomes 0xFFFFFFFE.
uint32_t Marked(uint32_t colour, int corner)
{
    if (!g_CornerIdsEnabled) return colour;
    static constexpr uint32_t kIds[4] = {0x000000u, 0x000001u, 0x010000u, 0x010001u};
    return (colour & ~0x010001u) | kIds[corner];
}

// False means the batch gave no vertices and nothing was written; callers then abandon the rest of
// the string.
bool PutQuad(Texture* texture, const Quad& q, float u0, float v0, float u1, float v1)
{
    auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, texture, VF_PosColourTex, 6));
    if (v == nullptr) return false;
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    // Two triangles that share the diagonal from top-left to bottom-right, so corners 0 and 2 are
    // each written twice.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        v[i] = Vertex24{q.x[k], q.y[k], GR_Depth, Marked(q.c[k], k), us[k], vs[k]};
    }
    return true;
}

}  // namespace

bool CFontZV::QuadTexture(Texture*& texture, float& invW, float& invH) const
{
    const int id = m_pTPE != nullptr ? m_pTPE->texture : m_textureId;
    const TexTableEntry* entry = GR_Texture_Get_Entry(id);
    if (entry == nullptr || entry->texture == nullptr) return false;
    texture = entry->texture;
    invW = entry->texelWidth;
    invH = entry->texelHeight;
    return true;
}

void CFontZV::Draw_String(float x, float y, const uint16_t* text, uint32_t colour, float alpha)
{
    if (m_spriteIndex >= 0) {
        // With transformed false the angle is ignored; DrawSpriteString does its own null check on
        // the text.
        DrawSpriteString(x, y, text, m_xScale, m_yScale, 0.0f, false, nullptr, colour, alpha);
        return;
    }
    Draw_String_Transformed(x, y, text, m_xScale, m_yScale, 0.0f, colour, alpha);
}

void CFontZV::Draw_String_Transformed(float x, float y, const uint16_t* text, float xscale, float yscale,
                                      float angle, uint32_t colour, float alpha)
{
    if (text == nullptr) return;
    if (m_spriteIndex >= 0) {
        DrawSpriteString(x, y, text, xscale, yscale, angle, true, nullptr, colour, alpha);
        return;
    }
    // The top byte of the colour is dropped and alpha takes its place: 0xFF8040 at alpha 0.5
    // becomes 0x7FFF8040.
    const uint32_t c = (colour & 0xFFFFFFu) | AlphaByte(alpha) << 24;
    const bool rotated = std::fabs(angle) >= kAngleThreshold;
    const float cs = rotated ? std::cos(angle * kDegToRad) : 1.0f;
    const float sn = rotated ? std::sin(angle * kDegToRad) : 0.0f;
    const float m = m_texelMargin;
    float penX = x;
    float penY = y;
    for (; *text != 0; ++text) {
        const QXGlyph2* g = GetGlyph(*text);
        if (g == nullptr) continue;
        // Looked up first: a TrueType glyph may only now get its cell.
        Texture* texture = nullptr;
        float invW = 0.0f;
        float invH = 0.0f;
        if (!QuadTexture(texture, invW, invH)) return;
        float u0, v0, u1, v1;
        if (m_pTPE != nullptr) {
            // Glyph positions are relative to the font's place on its texture page. The margin
            // takes in extra texels on each side: page x 100, glyph x 8, width 10 and margin 1
            // cover texels 107 to 119.
            u0 = (m_pTPE->x + g->x - m) * invW;
            v0 = (m_pTPE->y + g->y - m) * invH;
            u1 = (m_pTPE->x + g->x + g->w + m) * invW;
            v1 = (m_pTPE->y + g->y + g->h + m) * invH;
        } else {
            // Here the glyph position is already a position in the whole texture. CreateIt sets
            // the margin to 0, so for its fonts the quad and these texels cover the same cell.
            u0 = g->x * invW;
            v0 = g->y * invH;
            u1 = (g->x + g->w) * invW;
            v1 = (g->y + g->h) * invH;
        }
        Quad q{};
        if (!rotated) {
            // Offset and width are scaled, then the margin is added outside. With pen 50, offset
            // 2, width 10, scale 2 and margin 0, the quad runs from 54 to 74.
            const float left = penX + g->offset * xscale - m;
            const float right = penX + g->offset * xscale + g->w * xscale + m;
            const float top = penY - m;
            const float bottom = penY + g->h * yscale + m;
            q = Quad{{left, right, right, left}, {top, top, bottom, bottom}, {c, c, c, c}};
            if (!PutQuad(texture, q, u0, v0, u1, v1)) return;
            penX += g->shift * xscale;
            continue;
        }
        const float w = g->w * xscale;
        const float h = g->h * yscale;
        const float ox = penX + g->offset * xscale * cs;
        const float oy = penY - g->offset * xscale * sn;
        // Screen y grows downwards, so the width runs along (cs, -sn) and the height along (sn,
        // cs). At 90 degrees the top-right corner lies w above the origin and the bottom-left
        // corner h to its right.
        q = Quad{{ox - m, ox + w * cs - m, ox + w * cs + h * sn + m, ox + h * sn + m},
                 {oy - m, oy - w * sn - m, oy - w * sn + h * cs + m, oy + h * cs + m},
                 {c, c, c, c}};
        if (!PutQuad(texture, q, u0, v0, u1, v1)) return;
        // The pen follows the rotated baseline, so both coordinates must move or later glyphs
        // would leave the line.
        penX += g->shift * xscale * cs;
        penY -= g->shift * xscale * sn;
    }
}

// c1 to c4 colour the corners of the whole line: top-left, top-right, bottom-right, bottom-left.
// Each glyph gets its own slice of that gradient.
void CFontZV::Draw_String_Color(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha)
{
    if (text == nullptr) return;
    const uint32_t corners[4] = {c1, c2, c3, c4};
    if (m_spriteIndex >= 0) {
        // The single colour is passed as 0 because it is not read when corners are given.
        DrawSpriteString(x, y, text, m_xScale, m_yScale, 0.0f, false, corners, 0, alpha);
        return;
    }
    // Measured before the loop, which moves the text pointer.
    const float total = static_cast<float>(TextWidth(text));
    float sum = 0.0f;
    float penX = x;
    for (; *text != 0; ++text) {
        const QXGlyph2* g = GetGlyph(*text);
        if (g == nullptr) continue;
        const float shift = g->shift;
        // A line whose shifts sum to 0 takes the first colours throughout.
        const float f0 = total != 0.0f ? sum / total : 0.0f;
        // f1 equals the next glyph's f0, so neighbouring colours meet without a step. With total
        // 40, sum 10 and shift 10, this glyph spans 0.25 to 0.5.
        const float f1 = total != 0.0f ? (sum + shift) / total : 0.0f;
        const uint32_t tl = Color_Merge(c1, c2, f0);
        const uint32_t tr = Color_Merge(c1, c2, f1);
        // The bottom edge blends from c4 to c3, since c4 is the left corner.
        const uint32_t br = Color_Merge(c4, c3, f1);
        const uint32_t bl = Color_Merge(c4, c3, f0);
        if (m_pTPE != nullptr) {
            GR_Texture_Draw_Part_Color(m_pTPE, g->x, g->y, g->w, g->h, penX + g->offset, y, m_xScale, m_yScale, 0.0f,
                                       tl, tr, br, bl, alpha);
        } else {
            GR_Texture_Draw_Part_Color(m_textureId, g->x, g->y, g->w, g->h, penX + g->offset, y, 1.0f, 1.0f, 0.0f,
                                       tl, tr, br, bl, alpha);
        }
        penX += shift;
        sum += shift;
    }
}

void CFontZV::Draw_String_Transformed_Color(float x, float y, const uint16_t* text, float xscale, float yscale,
                                            float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                            float alpha)
{
    if (text == nullptr) return;
    const uint32_t corners[4] = {c1, c2, c3, c4};
    if (m_spriteIndex >= 0) {
        DrawSpriteString(x, y, text, xscale, yscale, angle, true, corners, 0, alpha);
        return;
    }
    // GR_Texture_Draw_Part_Color is handed radians below, whereas DrawSpriteString above takes
    // degrees and converts them itself.
    const float radians = angle * kDegToRad;
    const float cs = std::cos(radians);
    const float sn = std::sin(radians);
    const float total = static_cast<float>(TextWidth(text));
    float sum = 0.0f;
    float penX = x;
    float penY = y;
    for (; *text != 0; ++text) {
        const QXGlyph2* g = GetGlyph(*text);
        if (g == nullptr) continue;
        const float shift = g->shift;
        const float f0 = total != 0.0f ? sum / total : 0.0f;
        const float f1 = total != 0.0f ? (sum + shift) / total : 0.0f;
        const uint32_t tl = Color_Merge(c1, c2, f0);
        const uint32_t tr = Color_Merge(c1, c2, f1);
        const uint32_t br = Color_Merge(c4, c3, f1);
        const uint32_t bl = Color_Merge(c4, c3, f0);
        const float gx = penX + g->offset * xscale * cs;
        const float gy = penY - g->offset * xscale * sn;
        if (m_pTPE != nullptr) {
            GR_Texture_Draw_Part_Color(m_pTPE, g->x, g->y, g->w, g->h, gx, gy, xscale, yscale, radians, tl, tr, br,
                                       bl, alpha);
        } else {
            GR_Texture_Draw_Part_Color(m_textureId, g->x, g->y, g->w, g->h, gx, gy, xscale, yscale, radians, tl, tr,
                                       br, bl, alpha);
        }
        penX += shift * xscale * cs;
        penY -= shift * xscale * sn;
        // The raw shift is added here while the pen uses the scaled one, so xscale does not alter
        // a glyph's place in the gradient.
        sum += shift;
    }
}

// Serves all four public drawing methods. A null corners pointer selects the single colour,
// otherwise the four corners are blended along the line; transformed decides whether the angle
// counts.
void CFontZV::DrawSpriteString(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                               bool transformed, const uint32_t* corners, uint32_t colour, float alpha)
{
    CSprite* sprite = Sprite_Data(m_spriteIndex);
    if (sprite == nullptr || text == nullptr) return;
    const bool rotated = transformed && std::fabs(angle) >= kAngleThreshold;
    const float cs = rotated ? std::cos(angle * kDegToRad) : 1.0f;
    const float sn = rotated ? std::sin(angle * kDegToRad) : 0.0f;
    float total = 0.0f;
    if (corners != nullptr) total = static_cast<float>(TextWidth(text));
    float sum = 0.0f;
    float penX = x;
    float penY = y;
    for (; *text != 0; ++text) {
        const QXGlyph2* g = GetGlyph(*text);
        if (g == nullptr) continue;
        const float shift = g->shift;
        const float gx = penX + g->offset * xscale * cs;
        const float gy = penY - g->offset * xscale * sn;
        // A space draws no frame but still advances the pen and the gradient below. The space
        // appended by the sprite font constructor may carry a frame number just past the last
        // frame.
        if (g->code != 32) {
            if (corners == nullptr) {
                // For sprite fonts g->w holds the frame number, not a width.
                sprite->Draw(g->w, gx, gy, xscale, yscale, transformed ? angle : 0.0f, colour, alpha);
            } else {
                const float f0 = total != 0.0f ? sum / total : 0.0f;
                const float f1 = total != 0.0f ? (sum + shift) / total : 0.0f;
                // The source rectangle is the whole sprite, and the blended colours follow in the
                // order top-left, top-right, bottom-right, bottom-left.
                sprite->DrawGeneral(g->w, 0.0f, 0.0f, static_cast<float>(sprite->m_width),
                                    static_cast<float>(sprite->m_height), gx, gy, xscale, yscale,
                                    transformed ? angle : 0.0f, Color_Merge(corners[0], corners[1], f0),
                                    Color_Merge(corners[0], corners[1], f1), Color_Merge(corners[3], corners[2], f1),
                                    Color_Merge(corners[3], corners[2], f0), alpha);
            }
        }
        penX += shift * xscale * cs;
        penY -= shift * xscale * sn;
        sum += shift;
    }
}
