// The font record, the FONT chunk and the font table. Drawing one line is in
// font_draw.cpp, sprite fonts in font_sprite.cpp, TrueType fonts in
// font_truetype.cpp.
#include "draw/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/chunk_reader.h"
#include "render/texture.h"

namespace {

// Keeps the game's fonts in a vector whose index is the font id, filled from the FONT chunk and
// extended by fonts added at run time. Font_Load passes the chunk to LoadFonts, which builds a
// separate table, lets each CFontZV check and read its own entry, and then swaps the table in.
// Measuring goes from a character code through GetGlyph to a binary search, so the glyphs must be
// in code order before the first lookup. Texture-page entries and the code-page table are pointed
// to inside the game data, not copied, so that data must stay in memory while they are in use.
constexpr const char* kTag = "FONT";
constexpr const char* kUndefinedName = "<undefined>";
constexpr int kReplacementGlyph = 0x25AF;
constexpr uint32_t kCodePageBytes = 512;
// Eleven 4-byte words: name, face name, size, bold, italic, packed word, last, page entry, the two
// scales and the glyph count. The list of glyph offsets follows directly.
constexpr uint32_t kEntryFixedSize = 44;
constexpr uint32_t kChunkGlyphSize = 14;  // code, x, y, w, h, shift, offset
constexpr uint32_t kPageEntrySize = sizeof(QXTPageEntry);

// A null font marks an empty slot, which keeps its place so that the ids after it do not shift.
struct Slot {
    std::unique_ptr<CFontZV> font;
    std::string name;
};
std::vector<Slot> g_Fonts;

// The two readers below do no bounds check: the caller must have tested the range with Holds. They
// copy through memcpy because the offset need not be aligned for the type.
int16_t Int16At(const GameDataView& f, uint64_t at)
{
    int16_t v;
    std::memcpy(&v, f.base + at, sizeof v);
    return v;
}

float FloatAt(const GameDataView& f, uint64_t at)
{
    float v;
    std::memcpy(&v, f.base + at, sizeof v);
    return v;
}

bool ReadChunkGlyph(const GameDataView& f, uint64_t at, QXGlyph2& g)
{
    if (!f.Holds(at, kChunkGlyphSize)) return false;
    g.code = static_cast<uint16_t>(Int16At(f, at));
    g.x = Int16At(f, at + 2);
    g.y = Int16At(f, at + 4);
    g.w = Int16At(f, at + 6);
    g.h = Int16At(f, at + 8);
    g.shift = Int16At(f, at + 10);
    g.offset = Int16At(f, at + 12);
    g.kerningCount = 0;  // kerning is carried by the file but never applied
    return true;
}

bool LoadFonts(const ChunkReader& c)
{
    uint32_t count = 0;
    if (!c.CountedList(count, "font offsets")) return false;
    // For 3 fonts the chunk needs 3 * 4 + 4 + 512 = 528 bytes. The sum is done in 64 bits so that
    // a huge count cannot wrap round and pass, and the test also keeps the subtraction that
    // locates the code-page table from going below zero.
    if (uint64_t{count} * 4 + 4 + kCodePageBytes > c.length)
        return c.Refuse("the chunk is too short for %u font offsets and its 512-byte code-page table", count);
    // Filled apart from g_Fonts, so a refusal halfway through never exposes a partial table.
    std::vector<Slot> table(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = c.Word(4 + uint64_t{i} * 4);
        // The slot stays empty but is still counted, so a font's id remains its position in the
        // chunk's list.
        if (at == 0) continue;
        const int id = static_cast<int>(i);
        auto font = std::make_unique<CFontZV>();
        if (!font->LoadFromChunk(c, at, id)) return false;
        // This name, from the entry's first word, is the one Font_Find and Font_Name use. The face
        // name in the second word goes into the font itself.
        const uint32_t nameAt = c.file.Word(at);
        if (nameAt != 0 && !c.file.HoldsText(nameAt))
            return c.Refuse("font %d: its name does not end inside the game data", id);
        table[i].name = nameAt != 0 ? c.file.Text(nameAt) : "";
        table[i].font = std::move(font);
    }
    // Destroys the fonts of the previous table, so pointers obtained earlier from Font_Data become
    // invalid here.
    g_Fonts = std::move(table);
    g_pFontCodePageTranslation = c.body + (c.length - kCodePageBytes);
    return true;
}

// The id is the size before the append: with 5 slots in use the new font gets id 5 and the name
// "__newfont5". Growing the vector moves the slots but not the fonts, which live on the heap, so
// Font_Data pointers survive an append while a pointer from Font_Name may not.
int AppendSlot(std::unique_ptr<CFontZV> font)
{
    const int id = static_cast<int>(g_Fonts.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newfont%d", id);
    g_Fonts.push_back(Slot{std::move(font), name});
    return id;
}

bool InTable(int id)
{
    return id >= 0 && static_cast<size_t>(id) < g_Fonts.size();
}

}  // namespace

const uint8_t* g_pFontCodePageTranslation = nullptr;

int Font_CodePage(int c)
{
    // Codes without a table entry pass through unchanged. Otherwise an entry is two bytes:
    // character 65 is read from bytes 130 and 131.
    if (g_pFontCodePageTranslation == nullptr || c < 0 || c > 255) return c;
    uint16_t v;
    std::memcpy(&v, g_pFontCodePageTranslation + 2 * c, sizeof v);
    return v;
}

size_t qxwcslen(const uint16_t* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// The record

CFontZV::CFontZV()
{
    Clear();
}

CFontZV::CFontZV(const uint8_t* table, int first, int last, int textureId)
{
    m_name = "debug";
    m_hasName = true;
    m_size = 10;
    m_charset = 0;
    m_antialias = 3;
    m_texelMargin = 0.5f;
    m_first = first;
    m_last = last;
    // With first = 32, i = 1 gives code 33 from table bytes 4 to 7. Codes are appended in rising
    // order, which is why no SortGlyphs call is needed before lookups.
    for (int i = 0; first + i <= last; ++i) {
        QXGlyph2 g;
        g.code = static_cast<uint16_t>(first + i);
        g.x = table[4 * i];
        g.y = table[4 * i + 1];
        g.w = table[4 * i + 2];
        g.h = table[4 * i + 3];
        // The pen advances by exactly the image width, so neighbouring glyphs touch.
        g.shift = g.w;
        m_glyphs.push_back(g);
    }
    m_lineHeight = LargestGlyphHeight();
    m_localEntry = MakeLocalPageEntry(QXTPageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, 0});
    // The caller's texture is recorded in the page entry while m_textureId stays -1, so
    // FreeTexture never frees a texture this font did not create.
    m_localEntry->texture = static_cast<int16_t>(textureId);
    m_pTPE = m_localEntry.get();
    m_texWidth = 256;
    m_texHeight = 128;
}

CFontZV::~CFontZV()
{
    Clear();
}

void CFontZV::Clear()
{
    m_name.clear();
    m_hasName = false;
    m_xScale = m_yScale = 1.0f;
    m_size = 12;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_texelMargin = 0.0f;
    m_spriteIndex = -1;
    if (m_face != nullptr || m_pGlyphCache != nullptr || !m_fontFileData.empty()) {
        ReleaseTrueType();
        // Must happen before FreeTexture below. The cache is already gone by then, so FreeTexture
        // would take the old id for a texture of its own and free it a second time.
        m_textureId = -1;  // freed with the cache
    }
    m_fontFileData.clear();
    m_glyphs.clear();
    m_glyphSlots.clear();
    FreeTexture();
    m_imageBytes.clear();
    m_lineHeight = 0;
}

// For example 0x02010020 gives first 32, charset 1 and antialias 2 - 1 = 1. A plain 0x00000020
// sets first alone; charset and antialias keep their earlier values, which Clear does not reset
// either.
void CFontZV::SetPacked(uint32_t word)
{
    m_first = static_cast<int32_t>(word & 0xFFFFu);
    if (((word >> 16) & 0xFFu) != 0) m_charset = static_cast<int32_t>((word >> 16) & 0xFFu);
    if (word > 0xFFFFFFu) m_antialias = static_cast<int32_t>(word >> 24) - 1;
}

int CFontZV::LargestGlyphHeight() const
{
    // Starting from 0 gives a font without glyphs a line height of 0.
    int h = 0;
    for (const QXGlyph2& g : m_glyphs) h = std::max<int>(h, g.h);
    return h;
}

// Sorts a list of indices instead of the records, so that one order can be applied to both the
// glyphs and their cache slots: codes 66, 65 give the order 1, 0. Glyphs with the same code keep
// their relative order. The records move to new storage, so this must run before anything keeps a
// pointer to one.
void CFontZV::SortGlyphs()
{
    if (m_glyphSlots.size() != m_glyphs.size()) m_glyphSlots.assign(m_glyphs.size(), nullptr);
    std::vector<size_t> order(m_glyphs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_glyphs[a].code < m_glyphs[b].code; });
    std::vector<QXGlyph2> glyphs;
    std::vector<QXFTCell*> slots;
    glyphs.reserve(order.size());
    slots.reserve(order.size());
    for (size_t i : order) {
        glyphs.push_back(m_glyphs[i]);
        slots.push_back(m_glyphSlots[i]);
    }
    m_glyphs = std::move(glyphs);
    m_glyphSlots = std::move(slots);
    // GetGlyph takes a non-empty slot list as the sign that glyphs must be rendered on demand, so
    // a font without a face or cache must not keep one.
    if (m_face == nullptr && m_pGlyphCache == nullptr) m_glyphSlots.clear();
}

// Binary search, valid only on glyphs in rising code order. With codes 32, 65, 66, 9647 a search
// for 66 first tries index 1, moves low to 2 and returns 2. An empty table makes high -1, so the
// loop is skipped. Among duplicate codes, whichever the search meets first is returned.
int CFontZV::FindGlyph(int code) const
{
    int low = 0;
    int high = GlyphCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = m_glyphs[static_cast<size_t>(middle)].code;
        if (c == code) return middle;
        if (c > code)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

const QXGlyph2* CFontZV::GetGlyph(int code)
{
    if (m_glyphs.empty()) return nullptr;
    int i = FindGlyph(code);
    if (i < 0 && code != kReplacementGlyph) i = FindGlyph(kReplacementGlyph);
    if (i < 0) return nullptr;
    // Done before the record is handed out, because rendering is what gives a TrueType glyph its
    // position in the texture. The returned pointer refers into m_glyphs and is lost when the font
    // is cleared or reloaded.
    if (!m_glyphSlots.empty()) CacheGlyph(static_cast<size_t>(i));
    return &m_glyphs[static_cast<size_t>(i)];
}

int CFontZV::GetShift(int code)
{
    const QXGlyph2* g = GetGlyph(code);
    return g != nullptr ? g->shift : 0;
}

// Not const, because each lookup may render a TrueType glyph into the cache, so measuring a text
// also loads its glyphs. A character stored as a surrogate pair counts as two separate lookups.
int CFontZV::TextWidth(const uint16_t* text)
{
    if (text == nullptr) return 0;
    int width = 0;
    for (; *text != 0; ++text) width += GetShift(*text);
    return width;
}

int CFontZV::TextHeight(const uint16_t*) const
{
    return m_lineHeight;
}

TextureHandle CFontZV::GetTexture() const
{
    // The page entry takes precedence; m_textureId matters only to fonts without one.
    return m_pTPE != nullptr ? TextureHandle::ForEntry(m_pTPE) : TextureHandle::ForId(m_textureId);
}

TFont CFontZV::GetFont() const
{
    TFont f;
    f.name = m_name;
    f.size = m_size;
    // A font both bold and italic gives 3.
    f.style = (m_bold ? 1 : 0) | (m_italic ? 2 : 0);
    return f;
}

void CFontZV::FreeTexture()
{
    // The glyph cache owns its texture; only a texture made here is freed.
    if (m_textureId >= 0 && m_pGlyphCache == nullptr) GR_Texture_Free(m_textureId);
    m_textureId = -1;
}

void CFontZV::InitTexture()
{
    if (m_pGlyphCache != nullptr) return;  // the cache's texture stays
    // Releases the previous texture first, so repeated calls do not pile up textures.
    FreeTexture();
    if (m_spriteIndex >= 0 || m_imageBytes.empty()) return;
    // One byte per pixel: a 256 x 128 image needs at least 32768 bytes. The sign tests come first
    // because a negative size converted to size_t would become a huge number. On refusal the font
    // is left without a texture of its own.
    if (m_texWidth <= 0 || m_texHeight <= 0 ||
        m_imageBytes.size() < static_cast<size_t>(m_texWidth) * static_cast<size_t>(m_texHeight))
        return;
    m_textureId = GR_Texture_Create_Bytes(m_texWidth, m_texHeight, m_imageBytes.data());
}

void CFontZV::Assign(const CFontZV& other)
{
    // Releases what this font holds before its fields are overwritten; afterwards the old texture
    // id would no longer be known.
    Clear();
    m_name = other.m_name;
    m_hasName = other.m_hasName;
    m_size = other.m_size;
    m_bold = other.m_bold;
    m_italic = other.m_italic;
    m_spriteIndex = other.m_spriteIndex;
    m_charset = other.m_charset;
    m_antialias = other.m_antialias;
    m_first = other.m_first;
    m_last = other.m_last;
    m_lineHeight = other.m_lineHeight;
    // Own copies of the glyphs: freeing either font never touches the other's.
    m_glyphs = other.m_glyphs;
    if (m_spriteIndex < 0) {
        m_texWidth = other.m_texWidth;
        m_texHeight = other.m_texHeight;
        m_imageBytes = other.m_imageBytes;
    }
    // Builds a texture from the copied bytes instead of sharing the id, so each font frees its
    // own.
    InitTexture();
}

bool CFontZV::LoadFromChunk(const ChunkReader& c, uint32_t entryAt, int id)
{
    Clear();
    // Clear leaves the page entry alone, so the one from an earlier load has to be dropped here.
    m_pTPE = nullptr;
    m_localEntry.reset();
    const GameDataView& f = c.file;
    if (!f.Holds(entryAt, kEntryFixedSize)) return c.Refuse("font %d: its entry lies outside the file", id);
    // Valid for the fixed part once the test above has passed. Adding in 64 bits keeps an entry
    // near the top of the 32-bit range from wrapping to the start of the file.
    const auto word = [&f, entryAt](uint32_t at) { return f.Word(uint64_t{entryAt} + at); };

    const uint32_t faceAt = word(4);
    if (faceAt != 0 && !f.HoldsText(faceAt))
        return c.Refuse("font %d: its face name does not end inside the file", id);
    const uint32_t entry = word(28);
    if (entry != 0) {
        if (!f.Holds(entry, kPageEntrySize))
            return c.Refuse("font %d: texture-page entry offset %u lies outside the file", id, entry);
        // Points into the game data without a copy, so the entry is shared with whatever else uses
        // that data and the font must not free it.
        QXTPageEntry* tpe = reinterpret_cast<QXTPageEntry*>(f.base + entry);
        if (tpe->width < 0 || tpe->height < 0)
            return c.Refuse("font %d: its texture-page entry has a negative size", id);
        m_pTPE = tpe;
    }
    const uint32_t glyphCount = word(40);
    // Tested before the resize below, so a corrupt count is refused instead of causing a huge
    // allocation: 1000 glyphs require 4000 bytes after the fixed part.
    if (!f.Holds(uint64_t{entryAt} + kEntryFixedSize, uint64_t{glyphCount} * 4))
        return c.Refuse("font %d: the list of %u glyphs runs past the end of the file", id, glyphCount);

    m_size = static_cast<int32_t>(word(8));
    m_bold = word(12) != 0;
    m_italic = word(16) != 0;
    SetPacked(word(20));
    m_last = static_cast<int32_t>(word(24));
    m_texWidth = m_pTPE != nullptr ? m_pTPE->width : 0;
    m_texHeight = m_pTPE != nullptr ? m_pTPE->height : 0;
    m_xScale = FloatAt(f, uint64_t{entryAt} + 32);
    m_yScale = FloatAt(f, uint64_t{entryAt} + 36);

    m_glyphs.resize(glyphCount);
    for (uint32_t i = 0; i < glyphCount; ++i) {
        // Glyph 2 has its offset at entry + 44 + 8 = entry + 52. The value found there is counted
        // from the start of the file, not from the entry.
        const uint32_t at = word(kEntryFixedSize + 4 * i);
        QXGlyph2& g = m_glyphs[i];
        if (!ReadChunkGlyph(f, at, g)) {
            // Earlier glyphs are already stored, so the font is emptied rather than left partly
            // filled.
            Clear();
            m_pTPE = nullptr;
            return c.Refuse("font %d: glyph %u at offset %u lies outside the file", id, i, at);
        }
        if (g.w < 0 || g.h < 0) {
            Clear();
            m_pTPE = nullptr;
            return c.Refuse("font %d: glyph %u has a negative size", id, i);
        }
    }
    // Stored in code order; sorting again costs nothing and keeps the
    // look-up right for a file that is not.
    SortGlyphs();
    m_lineHeight = LargestGlyphHeight();
    // Without a face name m_hasName stays false, and GetName answers null instead of an empty
    // string.
    if (faceAt != 0) {
        m_name = f.Text(faceAt);
        m_hasName = true;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The C interface

namespace {
// The handle must have been made from a CFontZV pointer, since the cast cannot check it.
CFontZV* AsFont(void* handle)
{
    return static_cast<CFontZV*>(handle);
}
}  // namespace

void* CFontZV::CFont_Create()
{
    return new CFontZV();  // owned by the caller, freed with CFont_Free
}

void* CFontZV::CFont_CreateFont(const char* name, int size, int bold, int italic, int first, int last)
{
    return new CFontZV(name != nullptr ? name : "", size, bold == 1, italic == 1, first, last);
}

// Meant for handles the caller owns. A font obtained from Font_Data belongs to its slot and would
// be deleted twice. Null is harmless, as delete ignores it.
void CFontZV::CFont_Free(void* font)
{
    delete AsFont(font);
}

const char* CFontZV::CFont_GetName(void* font)
{
    return font != nullptr ? AsFont(font)->GetName() : nullptr;
}

int CFontZV::CFont_GetSize(void* font)
{
    return font != nullptr ? AsFont(font)->GetSize() : 0;
}

bool CFontZV::CFont_GetBold(void* font)
{
    return font != nullptr && AsFont(font)->GetBold();
}

bool CFontZV::CFont_GetItalic(void* font)
{
    return font != nullptr && AsFont(font)->GetItalic();
}

int CFontZV::CFont_GetFirst(void* font)
{
    return font != nullptr ? AsFont(font)->GetFirst() : 0;
}

int CFontZV::CFont_GetLast(void* font)
{
    return font != nullptr ? AsFont(font)->GetLast() : 0;
}

void CFontZV::CFont_Clear(void*) {}

void CFontZV::CFont_Assign(void* font, void* other)
{
    if (font != nullptr && other != nullptr) AsFont(font)->Assign(*AsFont(other));
}

void CFontZV::CFont_InitTexture(void* font)
{
    if (font != nullptr) AsFont(font)->InitTexture();
}

void CFontZV::CFont_FreeTexture(void* font)
{
    if (font != nullptr) AsFont(font)->FreeTexture();
}

void CFontZV::CFont_Draw_String(void* font, float x, float y, const uint16_t* text, uint32_t colour, float alpha)
{
    if (font != nullptr) AsFont(font)->Draw_String(x, y, text, colour, alpha);
}

void CFontZV::CFont_Draw_String_Transformed(void* font, float x, float y, const uint16_t* text, float xscale,
                                            float yscale, float angle, uint32_t colour, float alpha)
{
    if (font != nullptr) AsFont(font)->Draw_String_Transformed(x, y, text, xscale, yscale, angle, colour, alpha);
}

void CFontZV::CFont_Draw_String_Color(void* font, float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2,
                                      uint32_t c3, uint32_t c4, float alpha)
{
    if (font != nullptr) AsFont(font)->Draw_String_Color(x, y, text, c1, c2, c3, c4, alpha);
}

void CFontZV::CFont_Draw_String_Transformed_Color(void* font, float x, float y, const uint16_t* text, float xscale,
                                                  float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                                  uint32_t c4, float alpha)
{
    if (font != nullptr)
        AsFont(font)->Draw_String_Transformed_Color(x, y, text, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

int CFontZV::CFont_TextWidth(void* font, const uint16_t* text)
{
    return font != nullptr ? AsFont(font)->TextWidth(text) : 0;
}

int CFontZV::CFont_TextHeight(void* font, const uint16_t* text)
{
    return font != nullptr ? AsFont(font)->TextHeight(text) : 0;
}

// ---------------------------------------------------------------------------
// The table

void Font_Init()
{
    Font_InitFreeType();
    g_Fonts.clear();
    g_pFontCodePageTranslation = nullptr;
}

// LoadFonts leaves the previous table untouched when it refuses a chunk, so the clearing here is
// what removes it. A failed load therefore ends with no fonts at all, not with the old ones.
bool Font_Load(unsigned char* chunk, unsigned length, unsigned char* data)
{
    const ChunkReader c(kTag, chunk, length, data);
    if (LoadFonts(c)) return true;
    g_Fonts.clear();  // nothing half-loaded stays behind
    g_pFontCodePageTranslation = nullptr;
    return false;
}

// Counts empty and deleted slots too, so it is the bound for walking the ids, not the number of
// usable fonts.
int Font_Number()
{
    return static_cast<int>(g_Fonts.size());
}

// The slot keeps ownership. The pointer holds until that font is replaced or deleted, or the table
// is cleared or reloaded.
CFontZV* Font_Data(int id)
{
    return InTable(id) ? g_Fonts[static_cast<size_t>(id)].font.get() : nullptr;
}

bool Font_Exists(int id)
{
    return Font_Data(id) != nullptr;
}

const char* Font_Name(int id)
{
    return Font_Exists(id) ? g_Fonts[static_cast<size_t>(id)].name.c_str() : kUndefinedName;
}

// Exact, case-sensitive comparison; when several fonts share a name, the lowest id wins. Empty
// slots are skipped.
int Font_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_Fonts.size(); ++i)
        if (g_Fonts[i].font != nullptr && g_Fonts[i].name == name) return static_cast<int>(i);
    return -1;
}

// A slot is taken even when the file cannot be opened, so a valid id does not mean that the font
// has glyphs.
int Font_Add(const char* file, int size, bool bold, bool italic, int first, int last)
{
    return AppendSlot(std::make_unique<CFontZV>(file != nullptr ? file : "", size, bold, italic, first, last));
}

// Tests the slot, not the font, so an id whose font was deleted can be filled again. The slot's
// name is left as it was, and the new font is fully built before the old one is destroyed.
bool Font_Replace(int id, const char* file, int size, bool bold, bool italic, int first, int last)
{
    if (!InTable(id)) return false;
    g_Fonts[static_cast<size_t>(id)].font =
        std::make_unique<CFontZV>(file != nullptr ? file : "", size, bold, italic, first, last);
    return true;
}

int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation)
{
    return AppendSlot(std::make_unique<CFontZV>(sprite, map != nullptr ? map : "", proportional, separation));
}

bool Font_ReplaceSpriteExt(int id, int sprite, const char* map, bool proportional, int separation)
{
    if (!InTable(id)) return false;
    g_Fonts[static_cast<size_t>(id)].font =
        std::make_unique<CFontZV>(sprite, map != nullptr ? map : "", proportional, separation);
    return true;
}

int Font_AddSpriteCodes(int sprite, const std::vector<uint16_t>& map, bool proportional, int separation)
{
    return AppendSlot(std::make_unique<CFontZV>(sprite, map, proportional, separation));
}

bool Font_ReplaceSpriteCodes(int id, int sprite, const std::vector<uint16_t>& map, bool proportional,
                             int separation)
{
    if (!InTable(id)) return false;
    g_Fonts[static_cast<size_t>(id)].font = std::make_unique<CFontZV>(sprite, map, proportional, separation);
    return true;
}

// Deleting id 1 of 3 leaves Font_Number at 3, and the next font added gets id 3. A second delete
// of the same id returns false.
bool Font_Delete(int id)
{
    if (!Font_Exists(id)) return false;
    g_Fonts[static_cast<size_t>(id)].font.reset();
    g_Fonts[static_cast<size_t>(id)].name.clear();
    return true;
}

// Rebuilds textures from the image bytes, which Font_FreeTextures leaves in place, so the two can
// be called in turn. Fonts drawn from a texture page have no bytes and are unaffected.
void Font_InitTextures()
{
    for (Slot& slot : g_Fonts)
        if (slot.font != nullptr) slot.font->InitTexture();
}

void Font_FreeTextures()
{
    for (Slot& slot : g_Fonts)
        if (slot.font != nullptr) slot.font->FreeTexture();
}

void FINALIZE_Font_Main()
{
    Font_FreeTextures();
    g_Fonts.clear();
    // The table lies inside the game data, so the pointer must not outlive it. From here
    // Font_CodePage returns its argument unchanged.
    g_pFontCodePageTranslation = nullptr;
}
