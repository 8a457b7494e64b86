// The font chunk: a count, the font entries with their glyph records, and as
// its last 512 bytes the code-page table that maps each 8-bit character to
// its Unicode code point. Glyphs are rendered here from a TrueType file with
// FreeType, white with the coverage as alpha, and placed on a texture page
// of the font's own.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "chunks.h"
#include "files.h"
#include "sprite_pages.h"

namespace gamepack {

namespace {

constexpr uint32_t kPageSide = 2048;
constexpr uint32_t kGlyphGap = 2;

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary()
    {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary()
    {
        if (lib != nullptr) FT_Done_FreeType(lib);
    }
};

struct FtFace {
    FT_Face face = nullptr;
    ~FtFace()
    {
        if (face != nullptr) FT_Done_Face(face);
    }
};

int32_t Ceil64(FT_Pos v)
{
    return static_cast<int32_t>((v + 63) >> 6);
}

struct RenderedGlyph {
    FontGlyph glyph;
    RgbaImage image;
};

// Renders one character into an image as tall as the line: its top row is
// the line's top (the ascender), its bitmap placed below by its bearing.
bool RenderGlyph(FT_Face face, uint32_t code, bool antialias, int32_t ascender, int32_t lineHeight,
                 RenderedGlyph& out)
{
    const FT_Int32 flags = FT_LOAD_RENDER | (antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Get_Char_Index(face, code) == 0) return false;
    if (FT_Load_Char(face, code, flags) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    out.glyph.code = static_cast<uint16_t>(code);
    out.glyph.shift = static_cast<int16_t>(Ceil64(slot->advance.x));
    out.glyph.offset = static_cast<int16_t>(slot->bitmap_left);
    const uint32_t w = bm.width;
    const uint32_t h = bm.rows == 0 ? 0 : static_cast<uint32_t>(lineHeight);
    out.image.width = w;
    out.image.height = h;
    out.image.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 0; i < out.image.pixels.size(); i += 4) out.image.pixels[i] = out.image.pixels[i + 1] =
        out.image.pixels[i + 2] = 255;
    const int top = ascender - slot->bitmap_top;
    for (uint32_t row = 0; row < bm.rows; row++) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= static_cast<int>(h)) continue;  // clipped to the line
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        for (uint32_t col = 0; col < w; col++) {
            uint8_t a;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (src[col >> 3] & (0x80 >> (col & 7))) != 0 ? 255 : 0;
            else
                a = src[col];
            out.image.pixels[(static_cast<size_t>(y) * w + col) * 4 + 3] = a;
        }
    }
    out.glyph.w = static_cast<int16_t>(w);
    out.glyph.h = static_cast<int16_t>(h);
    return true;
}

void ParseFont(JsonObject& o, const std::string& baseDir, FT_Library lib, Description& d)
{
    FontEntry f;
    if (!o.Has("name")) Fail(o.KeyPath("name"), "missing");
    f.name = o.String("name", "");
    if (f.name.empty()) Fail(o.KeyPath("name"), "must not be empty");
    if (!o.Has("file")) Fail(o.KeyPath("file"), "missing (the TrueType file to render)");
    const std::string path = ResolvePath(baseDir, o.String("file", ""));
    f.size = static_cast<int32_t>(o.Int("size", 12, 1, 256));
    f.bold = o.Bool("bold", false);
    f.italic = o.Bool("italic", false);
    f.antialias = o.Bool("antialias", true) ? 3 : 0;
    f.charset = static_cast<int32_t>(o.Int("charset", 0, 0, 255));
    f.xScale = static_cast<float>(o.Number("xscale", 1.0));
    f.yScale = static_cast<float>(o.Number("yscale", 1.0));
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    if (o.Has("ranges")) {
        JsonArray list = o.Array("ranges");
        for (size_t i = 0; i < list.Size(); i++) {
            JsonObject r = list.ObjectAt(i);
            const auto first = static_cast<uint32_t>(r.Int("first", 32, 0, 0xFFFF));
            const auto last = static_cast<uint32_t>(r.Int("last", first, first, 0xFFFF));
            r.Finish();
            ranges.emplace_back(first, last);
        }
    } else {
        ranges.emplace_back(32, 127);
    }
    if (ranges.empty()) Fail(o.KeyPath("ranges"), "must name at least one range");

    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(path, bytes, reason)) Fail(o.KeyPath("file"), "cannot read \"" + path + "\": " + reason);
    FtFace face;
    if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face.face) != 0)
        Fail(o.KeyPath("file"), "\"" + path + "\" is not a font file FreeType can open");
    if (FT_Set_Char_Size(face.face, 0, f.size * 64, 96, 96) != 0)
        Fail(o.KeyPath("size"), "the font cannot be set to this size");
    f.face = o.String("face", face.face->family_name != nullptr ? face.face->family_name : "");
    o.Finish();
    const int32_t ascender = Ceil64(face.face->size->metrics.ascender);
    const int32_t lineHeight = Ceil64(face.face->size->metrics.height);

    std::vector<uint32_t> codes;
    for (const auto& r : ranges)
        for (uint32_t c = r.first; c <= r.second; c++) codes.push_back(c);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    f.first = static_cast<int32_t>(codes.front());
    f.last = static_cast<int32_t>(codes.back());

    std::vector<RenderedGlyph> glyphs;
    for (uint32_t c : codes) {
        RenderedGlyph g;
        if (RenderGlyph(face.face, c, f.antialias != 0, ascender, lineHeight, g)) glyphs.push_back(std::move(g));
    }
    if (glyphs.empty()) Fail(o.KeyPath("ranges"), "the font has none of these characters");

    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const RenderedGlyph& g : glyphs) sizes.emplace_back(std::max(g.image.width, 1u), std::max(g.image.height, 1u));
    const PagePlan plan = ShelfPack(sizes, kPageSide, kGlyphGap);
    if (plan.pageSizes.size() != 1)
        Fail(o.KeyPath("ranges"), "the glyphs do not fit one " + std::to_string(kPageSide) + " x " +
                                      std::to_string(kPageSide) + " texture page");
    RgbaImage page;
    page.width = plan.pageSizes[0].width;
    page.height = plan.pageSizes[0].height;
    page.pixels.assign(static_cast<size_t>(page.width) * page.height * 4, 0);
    for (size_t i = 0; i < glyphs.size(); i++) {
        RenderedGlyph& g = glyphs[i];
        const PageSlot& s = plan.slots[i];
        g.glyph.x = static_cast<int16_t>(s.x);
        g.glyph.y = static_cast<int16_t>(s.y);
        for (uint32_t row = 0; row < g.image.height; row++)
            std::copy_n(&g.image.pixels[static_cast<size_t>(row) * g.image.width * 4], g.image.width * 4,
                        &page.pixels[((static_cast<size_t>(s.y) + row) * page.width + s.x) * 4]);
        f.glyphs.push_back(g.glyph);
    }
    if (d.texturePages.size() > static_cast<size_t>(INT16_MAX))
        Fail(o.Path(), "more texture pages than a texture item can name");
    TexturePage tp;
    tp.file = path;
    tp.width = page.width;
    tp.height = page.height;
    if (!EncodePng(page, tp.data, reason)) Fail(o.Path(), "the glyph page cannot be encoded: " + reason);
    TextureItem t;
    t.w = t.cropW = t.fullW = static_cast<int16_t>(page.width);
    t.h = t.cropH = t.fullH = static_cast<int16_t>(page.height);
    t.page = static_cast<int16_t>(d.texturePages.size());
    d.texturePages.push_back(std::move(tp));
    f.item = d.textureItems.size();
    d.textureItems.push_back(t);
    d.fontEntries.push_back(std::move(f));
}

}  // namespace

void ParseFonts(JsonObject& top, const std::string& baseDir, Description& d)
{
    if (!top.Has("fonts")) return;
    d.fonts.asked = true;
    JsonArray list = top.Array("fonts");
    if (list.Size() == 0) return;
    FtLibrary ft;
    if (ft.lib == nullptr) Fail(top.KeyPath("fonts"), "FreeType cannot be started");
    for (size_t i = 0; i < list.Size(); i++) {
        JsonObject o = list.ObjectAt(i);
        ParseFont(o, baseDir, ft.lib, d);
    }
}

void WriteFONT(Writer& w, const Description& d, Layout& layout)
{
    if (!d.fonts.asked) {
        return;
    }
    size_t chunk = w.BeginChunk("FONT");
    w.U32(static_cast<uint32_t>(d.fontEntries.size()));
    std::vector<Writer::Label> entries;
    for (size_t i = 0; i < d.fontEntries.size(); i++) {
        entries.push_back(w.NewLabel());
        w.Offset(entries[i]);
    }
    for (size_t i = 0; i < d.fontEntries.size(); i++) {
        const FontEntry& f = d.fontEntries[i];
        w.Bind(entries[i]);
        w.Text(f.name);
        w.Text(f.face);
        w.I32(f.size);
        w.U32(f.bold ? 1 : 0);
        w.U32(f.italic ? 1 : 0);
        w.U32(static_cast<uint32_t>(f.first & 0xFFFF) | static_cast<uint32_t>(f.charset) << 16 |
              static_cast<uint32_t>(f.antialias + 1) << 24);
        w.I32(f.last);
        w.Offset(layout.textureItems[f.item]);
        w.F32(f.xScale);
        w.F32(f.yScale);
        w.U32(static_cast<uint32_t>(f.glyphs.size()));
        std::vector<Writer::Label> glyphs;
        for (size_t g = 0; g < f.glyphs.size(); g++) {
            glyphs.push_back(w.NewLabel());
            w.Offset(glyphs[g]);
        }
        for (size_t g = 0; g < f.glyphs.size(); g++) {
            const FontGlyph& x = f.glyphs[g];
            w.Bind(glyphs[g]);
            w.U16(x.code);
            w.I16(x.x);
            w.I16(x.y);
            w.I16(x.w);
            w.I16(x.h);
            w.I16(x.shift);
            w.I16(x.offset);
            w.I16(0);  // no kerning pairs
        }
    }
    // The runner reads the table from the chunk's end: character c is code
    // point c.
    for (int c = 0; c < 256; c++) {
        w.U16(static_cast<uint16_t>(c));
    }
    w.EndChunk(chunk);
}

}  // namespace gamepack
