// TrueType fonts: the face is read from the save area or the bundle, every
// character of its Unicode map gets a glyph record, and glyph images are
// rendered only when first looked up, into the font's glyph cache.
#include "draw/font_truetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/file_support.h"
#include "data/save_area.h"
#include "diag/graphics_perf.h"
#include "draw/font.h"
#include "draw/glyph_cache.h"
#include "platform/files.h"
#include "platform/os.h"
#include "render/gpu_texture.h"
#include "value/console.h"

FT_LibraryRec_* g_FreeTypeLibrary = nullptr;
int g_nFontTextureSize = 1024;
bool g_FontAntialias = true;

namespace {

constexpr int kDefaultTextureSize = 1024;

struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDone>;

int FloorDiv64(long value)
{
    return static_cast<int>(value >= 0 ? value / 64 : -((-value + 63) / 64));
}

int CeilDiv64(long value)
{
    return -FloorDiv64(-value);
}

int16_t Clamp16(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// A game file name as a path under `prefix`: an absolute name must already
// lie there, a relative one may not climb out. The bundle's names are
// lower-case with "_" for spaces. Empty when the name cannot be mapped.
std::string MapInto(const char* prefix, std::string name, bool bundle)
{
    if (prefix == nullptr || prefix[0] == '\0' || name.empty()) return {};
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string base(prefix);
    if (base.back() != '/') base += '/';
    if (name.front() == '/') {
        if (name.compare(0, base.size(), base) != 0) return {};
        name.erase(0, base.size());
    }
    if (!NameStaysInside(name)) return {};
    if (bundle) {
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c == ' ') c = '_';
        }
    }
    return base + name;
}

// Reads the whole font file, from the save area first, else the bundle.
// False, after a console line, when it is in neither, cannot be read or is
// too large to be a font.
bool ReadFontFile(const std::string& name, std::vector<uint8_t>* data)
{
    for (const auto& [prefix, bundle] : {std::pair{GetSavePrePend(), false}, std::pair{GetFilePrePend(), true}}) {
        const std::string path = MapInto(prefix, name, bundle);
        if (path.empty() || !platform::IsFile(path)) continue;
        std::string reason;
        switch (platform::ReadWholeFile(path, kMaxFontFileBytes, data, &reason)) {
        case platform::FileRead::Ok:
            return true;
        case platform::FileRead::TooBig:
            dbg_csol->Output("FreeType :: font file %s is larger than %llu bytes, not loaded\n", name.c_str(),
                             static_cast<unsigned long long>(kMaxFontFileBytes));
            return false;
        default:
            dbg_csol->Output("FreeType :: unable to read font file %s: %s\n", name.c_str(), reason.c_str());
            return false;
        }
    }
    dbg_csol->Output("FreeType :: unable to find font file %s\n", name.c_str());
    return false;
}

// The cache side for a new font: the setting when it is positive and
// within what the driver and kMaxFontTextureSize allow, else the nearest
// size that works, said once per font.
int CacheTextureSize()
{
    const int largest = std::min(Graphics::GetMaxTextureSize(), kMaxFontTextureSize);
    int size = g_nFontTextureSize;
    if (size <= 0) size = std::min(kDefaultTextureSize, largest);
    else if (size > largest) size = largest;
    if (size != g_nFontTextureSize)
        dbg_csol->Output("FreeType :: font texture size %d is not usable, using %d\n", g_nFontTextureSize, size);
    return size;
}

// The glyph record of the character loaded into the face's slot.
QXGlyph2 GlyphOf(FT_Face face, FT_ULong code)
{
    QXGlyph2 glyph;
    glyph.code = static_cast<uint16_t>(code);
    glyph.x = -1;
    glyph.y = -1;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT) != 0) return glyph;
    const FT_Glyph_Metrics& m = face->glyph->metrics;
    glyph.w = Clamp16(CeilDiv64(m.width));
    glyph.h = Clamp16(FloorDiv64(m.height + face->size->metrics.ascender - m.horiBearingY + 63));
    glyph.shift = Clamp16(CeilDiv64(m.horiAdvance));
    glyph.offset = Clamp16(CeilDiv64(m.horiBearingX));
    return glyph;
}

}  // namespace

void Font_InitFreeType()
{
    if (g_FreeTypeLibrary != nullptr) return;
    FT_Library library = nullptr;
    const FT_Error error = FT_Init_FreeType(&library);
    if (error != 0) {
        dbg_csol->Output("Error while initialising FreeType %d\n", error);
        return;
    }
    g_FreeTypeLibrary = library;
}

CFontZV::CFontZV(const char* file, int size, bool bold, bool italic, int first, int last) : CFontZV()
{
    m_hasName = file != nullptr;
    m_name = file != nullptr ? file : "";
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = g_FontAntialias ? 3 : 0;
    CreateIt();
}

void CFontZV::CreateIt()
{
    if (!ReadFontFile(m_name, &m_fontFileData)) {
        m_fontFileData.clear();
        return;
    }
    Font_InitFreeType();
    if (g_FreeTypeLibrary == nullptr) {
        dbg_csol->Output("FreeType :: not started, font file %s not loaded\n", m_name.c_str());
        m_fontFileData.clear();
        return;
    }

    // The face reads the file bytes in place: they stay with the font.
    FT_Face opened = nullptr;
    FT_Error error = FT_New_Memory_Face(g_FreeTypeLibrary, m_fontFileData.data(),
                                        static_cast<FT_Long>(m_fontFileData.size()), 0, &opened);
    FacePtr face(opened);
    if (error == 0) {
        error = FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(m_size) * 64, 96, 96);
        if (error != 0) dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", error, error);
    } else {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", error, error, m_name.c_str());
    }
    if (error == 0) {
        error = FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);
        if (error != 0)
            dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error,
                             error);
    }
    if (error != 0) {
        face.reset();
        m_fontFileData.clear();
        return;
    }

    // The cache first: a size whose glyphs do not fit it is refused before
    // every glyph of the face is loaded.
    auto cache = std::unique_ptr<QXFTGlyphCache, QXFTGlyphCacheDelete>(new QXFTGlyphCache);
    const int side = CacheTextureSize();
    if (!cache->Init(side, side, 0, face.get())) {
        dbg_csol->Output("FreeType :: font file %s at size %d not loaded\n", m_name.c_str(), m_size);
        face.reset();
        m_fontFileData.clear();
        return;
    }

    // Glyph 0 is a space that is never rendered (x = y = 0): it advances
    // the pen whether or not the face has a space of its own. Glyph codes
    // are UTF-16 units, so characters beyond U+FFFF are left out rather
    // than shown in place of the character their low 16 bits name.
    std::vector<QXGlyph2> glyphs;
    QXGlyph2 space = GlyphOf(face.get(), 32);
    space.x = space.y = space.w = space.h = space.offset = 0;
    glyphs.push_back(space);
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face.get(), &index); index != 0;
         code = FT_Get_Next_Char(face.get(), code, &index)) {
        if (code <= 0xFFFF) glyphs.push_back(GlyphOf(face.get(), code));
    }

    m_glyphs = std::move(glyphs);
    m_glyphSlots.clear();
    SortGlyphs();
    m_glyphSlots.assign(m_glyphs.size(), nullptr);
    m_lineHeight = CeilDiv64(face->size->metrics.height);
    m_texWidth = side;
    m_texHeight = side;
    m_textureId = cache->TextureId();
    m_texelMargin = 0.0f;
    m_pGlyphCache = std::move(cache);
    m_face = face.release();
}

void CFontZV::CacheGlyph(size_t index)
{
    if (m_pGlyphCache == nullptr || index >= m_glyphs.size() || index >= m_glyphSlots.size()) return;
    QXGlyph2& glyph = m_glyphs[index];
    const int frame = GraphicsPerf::ms_frameCount;
    if (glyph.x == -1 && glyph.y == -1) m_glyphSlots[index] = m_pGlyphCache->GetLRUSlot(&glyph, frame, m_antialias != 0);
    if (m_glyphSlots[index] != nullptr) m_glyphSlots[index]->lastUsed = frame;
}

void CFontZV::ReleaseTrueType()
{
    m_glyphSlots.clear();
    if (m_pGlyphCache != nullptr) {
        // The texture goes with the cache.
        if (m_textureId == m_pGlyphCache->TextureId()) m_textureId = -1;
        m_pGlyphCache.reset();
    }
    if (m_face != nullptr) {
        FT_Done_Face(m_face);
        m_face = nullptr;
    }
    m_fontFileData.clear();
    m_fontFileData.shrink_to_fit();
}
