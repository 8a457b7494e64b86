#pragma once
// Fonts: one CFontZV per font, whatever its source, addressed by an id in
// the font table.
//
// A font is a table of glyphs sorted by character code (UTF-16 code unit),
// each naming a rectangle of the font's image and the metrics that place it.
// Sources: the game data's FONT chunk (glyph images on a texture page), a
// TrueType file added at run time (glyphs rendered on demand into a glyph
// cache texture, font_truetype.cpp and glyph_cache.cpp), a sprite whose
// frames are the glyphs, and the built-in default font.
//
// The table only grows: an id is a slot index and is never handed out again
// while the game runs; a deleted font leaves an empty slot.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/page_entry.h"

struct QXTPageEntry;
struct TextureHandle;
struct FT_FaceRec_;
class QXFTGlyphCache;
struct QXFTCell;

// One glyph: where its image lies and how it moves the pen. x and y are
// relative to the font's texture-page entry when it has one, else absolute
// in the font's texture; -1, -1 marks a TrueType glyph not in the cache.
// For sprite fonts w is the frame index.
struct QXGlyph2 {
    uint16_t code = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;
    int16_t shift = 0;   // advance of the pen after the glyph
    int16_t offset = 0;  // horizontal offset of the image from the pen
    int16_t kerningCount = 0;
};
static_assert(sizeof(QXGlyph2) == 16);

// Frees a glyph cache; defined with the cache (glyph_cache.cpp).
struct QXFTGlyphCacheDelete {
    void operator()(QXFTGlyphCache* cache) const;
};

// A font descriptor (name, size, style bits: 1 bold, 2 italic).
struct TFont {
    std::string name;
    uint32_t colour = 0;
    int style = 0;
    int size = 0;
};

class CFontZV {
public:
    // An empty font (as Clear leaves it).
    CFontZV();
    // A TrueType font read from the save area or the bundle
    // (font_truetype.cpp). A file that cannot be read or opened gives a font
    // with no glyphs, after a console line saying why.
    CFontZV(const char* file, int size, bool bold, bool italic, int first, int last);
    // A sprite font: glyph i of the UTF-8 map is frame i of the sprite. A
    // sprite that does not exist gives an empty font.
    CFontZV(int sprite, const char* map, bool proportional, int separation);
    // The same with the map's characters given as codes.
    CFontZV(int sprite, const std::vector<uint16_t>& map, bool proportional, int separation);
    // The bitmap-table font: glyph i (code first + i) takes four bytes x, y,
    // w, h of the table, which holds (last - first + 1) x 4 bytes; the image
    // is texture `textureId`, 256 x 128.
    CFontZV(const uint8_t* table, int first, int last, int textureId);
    virtual ~CFontZV();
    CFontZV(const CFontZV&) = delete;
    CFontZV& operator=(const CFontZV&) = delete;

    // --- Glyphs and measuring -----------------------------------------------
    // The glyph of a code, else the U+25AF glyph, else null. A TrueType glyph
    // is rendered into the cache here when it is not there.
    const QXGlyph2* GetGlyph(int code);
    // The glyph's shift, 0 without a glyph.
    int GetShift(int code);
    // Sum of the glyph shifts of a zero-terminated 16-bit text (unscaled, no
    // kerning); 0 for null.
    int TextWidth(const uint16_t* text);
    // The line height, whatever the text.
    int TextHeight(const uint16_t* text) const;

    // --- Drawing one line (pen at the line's top-left; alpha 0..1) -----------
    void Draw_String(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
    void Draw_String_Transformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                 uint32_t colour, float alpha);
    void Draw_String_Color(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                           uint32_t c4, float alpha);
    void Draw_String_Transformed_Color(float x, float y, const uint16_t* text, float xscale, float yscale,
                                       float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    // --- Fields as the built-ins see them -------------------------------------
    const char* GetName() const { return m_hasName ? m_name.c_str() : nullptr; }
    int GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    // The texture-page entry when the font has one, else its texture id.
    TextureHandle GetTexture() const;
    TFont GetFont() const;

    // --- Life cycle -----------------------------------------------------------
    // Frees the texture and, for a font holding image bytes, makes a new one
    // from them (white pixels with each byte as alpha).
    void InitTexture();
    void FreeTexture();
    // Resets the font; charset, antialias and the page entry stay.
    void Clear();
    // Becomes a copy of other with glyph storage of its own.
    void Assign(const CFontZV& other);
    // Fills a cleared font from the FONT entry at file offset entryAt of the
    // chunk's file; id names the font in messages. False, after the chunk's
    // refusal line, when the entry, its glyphs, its names or its page entry
    // do not lie inside the file.
    bool LoadFromChunk(const struct ChunkReader& chunk, uint32_t entryAt, int id);
    // Applies a packed word: first in bits 0-15, charset in bits 16-23 when
    // non-zero, antialias + 1 in bits 24-31 when the word is above 0xFFFFFF.
    void SetPacked(uint32_t word);

    // --- The C interface: the font as an untyped handle; a null handle does
    // nothing and answers 0 (null for the name). ----------------------------
    static void* CFont_Create();
    // A TrueType font; bold and italic count only when they equal 1.
    static void* CFont_CreateFont(const char* name, int size, int bold, int italic, int first, int last);
    static void CFont_Free(void* font);
    static const char* CFont_GetName(void* font);
    static int CFont_GetSize(void* font);
    static bool CFont_GetBold(void* font);
    static bool CFont_GetItalic(void* font);
    static int CFont_GetFirst(void* font);
    static int CFont_GetLast(void* font);
    static void CFont_Clear(void* font);  // does nothing
    static void CFont_Assign(void* font, void* other);
    static void CFont_InitTexture(void* font);
    static void CFont_FreeTexture(void* font);
    static void CFont_Draw_String(void* font, float x, float y, const uint16_t* text, uint32_t colour, float alpha);
    static void CFont_Draw_String_Transformed(void* font, float x, float y, const uint16_t* text, float xscale,
                                              float yscale, float angle, uint32_t colour, float alpha);
    static void CFont_Draw_String_Color(void* font, float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2,
                                        uint32_t c3, uint32_t c4, float alpha);
    static void CFont_Draw_String_Transformed_Color(void* font, float x, float y, const uint16_t* text, float xscale,
                                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                                    uint32_t c4, float alpha);
    static int CFont_TextWidth(void* font, const uint16_t* text);
    static int CFont_TextHeight(void* font, const uint16_t* text);

    // --- TrueType (font_truetype.cpp) ------------------------------------------
    // Loads the face and builds the glyph table and the cache.
    void CreateIt();
    // Renders glyph m_glyphs[index] into the cache when it is not there
    // (x = y = -1), records its cell in m_glyphSlots[index] and marks the
    // cell used in the current frame.
    void CacheGlyph(size_t index);
    // Closes the face, frees the cache and the file data (Clear calls it).
    void ReleaseTrueType();
    bool IsTrueType() const { return m_face != nullptr; }

    // --- Fields ----------------------------------------------------------------
    std::string m_name;
    bool m_hasName = false;
    int32_t m_size = 12;
    bool m_bold = false;
    bool m_italic = false;
    int32_t m_charset = 0;
    int32_t m_antialias = 0;
    int32_t m_first = 32;
    int32_t m_last = 128;
    int32_t m_spriteIndex = -1;
    int32_t m_texWidth = 0;
    int32_t m_texHeight = 0;
    int32_t m_lineHeight = 0;
    std::vector<uint8_t> m_imageBytes;  // 8-bit alpha of a legacy stream font
    int32_t m_textureId = -1;
    // The page region holding the glyph images: inside the game data, or
    // m_localEntry; null for TrueType, sprite and legacy fonts.
    QXTPageEntry* m_pTPE = nullptr;
    LocalPageEntry m_localEntry;
    // The glyph records, owned by the font and sorted by code. Built once per
    // load; the records never move afterwards (the glyph cache keeps
    // pointers to them).
    std::vector<QXGlyph2> m_glyphs;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    float m_texelMargin = 0.0f;  // 0.5 for the bitmap-table font

    // TrueType additions.
    std::vector<uint8_t> m_fontFileData;
    FT_FaceRec_* m_face = nullptr;
    // Owns the cache texture (its id is m_textureId while the cache lives);
    // freeing the cache frees that texture.
    std::unique_ptr<QXFTGlyphCache, QXFTGlyphCacheDelete> m_pGlyphCache;
    // One per glyph: the cache cell holding it, or null.
    std::vector<QXFTCell*> m_glyphSlots;

    int GlyphCount() const { return static_cast<int>(m_glyphs.size()); }
    // The largest glyph h (the line height of bitmap fonts).
    int LargestGlyphHeight() const;
    // Sorts the glyphs by code (stable), keeping m_glyphSlots in step.
    void SortGlyphs();

private:
    int FindGlyph(int code) const;
    // The texture the quads use (null when the font has none) and its size's
    // reciprocals.
    bool QuadTexture(struct Texture*& texture, float& invW, float& invH) const;
    void DrawSpriteString(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                          bool transformed, const uint32_t* corners, uint32_t colour, float alpha);
};

// Number of 16-bit units before the terminating zero.
size_t qxwcslen(const uint16_t* text);

// --- TrueType settings (font_truetype.cpp) ----------------------------------------
// Side of the glyph cache texture for fonts created from now on (1024).
extern int g_nFontTextureSize;
// Anti-aliasing for fonts created from now on (true).
extern bool g_FontAntialias;
// Starts FreeType once (Font_Init calls it); a failure prints
// "Error while initialising FreeType %d\n" and the runner goes on.
void Font_InitFreeType();

// The FONT chunk's code-page table: entry c is the Unicode code point of the
// 8-bit character c; null before a FONT chunk is read.
extern const uint8_t* g_pFontCodePageTranslation;
// Entry c of the table (c outside 0..255, or no table: c itself).
int Font_CodePage(int c);

// --- The table -----------------------------------------------------------------------
// Starts FreeType and empties the table.
void Font_Init();
// Reads the FONT chunk: a count, entry offsets (0 = empty slot), entries,
// and the 512-byte code-page table at its end. False, with nothing loaded,
// for a malformed chunk.
bool Font_Load(unsigned char* chunk, unsigned length, unsigned char* data);
int Font_Number();
bool Font_Exists(int id);
// The slot's name, or "<undefined>".
const char* Font_Name(int id);
int Font_Find(const char* name);
CFontZV* Font_Data(int id);
// A TrueType font appended as "__newfont<id>"; its id.
int Font_Add(const char* file, int size, bool bold, bool italic, int first, int last);
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation);
bool Font_Replace(int id, const char* file, int size, bool bold, bool italic, int first, int last);
bool Font_ReplaceSprite(int id, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int id, int sprite, const char* map, bool proportional, int separation);
// The sprite-font operations with the map given as codes.
int Font_AddSpriteCodes(int sprite, const std::vector<uint16_t>& map, bool proportional, int separation);
bool Font_ReplaceSpriteCodes(int id, int sprite, const std::vector<uint16_t>& map, bool proportional,
                             int separation);
bool Font_Delete(int id);
void Font_InitTextures();
void Font_FreeTextures();
void FINALIZE_Font_Main();
