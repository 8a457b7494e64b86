#pragma once
// The glyph cache of a TrueType font: one 32-bit texture cut into equal
// cells, each holding at most one rendered glyph.
//
// Cells sit 2 pixels apart from (2, 2), in rows, and are kept in a doubly
// linked list. A glyph that needs a cell takes the tail cell, which moves to
// the head, so the glyph rendered longest ago loses its cell first; looking
// up a cached glyph only stamps its cell with the frame. Empty pixels are
// 0x00FFFFFF (white, alpha 0); glyph pixels are white with the glyph's
// coverage as alpha, so the vertex colour tints them.
//
// The cache owns its texture (texture table id TextureId(), freed with the
// cache) but not the face, which stays with the font. Cells hold pointers
// to the font's glyph records, which must not move while the cache lives.
// Main thread only.
#include <cstdint>
#include <memory>

struct FT_FaceRec_;
struct QXGlyph2;
struct Texture;

struct QXFTCell {
    QXFTCell* next = nullptr;
    QXFTCell* prev = nullptr;
    QXGlyph2* glyph = nullptr;  // the glyph held, or null
    int x = 0;                  // top-left in the texture
    int y = 0;
    int lastUsed = -1;          // frame of the glyph's last lookup
};

class QXFTGlyphCache {
public:
    QXFTGlyphCache() = default;
    ~QXFTGlyphCache();
    QXFTGlyphCache(const QXFTGlyphCache&) = delete;
    QXFTGlyphCache& operator=(const QXFTGlyphCache&) = delete;

    // Creates the width x height cache texture (every pixel 0x00FFFFFF) and
    // its cells, sized from the face's current size. False, with a console
    // line, when the texture cannot be made or not one cell fits.
    bool Init(int width, int height, int ignored, FT_FaceRec_* face);

    // Takes the tail cell for `glyph`, renders the glyph into it (8-bit
    // coverage when `antialias`, else 0 or 255) and uploads the cell. A cell
    // whose old glyph was used in `frame` flushes the vertex batch first, so
    // quads already queued keep the old image. Null only before Init.
    QXFTCell* GetLRUSlot(QXGlyph2* glyph, int frame, bool antialias);

    int TextureId() const { return m_textureId; }
    int CellCount() const { return m_cellCount; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const QXFTCell* Head() const { return m_head; }
    const QXFTCell* Tail() const { return m_tail; }

private:
    // The cache texture while it is still the one Init made, else null (the
    // texture table may have been emptied at shutdown).
    Texture* LiveTexture() const;
    void ClearCell(Texture* texture, const QXFTCell& cell);
    void RenderInto(Texture* texture, const QXFTCell& cell, uint16_t code, bool antialias);

    QXFTCell* m_head = nullptr;
    QXFTCell* m_tail = nullptr;
    Texture* m_texture = nullptr;  // compared with the table's entry, never freed here
    int m_textureId = -1;
    int m_cellCount = 0;
    FT_FaceRec_* m_face = nullptr;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_width = 0;
    int m_height = 0;
    int m_spacingX = 2;
    int m_spacingY = 2;
    std::unique_ptr<QXFTCell[]> m_cells;
};
