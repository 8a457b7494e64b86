#include "draw/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "draw/font.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/texture.h"
#include "value/console.h"

namespace {

constexpr uint32_t kEmptyPixel = 0x00FFFFFFu;  // white, alpha 0
constexpr int kCellSpacing = 2;

// Division of 26.6 values rounding towards minus infinity, as the glyph
// placement needs for bearings above the ascender.
int FloorDiv64(long value)
{
    return static_cast<int>(value >= 0 ? value / 64 : -((-value + 63) / 64));
}

int CeilDiv64(long value)
{
    return -FloorDiv64(-value);
}

// The coverage of pixel `column` of a bitmap row, 0..255.
uint8_t Coverage(const FT_Bitmap& bitmap, const unsigned char* row, unsigned column)
{
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[column >> 3] & (0x80 >> (column & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
        return static_cast<uint8_t>(((row[column >> 2] >> (6 - 2 * (column & 3))) & 3) * 85);
    case FT_PIXEL_MODE_GRAY4:
        return static_cast<uint8_t>(((row[column >> 1] >> (4 - 4 * (column & 1))) & 15) * 17);
    default:  // 8-bit grey and the one-byte-per-sample LCD modes
        return row[column];
    }
}

}  // namespace

void QXFTGlyphCacheDelete::operator()(QXFTGlyphCache* cache) const
{
    delete cache;
}

QXFTGlyphCache::~QXFTGlyphCache()
{
    // After the texture table was emptied at shutdown the id may name
    // nothing (or something new): free it only while it is still ours.
    if (LiveTexture() != nullptr) GR_Texture_Free(m_textureId);
}

Texture* QXFTGlyphCache::LiveTexture() const
{
    if (m_texture == nullptr) return nullptr;
    // A freed id may be taken by a new texture at the same address: the
    // pixel block must still cover every cell before anything is written.
    Texture* texture = GR_Texture_Get(m_textureId);
    if (texture != m_texture || texture->m_pPixels == nullptr || texture->m_width < m_width ||
        texture->m_height < m_height)
        return nullptr;
    return texture;
}

bool QXFTGlyphCache::Init(int width, int height, int /*ignored*/, FT_FaceRec_* face)
{
    m_face = face;
    m_spacingX = kCellSpacing;
    m_spacingY = kCellSpacing;
    if (face == nullptr || face->size == nullptr || width <= 0 || height <= 0) return false;

    const FT_Size_Metrics& metrics = face->size->metrics;
    m_cellWidth = std::max(CeilDiv64(metrics.max_advance), 1);
    m_cellHeight = std::max(CeilDiv64(metrics.height), 1);
    const long across = (width - 2 * kCellSpacing) / (m_cellWidth + m_spacingX);
    const long down = (height - 2 * kCellSpacing) / (m_cellHeight + m_spacingY);
    if (across <= 0 || down <= 0) {
        dbg_csol->Output("FreeType :: glyphs of %d x %d pixels do not fit a %d x %d font texture\n", m_cellWidth,
                         m_cellHeight, width, height);
        return false;
    }

    m_textureId = GR_Texture_Create_Empty(width, height, false, false, 4);
    m_texture = GR_Texture_Get(m_textureId);
    // The back end never makes a texture larger than the driver allows; a
    // smaller one than asked for would put cells outside its pixels.
    if (m_texture == nullptr || m_texture->m_pPixels == nullptr || m_texture->m_width < width ||
        m_texture->m_height < height) {
        dbg_csol->Output("FreeType :: unable to make a %d x %d font texture\n", width, height);
        if (m_textureId >= 0) GR_Texture_Free(m_textureId);
        m_texture = nullptr;
        m_textureId = -1;
        return false;
    }
    std::fill_n(m_texture->m_pPixels, static_cast<size_t>(m_texture->m_width) * m_texture->m_height, kEmptyPixel);
    m_width = width;
    m_height = height;

    m_cellCount = static_cast<int>(across * down);
    m_cells = std::make_unique<QXFTCell[]>(static_cast<size_t>(m_cellCount));
    int x = kCellSpacing;
    int y = kCellSpacing;
    for (int i = 0; i < m_cellCount; ++i) {
        QXFTCell& cell = m_cells[static_cast<size_t>(i)];
        cell.x = x;
        cell.y = y;
        cell.prev = i > 0 ? &m_cells[static_cast<size_t>(i - 1)] : nullptr;
        cell.next = i + 1 < m_cellCount ? &m_cells[static_cast<size_t>(i + 1)] : nullptr;
        if (x + m_cellWidth + m_spacingX <= width - m_cellWidth) {
            x += m_cellWidth + m_spacingX;
        } else {
            x = kCellSpacing;
            y += m_cellHeight + m_spacingY;
        }
    }
    m_head = &m_cells[0];
    m_tail = &m_cells[static_cast<size_t>(m_cellCount - 1)];
    return true;
}

QXFTCell* QXFTGlyphCache::GetLRUSlot(QXGlyph2* glyph, int frame, bool antialias)
{
    if (m_tail == nullptr || glyph == nullptr) return nullptr;
    QXFTCell* cell = m_tail;
    if (cell != m_head) {
        m_tail = cell->prev;
        m_tail->next = nullptr;
        cell->prev = nullptr;
        cell->next = m_head;
        m_head->prev = cell;
        m_head = cell;
    }

    if (cell->glyph != nullptr) {
        // Quads of this frame that show the old glyph are drawn before its
        // pixels are overwritten.
        if (cell->lastUsed == frame) Graphics::Flush();
        cell->glyph->x = -1;
        cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    glyph->x = static_cast<int16_t>(cell->x);
    glyph->y = static_cast<int16_t>(cell->y);

    Texture* texture = LiveTexture();
    if (texture == nullptr) return cell;
    ClearCell(texture, *cell);
    RenderInto(texture, *cell, glyph->code, antialias);
    Graphics::UpdateRegion(texture, cell->x, cell->y, m_cellWidth, m_cellHeight);
    return cell;
}

void QXFTGlyphCache::ClearCell(Texture* texture, const QXFTCell& cell)
{
    for (int row = 0; row < m_cellHeight; ++row) {
        uint32_t* line = texture->m_pPixels + static_cast<size_t>(cell.y + row) * texture->m_width + cell.x;
        std::fill_n(line, m_cellWidth, kEmptyPixel);
    }
}

void QXFTGlyphCache::RenderInto(Texture* texture, const QXFTCell& cell, uint16_t code, bool antialias)
{
    if (m_face == nullptr || m_face->size == nullptr) return;
    const FT_UInt index = FT_Get_Char_Index(m_face, code);
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0) return;
    FT_GlyphSlot slot = m_face->glyph;
    if (FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows == 0 || bitmap.buffer == nullptr) return;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
    case FT_PIXEL_MODE_GRAY:
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4:
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        break;
    default:  // colour bitmaps carry no single coverage: the cell stays clear
        return;
    }

    // The first row lies below the cell's top by the distance from the
    // ascender to the glyph's top; rows and columns outside the cell are cut.
    const int top = FloorDiv64(m_face->size->metrics.ascender - slot->metrics.horiBearingY + 63);
    const int columns = std::min(static_cast<int>(bitmap.width), m_cellWidth);
    const long pitch = bitmap.pitch;
    // A negative pitch stores the rows bottom first.
    const unsigned char* first = pitch >= 0 ? bitmap.buffer : bitmap.buffer + (-pitch) * (bitmap.rows - 1);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int cellRow = top + static_cast<int>(row);
        if (cellRow < 0) continue;
        if (cellRow >= m_cellHeight) break;
        const unsigned char* source = first + pitch * static_cast<long>(row);
        uint32_t* line = texture->m_pPixels + static_cast<size_t>(cell.y + cellRow) * texture->m_width + cell.x;
        for (int column = 0; column < columns; ++column)
            line[column] = 0x00FFFFFFu | uint32_t{Coverage(bitmap, source, static_cast<unsigned>(column))} << 24;
    }
}
