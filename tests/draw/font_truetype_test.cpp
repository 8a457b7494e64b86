// TrueType fonts read at run time from a real DejaVu file: glyph images in
// the cache texture against FreeType's own rendering of the same glyph
// (made here with a face of the test's own), cells taken back when the cache
// is full (with every glyph queued earlier in the frame still drawn with its
// own image, read back from Mesa), and files or settings the cache cannot
// use, refused with a console line.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "device_frame.h"
#include "diag/graphics_perf.h"
#include "draw/draw_color.h"
#include "draw/font.h"
#include "draw/font_truetype.h"
#include "draw/glyph_cache.h"
#include "graphics_device.h"
#include "render/graphics.h"
#include "render/gpu_texture.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "runtime/builtins_resource.h"
#include "scoped_save_area.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

namespace fs = std::filesystem;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kEmptyPixel = 0x00FFFFFFu;

// FreeType opened independently of the runner, on the installed file.
class ReferenceFace {
public:
    explicit ReferenceFace(int size)
    {
        if (FT_Init_FreeType(&m_library) != 0 || FT_New_Face(m_library, kDejaVu, 0, &m_face) != 0 ||
            FT_Set_Char_Size(m_face, 0, size * 64, 96, 96) != 0)
            m_face = nullptr;
    }
    ~ReferenceFace()
    {
        if (m_face != nullptr) FT_Done_Face(m_face);
        if (m_library != nullptr) FT_Done_FreeType(m_library);
    }
    ReferenceFace(const ReferenceFace&) = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;

    bool ok() const { return m_face != nullptr; }
    FT_Face face() const { return m_face; }
    int CellWidth() const { return static_cast<int>((m_face->size->metrics.max_advance + 63) / 64); }
    int CellHeight() const { return static_cast<int>((m_face->size->metrics.height + 63) / 64); }

    // The alphas a cell should hold for the character: FreeType's bitmap
    // with its top at the ascender less the bitmap's top, cut to the cell.
    std::vector<uint8_t> Cell(uint32_t code, bool antialias) const
    {
        const int cw = CellWidth();
        const int ch = CellHeight();
        std::vector<uint8_t> cell(static_cast<size_t>(cw * ch), 0);
        if (FT_Load_Char(m_face, code, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(m_face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            return cell;
        const FT_Bitmap& bitmap = m_face->glyph->bitmap;
        const int top = static_cast<int>(m_face->size->metrics.ascender / 64) - m_face->glyph->bitmap_top;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
            if (top + row < 0 || top + row >= ch) continue;
            const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
            for (int column = 0; column < static_cast<int>(bitmap.width) && column < cw; ++column) {
                const uint8_t alpha = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                          ? ((source[column / 8] >> (7 - column % 8)) & 1) * 255
                                          : source[column];
                cell[static_cast<size_t>((top + row) * cw + column)] = alpha;
            }
        }
        return cell;
    }

    // The face's characters up to U+FFFF, in character-map order.
    std::vector<uint32_t> BasicPlaneCharacters() const
    {
        std::vector<uint32_t> codes;
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(m_face, &index); index != 0; c = FT_Get_Next_Char(m_face, c, &index))
            if (c <= 0xFFFF && c != 32) codes.push_back(static_cast<uint32_t>(c));
        return codes;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The alphas of a cell of the font's cache texture (CPU side); the colour
// bytes must be white throughout.
std::vector<uint8_t> CacheCell(const CFontZV& font, int x, int y, int cw, int ch)
{
    std::vector<uint8_t> cell;
    const Texture* texture = GR_Texture_Get(font.m_textureId);
    if (texture == nullptr || texture->m_pPixels == nullptr) return cell;
    for (int row = 0; row < ch; ++row)
        for (int column = 0; column < cw; ++column) {
            const uint32_t pixel = texture->m_pPixels[static_cast<size_t>(y + row) * texture->m_width + x + column];
            EXPECT_EQ(pixel & 0xFFFFFFu, 0xFFFFFFu);
            cell.push_back(static_cast<uint8_t>(pixel >> 24));
        }
    return cell;
}

// A device of the given size cleared to black whose view shows room pixels
// one to one (y down), point sampled; the save area holds DejaVuSans.ttf.
class TrueTypeFont : public test_support::DeviceFrame {
protected:
    explicit TrueTypeFont(int side = 64) : DeviceFrame(side, side), m_side(side) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DeviceFrame::SetUp());
        DirtyRoomExtents();
        GR_D3D_Set_Texture_Interpolation(false);
        QXZVL_draw_set_alpha(1.0f);
        GR_Draw_Clear(0x000000);
        Font_InitFreeType();
        fs::copy_file(kDejaVu, m_area.SaveArea() / "DejaVuSans.ttf");
        m_device.console().lines.clear();
    }
    void TearDown() override
    {
        DeviceFrame::TearDown();
        g_nFontTextureSize = 1024;
        g_FontAntialias = true;
    }

    // The alphas drawn at room (x, y) .. (x + w, y + h): the red byte over
    // black, rows top first.
    std::vector<uint8_t> DrawnAlphas(int x, int y, int w, int h)
    {
        Graphics::Flush();
        const std::vector<uint8_t> rgba = m_device.gl().ReadRGBA(x, m_side - y - h, w, h);
        std::vector<uint8_t> alphas;
        for (int row = h - 1; row >= 0; --row)
            for (int column = 0; column < w; ++column) alphas.push_back(rgba[static_cast<size_t>(row * w + column) * 4]);
        return alphas;
    }

    test_support::ScopedSaveArea m_area{"font_truetype"};
    int m_side;
};

class TrueTypeFontLarge : public TrueTypeFont {
protected:
    TrueTypeFontLarge() : TrueTypeFont(1024) {}
};

// Two alpha images differ by at most one step in any pixel (blending on the
// device rounds).
bool NearlyEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
    return true;
}

TEST_F(TrueTypeFont, GlyphCoverageMatchesFreeTypesOwnBitmap)
{
    struct Case {
        uint32_t code;
        int size;
        bool antialias;
    };
    const Case cases[] = {
        {'A', 12, true}, {'g', 12, true}, {'@', 20, true}, {0x0102, 12, true},  // A with breve: above the ascender
        {'A', 12, false}, {'j', 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.code << std::dec << " size " << c.size
                                        << (c.antialias ? " anti-aliased" : " monochrome"));
        g_FontAntialias = c.antialias;
        CFontZV font("DejaVuSans.ttf", c.size, false, false, 32, 127);
        ReferenceFace reference(c.size);
        ASSERT_TRUE(reference.ok());
        ASSERT_NE(font.m_pGlyphCache, nullptr) << m_device.console().Text();
        const int cw = reference.CellWidth();
        const int ch = reference.CellHeight();
        EXPECT_EQ(font.m_pGlyphCache->CellWidth(), cw);
        EXPECT_EQ(font.m_pGlyphCache->CellHeight(), ch);
        EXPECT_EQ(font.TextHeight(nullptr), ch);

        const QXGlyph2* glyph = font.GetGlyph(static_cast<int>(c.code));
        ASSERT_NE(glyph, nullptr);
        ASSERT_EQ(glyph->code, c.code);
        ASSERT_GE(glyph->x, 0);
        ASSERT_TRUE(FT_Load_Char(reference.face(), c.code, FT_LOAD_DEFAULT) == 0);
        EXPECT_EQ(glyph->shift, (reference.face()->glyph->metrics.horiAdvance + 63) / 64);

        const std::vector<uint8_t> expected = reference.Cell(c.code, c.antialias);
        const std::vector<uint8_t> cached = CacheCell(font, glyph->x, glyph->y, cw, ch);
        EXPECT_EQ(cached, expected);
        if (!c.antialias) {
            for (uint8_t a : cached) EXPECT_TRUE(a == 0 || a == 255);
        }

        // What the device samples: the cell drawn white over black.
        GR_Draw_Clear(0x000000);
        GR_Texture_Draw_Part(font.m_textureId, glyph->x, glyph->y, static_cast<float>(cw), static_cast<float>(ch), 0,
                             0, 1, 1, 0, 0xFFFFFF, 1.0f);
        EXPECT_TRUE(NearlyEqual(DrawnAlphas(0, 0, cw, ch), expected));
    }
}

TEST_F(TrueTypeFont, FontAddThroughTheFunctionTableReadsTheFileFromTheSaveArea)
{
    FINALIZE_Code_Function();
    InitResourceFunctions();
    Font_Init();
    RValue args[6] = {};
    QXCreateString(&args[0], "DejaVuSans.ttf");
    const double numbers[] = {16, 0, 0, 32, 127};
    for (int i = 0; i < 5; ++i) args[i + 1] = RValue{{numbers[i]}, 0, VALUE_REAL};
    RValue result{{-1.0}, 0, VALUE_REAL};
    const bool ran = test_support::RunBuiltin(result, "font_add", 6, args);
    FREE_RValue(&args[0]);
    ASSERT_TRUE(ran);

    CFontZV* font = Font_Data(static_cast<int>(result.val));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->m_pGlyphCache, nullptr) << m_device.console().Text();
    // Widths are FreeType's advances of the same characters, rounded up.
    ReferenceFace reference(16);
    ASSERT_TRUE(reference.ok());
    int width = 0;
    for (uint32_t code : {'W', 'a', 'v', 'e'}) {
        ASSERT_EQ(FT_Load_Char(reference.face(), code, FT_LOAD_DEFAULT), 0);
        width += static_cast<int>((reference.face()->glyph->metrics.horiAdvance + 63) / 64);
    }
    const uint16_t text[] = {'W', 'a', 'v', 'e', 0};
    EXPECT_EQ(font->TextWidth(text), width);
    EXPECT_EQ(font->TextHeight(text), reference.CellHeight());
    EXPECT_EQ(font->m_textureId, font->m_pGlyphCache->TextureId());
    FINALIZE_Font_Main();
    FINALIZE_Code_Function();
}

TEST_F(TrueTypeFont, GlyphsStayInsideTheirCells)
{
    // Some accented capitals rise above the ascender: their rows are cut at
    // the cell's edge, so the 2-pixel gaps between cells stay empty after
    // every character of the face went through a small cache.
    g_nFontTextureSize = 128;
    CFontZV font("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_NE(font.m_pGlyphCache, nullptr) << m_device.console().Text();
    ReferenceFace reference(12);
    ASSERT_TRUE(reference.ok());
    for (uint32_t code : reference.BasicPlaneCharacters()) font.GetGlyph(static_cast<int>(code));

    const QXFTGlyphCache& cache = *font.m_pGlyphCache;
    std::vector<bool> inCell(128 * 128, false);
    for (const QXFTCell* cell = cache.Head(); cell != nullptr; cell = cell->next)
        for (int y = cell->y; y < cell->y + cache.CellHeight(); ++y)
            for (int x = cell->x; x < cell->x + cache.CellWidth(); ++x) inCell[static_cast<size_t>(y * 128 + x)] = true;
    const Texture* texture = GR_Texture_Get(font.m_textureId);
    ASSERT_NE(texture, nullptr);
    int strays = 0;
    for (int i = 0; i < 128 * 128; ++i)
        if (!inCell[static_cast<size_t>(i)] && texture->m_pPixels[i] != kEmptyPixel) ++strays;
    EXPECT_EQ(strays, 0);
}

TEST_F(TrueTypeFont, TheGlyphRenderedLongestAgoLosesItsCell)
{
    // 128 x 128 at 12 points: cells of 30 x 19, floor(124 / 32) x
    // floor(124 / 21) = 3 x 5 = 15 of them, placed from (2, 2) every 32
    // across while the next fits before x = 128 - 30 (4 to a row) and every
    // 21 down, so the last two placed are at (34, 65) and (66, 65).
    g_nFontTextureSize = 128;
    CFontZV font("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_NE(font.m_pGlyphCache, nullptr) << m_device.console().Text();
    ASSERT_EQ(font.m_pGlyphCache->CellCount(), 15);

    // A fresh cache hands out the last-placed cell first, then the one before.
    const QXGlyph2* a = font.GetGlyph('A');
    EXPECT_EQ(a->x, 66);
    EXPECT_EQ(a->y, 65);
    const QXGlyph2* b = font.GetGlyph('B');
    EXPECT_EQ(b->x, 34);
    EXPECT_EQ(b->y, 65);

    // Looking 'A' up again, in this frame and later ones, never moves it
    // while the other 13 cells fill.
    for (const char* c = "CDEFGHIJKLMNO"; *c != 0; ++c) {
        font.GetGlyph(*c);
        ++GraphicsPerf::ms_frameCount;
        EXPECT_EQ(font.GetGlyph('A')->x, 66);
    }
    EXPECT_EQ(b->x, 34);
    // It was rendered first, so the next new glyph takes its cell all the
    // same, and the one after that takes 'B''s.
    EXPECT_EQ(font.GetGlyph('P')->x, 66);
    EXPECT_EQ(a->x, -1);
    EXPECT_EQ(a->y, -1);
    EXPECT_EQ(font.GetGlyph('Q')->x, 34);
    EXPECT_EQ(b->x, -1);
    // Looked up again, 'A' is rendered into the cell now at the tail.
    EXPECT_GE(font.GetGlyph('A')->x, 0);
}

TEST_F(TrueTypeFontLarge, FullCacheFlushesAndEveryQueuedGlyphKeepsItsImage)
{
    // One frame drawing more distinct glyphs than the 1024 x 1024 cache has
    // cells: a cell taken back from a glyph already queued in this frame
    // first draws the queue, so every glyph shows its own image.
    CFontZV font("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_NE(font.m_pGlyphCache, nullptr) << m_device.console().Text();
    ReferenceFace reference(12);
    ASSERT_TRUE(reference.ok());
    const int cw = reference.CellWidth();
    const int ch = reference.CellHeight();
    const int cells = (1020 / (cw + 2)) * (1020 / (ch + 2));
    ASSERT_EQ(font.m_pGlyphCache->CellCount(), cells);

    const std::vector<uint32_t> codes = reference.BasicPlaneCharacters();
    const int count = cells + 40;
    ASSERT_GT(static_cast<int>(codes.size()), count);
    const int across = 1024 / cw;
    ASSERT_LE(count, across * (1024 / ch));

    for (int i = 0; i < count; ++i) {
        const QXGlyph2* glyph = font.GetGlyph(static_cast<int>(codes[static_cast<size_t>(i)]));
        ASSERT_NE(glyph, nullptr);
        ASSERT_EQ(glyph->code, codes[static_cast<size_t>(i)]);
        GR_Texture_Draw_Part(font.m_textureId, glyph->x, glyph->y, static_cast<float>(cw), static_cast<float>(ch),
                             static_cast<float>(i % across * cw), static_cast<float>(i / across * ch), 1, 1, 0,
                             0xFFFFFF, 1.0f);
    }
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t code = codes[static_cast<size_t>(i)];
        if (!NearlyEqual(DrawnAlphas(i % across * cw, i / across * ch, cw, ch), reference.Cell(code, true))) {
            if (wrong == 0) ADD_FAILURE() << "glyph " << i << " (U+" << std::hex << code << ") drawn with another image";
            ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TrueTypeFontLarge, ALineNeedingMoreGlyphsThanCellsDrawsEachGlyph)
{
    // A 128 x 128 cache has 15 cells at 12 points; the line has 21 distinct
    // capitals, so its last six take the cells of its first six while their
    // quads wait in the batch.
    g_nFontTextureSize = 128;
    CFontZV font("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_NE(font.m_pGlyphCache, nullptr) << m_device.console().Text();
    ASSERT_EQ(font.m_pGlyphCache->CellCount(), 15);
    ReferenceFace reference(12);
    ASSERT_TRUE(reference.ok());
    const int cw = reference.CellWidth();
    const int ch = reference.CellHeight();

    const std::u16string line = u"ABCDEFGHIJKLMNOPQRSTU";
    font.Draw_String(0, 0, reinterpret_cast<const uint16_t*>(line.c_str()), 0xFFFFFF, 1.0f);

    // Where FreeType puts each glyph: the pen advanced by the rounded-up
    // advances, the image at the pen plus the rounded-up left bearing.
    const int width = 400;
    std::vector<uint8_t> expected(static_cast<size_t>(width * ch), 0);
    int pen = 0;
    for (char16_t c : line) {
        ASSERT_EQ(FT_Load_Char(reference.face(), c, FT_LOAD_DEFAULT), 0);
        const FT_Glyph_Metrics& m = reference.face()->glyph->metrics;
        const int left = pen + static_cast<int>(std::ceil(m.horiBearingX / 64.0));  // 'J' starts left of the pen
        const int w = static_cast<int>(std::ceil(m.width / 64.0));
        const std::vector<uint8_t> cell = reference.Cell(c, true);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < w; ++x)
                expected[static_cast<size_t>(y * width + left + x)] |= cell[static_cast<size_t>(y * cw + x)];
        pen += static_cast<int>((m.horiAdvance + 63) / 64);
    }
    EXPECT_TRUE(NearlyEqual(DrawnAlphas(0, 0, width, ch), expected));
}

TEST_F(TrueTypeFont, CharactersBeyondTheBasicPlaneAreLeftOut)
{
    // DejaVu has the Tai Xuan Jing symbols at U+1D3xx; their low 16 bits
    // are Hangul code points the face does not have, which must not show
    // them but the replacement glyph U+25AF.
    CFontZV font("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_NE(font.m_pGlyphCache, nullptr) << m_device.console().Text();
    ReferenceFace reference(12);
    ASSERT_TRUE(reference.ok());
    ASSERT_NE(FT_Get_Char_Index(reference.face(), 0x1D300), 0u);
    ASSERT_EQ(FT_Get_Char_Index(reference.face(), 0xD300), 0u);
    ASSERT_NE(FT_Get_Char_Index(reference.face(), 0x25AF), 0u);
    const QXGlyph2* glyph = font.GetGlyph(0xD300);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->code, 0x25AF);
}

TEST_F(TrueTypeFont, FilesAndSettingsTheCacheCannotUseAreRefusedWithALine)
{
    const fs::path area = m_area.SaveArea();
    {
        std::ofstream(area / "noise.ttf", std::ios::binary) << std::string(4096, '\x5a');
        std::ifstream real(kDejaVu, std::ios::binary);
        std::string head(2000, '\0');
        real.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(area / "cut.ttf", std::ios::binary) << head;
        std::ofstream(area / "huge.ttf", std::ios::binary) << "x";
        fs::resize_file(area / "huge.ttf", kMaxFontFileBytes + 1);  // sparse: no disk used
    }
    struct Case {
        const char* file;
        int size;
        int textureSize;
        const char* line;  // what the console says
        bool loads;        // the font has glyphs afterwards
    };
    const Case cases[] = {
        {"missing.ttf", 12, 1024, "FreeType :: unable to find font file missing.ttf\n", false},
        {"../DejaVuSans.ttf", 12, 1024, "FreeType :: unable to find font file ../DejaVuSans.ttf\n", false},
        {"noise.ttf", 12, 1024, "Unable to open font file noise.ttf", false},
        {"cut.ttf", 12, 1024, "Unable to open font file cut.ttf", false},
        {"huge.ttf", 12, 1024, "font file huge.ttf is larger than 67108864 bytes", false},
        {"DejaVuSans.ttf", 100000, 1024, "Unable to set font pixel size", false},
        {"DejaVuSans.ttf", 200, 128, "do not fit a 128 x 128 font texture", false},
        {"DejaVuSans.ttf", 12, 0, "font texture size 0 is not usable, using 1024", true},
        {"DejaVuSans.ttf", 12, 100000, "font texture size 100000 is not usable, using ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_device.console().lines.clear();
        g_nFontTextureSize = c.textureSize;
        CFontZV font(c.file, c.size, false, false, 32, 127);
        EXPECT_NE(m_device.console().Text().find(c.line), std::string::npos) << m_device.console().Text();
        EXPECT_EQ(font.GetGlyph('A') != nullptr, c.loads);
        if (c.loads) {
            EXPECT_GE(font.GetGlyph('A')->x, 0);
            const int largest = std::min(Graphics::GetMaxTextureSize(), kMaxFontTextureSize);
            EXPECT_EQ(font.m_pGlyphCache->Width(), c.textureSize > 0 ? largest : std::min(1024, largest));
        } else {
            const uint16_t text[] = {'A', 'b', 0};
            EXPECT_EQ(font.TextWidth(text), 0);
            EXPECT_EQ(font.TextHeight(text), 0);
            EXPECT_EQ(font.m_textureId, -1);
        }
        EXPECT_EQ(font.GetName(), std::string(c.file));
    }
}

TEST_F(TrueTypeFont, AGlyphNeverWritesIntoATextureThatTookTheCacheId)
{
    // The texture table was emptied under the font (as at shutdown) and a
    // smaller texture took the freed id: rendering a glyph leaves it alone.
    CFontZV font("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_NE(font.m_pGlyphCache, nullptr) << m_device.console().Text();
    const int id = font.m_textureId;
    ASSERT_TRUE(GR_Texture_Free(id));
    const std::vector<uint32_t> pixels(16 * 16, 0xFF0000FFu);
    ASSERT_EQ(GR_Texture_Create_And_Fill(16, 16, reinterpret_cast<const uint8_t*>(pixels.data()), 16 * 16 * 4), id);
    ASSERT_NE(font.GetGlyph('W'), nullptr);
    const Texture* other = GR_Texture_Get(id);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(other->m_pPixels, other->m_pPixels + 16 * 16), pixels);
}

}  // namespace
