// Text blocks: splitting at line breaks and wrapping at spaces (tables of
// texts and the lines they give, measured with a font whose advances the
// test sets), measuring and aligning through the built-ins, a sprite font
// drawing its frames where the font's metrics put them, and a line of a
// packed DejaVu font read back from Mesa against the glyph page's own
// coverage.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/chunk_reader.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/draw_color.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "draw/text_layout.h"
#include "drawn_frame_fixture.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "graphics_device.h"
#include "loaded_game.h"
#include "real_value.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "runtime/builtins_resource.h"
#include "runtime/game_file.h"
#include "config/rom_disk.h"
#include "value/conversion.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

// A font measuring 'a' to 'z' 15 wide and a space 5 wide; other characters
// (line breaks included) have no glyph.
class WidthFont {
public:
    WidthFont()
    {
        m_font.m_glyphs.push_back(QXGlyph2{' ', 0, 0, 0, 10, 5, 0, 0});
        for (uint16_t c = 'a'; c <= 'z'; ++c) m_font.m_glyphs.push_back(QXGlyph2{c, 0, 0, 15, 10, 15, 0, 0});
        m_font.m_lineHeight = 10;
    }
    CFontZV m_font;
};

std::vector<std::u16string> Lines(const char* text, int wrap)
{
    TStringList list;
    Split_TextBlock(text, wrap, &list);
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < list.Count(); ++i) lines.emplace_back(reinterpret_cast<const char16_t*>(list.Line(i)));
    return lines;
}

class TextSplit : public ::testing::Test {
protected:
    void SetUp() override { Graphics_Text::thefont = &m_width.m_font; }
    void TearDown() override
    {
        Graphics_Text::thefont = nullptr;
        g_isOrvex = m_orvex;
    }
    WidthFont m_width;
    bool m_orvex = g_isOrvex;
};

TEST_F(TextSplit, LineBreaksAndWrappingGiveTheseLines)
{
    struct Case {
        const char* text;
        int wrap;
        bool newer;
        std::vector<std::u16string> lines;
    } const cases[] = {
        // Unwrapped: LF, CR and pairs of them.
        {"ab\n", -1, true, {u"ab"}},
        {"\n", -1, true, {u""}},
        {"", -1, true, {}},
        {"a\n\nb", -1, true, {u"a", u"", u"b"}},
        {"a\rb", -1, true, {u"a", u"b"}},
        {"a\r\nb", -1, true, {u"a", u"\nb"}},
        {"a\r\n", -1, true, {u"a", u"\n"}},
        {"a\r\n\nb", -1, true, {u"a", u"\n\nb"}},
        {"a\n\rb", -1, true, {u"a", u"\rb"}},
        {"a\r\rb", -1, true, {u"a", u"", u"b"}},
        // '#' breaks lines in the older format only; "\#" is a plain '#'.
        {"A#B", -1, false, {u"A", u"B"}},
        {"A\\#B", -1, false, {u"A#B"}},
        {"A#B", -1, true, {u"A#B"}},
        // 10,000,000 is no wrapping.
        {"a\rb", 10000000, true, {u"a", u"b"}},
        // Wrapped at spaces, measured with the font.
        {"aaaa bbbb", 100, true, {u"aaaa", u"bbbb"}},
        {"aaaaaaaaaa bb", 100, true, {u"aaaaaaaaaa", u"bb"}},  // a 150-wide word stands alone
        {"ab", 10, true, {}},                                  // the first character does not fit
        {"ab", 0, true, {}},
        {"ab  cd", 40, true, {u"ab", u" cd"}},  // the second space leads the next line
        {"ab\ncd", 100, true, {u"ab", u"cd"}},
        {"a\rb  ", 9999999, true, {u"a\rb"}},  // CR is a character; trailing spaces go
        {"aaaaaa", 90, true, {u"aaaaaa"}},     // exactly the width fits
        // Several words: "aa aaaa" is exactly 95 wide and stays one line;
        // one pixel less breaks it at its space.
        {"aa aaaa bb", 95, true, {u"aa aaaa", u"bb"}},
        {"aa aaaa bb", 94, true, {u"aa", u"aaaa", u"bb"}},
        {"  ab", 100, true, {u"  ab"}},       // leading spaces stay in the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.wrap));
        g_isOrvex = c.newer;
        EXPECT_EQ(Lines(c.text, c.wrap), c.lines);
    }
    TStringList list;
    Split_TextBlock(nullptr, -1, &list);
    EXPECT_EQ(list.Count(), 0u);
}

// --- On a real device ------------------------------------------------------

constexpr int kSize = 64;
constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes packed as 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

class TextOnDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(draw_test::StartClearedFrame(m_device, kBlack));
        GR_Text_ResetToDefault();
        QXZVL_draw_set_colour(0xFFFFFF);
        g_fNoErrorWindow = true;
        FINALIZE_Code_Function();
        InitGraphicFunctions();
        InitResourceFunctions();
        Sprite_Init();
        Font_Init();
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        if (m_loaded) test_support::ReleaseLoadedGame();
        Font_Init();
        Sprite_Init();
        FINALIZE_Graphics_Text();
        FINALIZE_Code_Function();
        g_fNoErrorWindow = false;
        g_isOrvex = m_orvex;
    }

    RValue Call(const char* name, const std::vector<RValue>& in)
    {
        return test_support::CallBuiltin(nullptr, nullptr, name, in, Real(-12345.0));
    }
    static RValue N(double n) { return Real(n); }
    static RValue S(const char* text) { return MakeStringValue(text); }
    double Number(const char* name, const std::vector<RValue>& in) { return Call(name, in).val; }

    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y) | 0xFF000000u;
    }

    // A sprite of solid frames (w x h, one colour each) on textures of
    // their own; its id.
    int AddStrip(const std::vector<uint32_t>& colours, int w, int h)
    {
        const int id = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(id);
        s->m_width = w;
        s->m_height = h;
        s->m_numb = static_cast<int>(colours.size());
        s->m_radius = w + h;
        for (uint32_t colour : colours) {
            const std::vector<uint32_t> pixels(static_cast<size_t>(w * h), colour);
            const int texture = GR_Texture_Create_And_Fill(w, h, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                           static_cast<uint32_t>(pixels.size() * 4));
            const auto sw = static_cast<int16_t>(w), sh = static_cast<int16_t>(h);
            m_entries.push_back(std::make_unique<QXTPageEntry>(
                QXTPageEntry{0, 0, sw, sh, 0, 0, sw, sh, sw, sh, static_cast<int16_t>(texture)}));
            s->m_frames.push_back(m_entries.back().get());
        }
        return id;
    }

    test_support::DeviceOn m_device{kSize, kSize};
    std::vector<std::unique_ptr<QXTPageEntry>> m_entries;
    bool m_orvex = g_isOrvex;
    bool m_loaded = false;
};

// A sprite font of a red 'a' and a green 'b' (frames 4 x 6, separation 1,
// so each advances 5 and a line is 6 high): every glyph lands where the
// metrics, the alignment and the separation put it.
TEST_F(TextOnDevice, SpriteFontGlyphsLandWhereTheLayoutPutsThem)
{
    const int sprite = AddStrip({kRed, kGreen}, 4, 6);
    const double font = Number("font_add_sprite_ext", {N(sprite), S("ab"), N(0), N(1)});
    Call("draw_set_font", {N(font)});
    constexpr int kAdvance = 5, kW = 4, kH = 6;

    EXPECT_EQ(Number("string_width", {S("ab\naab")}), 3 * kAdvance);
    EXPECT_EQ(Number("string_height", {S("")}), 0);
    EXPECT_EQ(Number("string_height", {S("a")}), kH);
    EXPECT_EQ(Number("string_height_ext", {S("a\nb"), N(20), N(-1)}), kH + 20);
    EXPECT_EQ(Number("string_width_ext", {S("ab ab"), N(-1), N(12)}), 2 * kAdvance);

    struct Case {
        const char* text;
        int halign, valign, separation;
        double x, y;
    } const cases[] = {
        {"ab", 0, 0, -1, 10, 10},
        {"ab\nb", 1, 0, 9, 30, 10},   // centred: each line from x - width / 2
        {"aab", 2, 0, -1, 50, 10},    // right: the line ends at x
        {"a\nb\na", 0, 1, 15, 10, 40},  // middle: up by (15 * 3) / 2 = 22
        {"ba", 0, 2, 8, 40, 60},      // bottom: up by one separation
        {"abb", 1, 0, -1, 8, 52},     // 15 wide: from x - 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GR_Draw_Clear(kBlack);
        Call("draw_set_halign", {N(c.halign)});
        Call("draw_set_valign", {N(c.valign)});
        Call("draw_text_ext", {N(c.x), N(c.y), S(c.text), N(c.separation), N(-1)});
        // The expected places, from the metrics alone.
        std::vector<std::string> lines(1);
        for (const char* p = c.text; *p != 0; ++p) {
            if (*p == '\n')
                lines.emplace_back();
            else
                lines.back() += *p;
        }
        const int sep = c.separation < 0 ? kH : c.separation;
        const int count = static_cast<int>(lines.size());
        int top = static_cast<int>(c.y);
        if (c.valign == 2) top -= sep * count;
        if (c.valign == 1) top -= (sep * count) / 2;
        for (const std::string& line : lines) {
            const int width = kAdvance * static_cast<int>(line.size());
            int left = static_cast<int>(c.x);
            if (c.halign == 1) left -= width / 2;
            if (c.halign == 2) left -= width;
            for (size_t i = 0; i < line.size(); ++i) {
                const int gx = left + kAdvance * static_cast<int>(i);
                const uint32_t colour = line[i] == 'a' ? kRed : kGreen;
                EXPECT_EQ(Pixel(gx, top), colour) << line << " glyph " << i;
                EXPECT_EQ(Pixel(gx + kW - 1, top + kH - 1), colour) << line << " glyph " << i;
                EXPECT_EQ(Pixel(gx + kW, top), kBlack) << line << " gap after glyph " << i;
            }
            EXPECT_EQ(Pixel(left - 1, top), kBlack) << line;
            top += sep;
        }
    }
    // An alignment outside 0..2 is left.
    Call("draw_set_halign", {N(5)});
    EXPECT_EQ(Graphics_Text::halign, 0);
    // A deleted font falls back to the default font.
    Call("font_delete", {N(font)});
    EXPECT_NE(SetFont(), nullptr);
    EXPECT_NE(SetFont(), Font_Data(static_cast<int>(font)));
}

// A script may give any separation: the block's height and its vertical
// alignment are worked out without overflowing.
TEST_F(TextOnDevice, HugeSeparationsDoNotOverflow)
{
    const int sprite = AddStrip({kRed, kGreen}, 4, 6);
    Call("draw_set_font", {N(Number("font_add_sprite_ext", {N(sprite), S("ab"), N(0), N(1)}))});
    EXPECT_EQ(Number("string_height_ext", {S("a\nb\na"), N(2147483647), N(-1)}), 2147483647.0);
    EXPECT_EQ(Number("string_height_ext", {S("a\nb\na"), N(1073741824), N(-1)}), 2147483647.0);
    Call("draw_set_valign", {N(1)});
    Call("draw_text_ext", {N(10), N(10), S("a\nb\na"), N(2147483647), N(-1)});
    Call("draw_set_valign", {N(2)});
    Call("draw_text_ext", {N(10), N(10), S("a\nb"), N(1073741824), N(-1)});
    EXPECT_EQ(Pixel(10, 10), kBlack);
}

// Without a font chosen, text is measured and drawn with the default font:
// in the newer format the built-in page (every glyph 9 wide, lines 21
// high), in the older format the ROM disk's debug font, its advances those
// of its glyph table.
TEST_F(TextOnDevice, TheDefaultFontDependsOnTheDataFormat)
{
    g_isOrvex = true;
    FINALIZE_Graphics_Text();
    // Resetting the text state also resets the draw colour to black.
    EXPECT_EQ(GR_Draw_Get_Color(), 0xFF000000u);
    QXZVL_draw_set_colour(0xFFFFFF);
    EXPECT_EQ(Number("string_width", {S("abc")}), 27);
    EXPECT_EQ(Number("string_height", {S("abc")}), 21);
    Graphics::Flush();
    Call("draw_text", {N(4), N(4), S("M")});
    EXPECT_EQ(g_CurrentVertexCount, 6);
    int lit = 0;
    for (int y = 4; y < 25; ++y)
        for (int x = 4; x < 13; ++x) lit += Pixel(x, y) != kBlack;
    EXPECT_GT(lit, 20);
    EXPECT_EQ(Pixel(14, 10), kBlack);
    EXPECT_STREQ(SetFont()->GetName(), "DejaVu Sans Mono");

    g_isOrvex = false;
    FINALIZE_Graphics_Text();
    RomDisk::Init(g_RomDisk);
    const int widthA = GeneralFontTable[(65 - 32) * 4 + 2];
    const int widthB = GeneralFontTable[(66 - 32) * 4 + 2];
    EXPECT_EQ(Number("string_width", {S("AB")}), widthA + widthB);
    CFontZV* font = SetFont();
    EXPECT_STREQ(font->GetName(), "debug");
    EXPECT_EQ(font->GetSize(), 10);
    EXPECT_EQ(font->m_texelMargin, 0.5f);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 136);
    FINALIZE_Graphics_Text();
    FINALIZE_RomDisk();
}

// The RGBA pixels of the first texture page of a packed older-format file.
std::vector<uint32_t> FirstPage(const std::vector<uint8_t>& file, int* width, int* height)
{
    size_t body = 0;
    uint32_t length = 0;
    if (!test_support::FindChunk(file, "TXTR", &body, &length)) return {};
    const uint32_t entry = test_support::U32(file, body + 4);
    const uint32_t data = test_support::U32(file, entry + 4);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data() + data, file.size() - data)) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

// A line of DejaVu Sans drawn through the glyph quads: each glyph's pixels
// are its coverage on the page (white text over black), at the pen position
// plus the glyph's offset, the pen moving by each glyph's shift.
TEST_F(TextOnDevice, GlyphQuadsShowThePagesCoverageAtThePen)
{
    std::vector<uint8_t> file;
    std::string error;
    const std::string json = R"({"header": {"generation": 1}, "fonts": [{"name": "fnt_main",
        "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "size": 12,
        "ranges": [{"first": 32, "last": 126}]}]})";
    ASSERT_TRUE(gamepack::PackJson(json, ".", file, error)) << error;
    int pageW = 0, pageH = 0;
    const std::vector<uint32_t> page = FirstPage(file, &pageW, &pageH);
    ASSERT_FALSE(page.empty());
    m_loaded = true;
    ASSERT_TRUE(GetResolution(file.data(), static_cast<int>(file.size())));
    ASSERT_TRUE(LoadGameData(file.data(), static_cast<unsigned>(file.size()))) << m_device.console().Text();
    ASSERT_EQ(Font_Number(), 1);
    CFontZV* font = Font_Data(0);

    const char* const text = "HiW";
    const int x = 4, y = 10;
    Call("draw_set_font", {N(0)});
    Call("draw_text", {N(x), N(y), S(text)});
    Graphics::Flush();
    int pen = x;
    int compared = 0;
    for (const char* p = text; *p != 0; ++p) {
        SCOPED_TRACE(*p);
        const QXGlyph2* g = font->GetGlyph(*p);
        ASSERT_NE(g, nullptr);
        for (int j = 0; j < g->h; ++j) {
            for (int i = 0; i < g->w; ++i) {
                const uint32_t texel = page[static_cast<size_t>((g->y + j) * pageW + g->x + i)];
                const int alpha = static_cast<int>(texel >> 24);
                const int red = static_cast<int>(Pixel(pen + g->offset + i, y + j) & 0xFF);
                // Neighbouring glyphs may overlap: only check where this
                // glyph alone covers.
                if (alpha == 0) continue;
                EXPECT_NEAR(red, alpha, 2) << "at " << i << ", " << j;
                ++compared;
            }
        }
        pen += g->shift;
    }
    EXPECT_GT(compared, 0);
    // Nothing left of the line nor below it.
    for (int j = 0; j < font->TextHeight(nullptr); ++j) EXPECT_EQ(Pixel(x - 1, y + j), kBlack) << j;
    for (int i = x; i < pen; ++i) EXPECT_EQ(Pixel(i, y + font->TextHeight(nullptr)), kBlack) << i;

    // The corner-coloured form tints the same coverage: red throughout.
    GR_Draw_Clear(kBlack);
    Call("draw_text_colour", {N(x), N(y), S("H"), N(0x0000FF), N(0x0000FF), N(0x0000FF), N(0x0000FF), N(1)});
    Graphics::Flush();
    const QXGlyph2* h = font->GetGlyph('H');
    int tinted = 0;
    for (int j = 0; j < h->h; ++j) {
        for (int i = 0; i < h->w; ++i) {
            const int alpha = static_cast<int>(page[static_cast<size_t>((h->y + j) * pageW + h->x + i)] >> 24);
            const uint32_t px = Pixel(x + h->offset + i, y + j);
            EXPECT_NEAR(static_cast<int>(px & 0xFF), alpha, 2);
            EXPECT_EQ((px >> 8) & 0xFFFF, 0u);
            tinted += alpha > 0;
        }
    }
    EXPECT_GT(tinted, 0);
}

// Loads a packed DejaVu font as font 0, then gives it a glyph table the
// test chooses: 'a' and 'b' at (2, 3) and (8, 3), 4 x 5, shift 6, offset 1,
// on a page entry at (8, 16) of a 64 x 64 texture; lines 5 high.
class QuadsOnDevice : public TextOnDevice {
protected:
    void SetUp() override
    {
        TextOnDevice::SetUp();
        std::vector<uint8_t> file;
        std::string error;
        const std::string json = R"({"header": {"generation": 1}, "fonts": [{"name": "fnt", "size": 8,
            "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "ranges": [{"first": 65, "last": 66}]}]})";
        ASSERT_TRUE(gamepack::PackJson(json, ".", file, error)) << error;
        m_file = std::move(file);
        m_loaded = true;
        ASSERT_TRUE(GetResolution(m_file.data(), static_cast<int>(m_file.size())));
        ASSERT_TRUE(LoadGameData(m_file.data(), static_cast<unsigned>(m_file.size())));
        m_font = Font_Data(0);
        ASSERT_NE(m_font, nullptr);
        const std::vector<uint8_t> white(64 * 64, 255);
        m_texture = GR_Texture_Create_Bytes(64, 64, white.data());
        m_entry = QXTPageEntry{8, 16, 40, 40, 0, 0, 40, 40, 40, 40, static_cast<int16_t>(m_texture)};
        m_font->m_pTPE = &m_entry;
        m_font->m_glyphs = {QXGlyph2{'a', 2, 3, 4, 5, 6, 1, 0}, QXGlyph2{'b', 8, 3, 4, 5, 6, 1, 0}};
        m_font->m_lineHeight = 5;
        Call("draw_set_font", {N(0)});
        Graphics::Flush();
    }

    // The first quad written since the last flush: corners top-left,
    // top-right, bottom-right, bottom-left.
    const Vertex24* Quad(int index) const { return reinterpret_cast<const Vertex24*>(SrcVerts) + 6 * index; }

    std::vector<uint8_t> m_file;
    CFontZV* m_font = nullptr;
    int m_texture = -1;
    QXTPageEntry m_entry{};
};

TEST_F(QuadsOnDevice, QuadsFollowTheGlyphMetrics)
{
    struct Corner {
        float x, y;
    };
    struct Case {
        const char* name;
        float margin;
        int halign, valign;
        std::function<void()> draw;
        Corner tl, tr, br, bl;
    };
    const auto text = [this](const char* name, std::vector<RValue> args) {
        return [this, name, args] { Call(name, args); };
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, text("draw_text", {N(10), N(20), S("a")}), {11, 20}, {15, 20}, {15, 25}, {11, 25}},
        {"a half-texel margin", 0.5f, 0, 0, text("draw_text", {N(10), N(20), S("a")}), {10.5f, 19.5f},
         {15.5f, 19.5f}, {15.5f, 25.5f}, {10.5f, 25.5f}},
        {"scaled, 0.0005 degrees is not turned", 0, 0, 0,
         text("draw_text_transformed", {N(10), N(20), S("a"), N(2), N(3), N(0.0005)}), {12, 20}, {20, 20}, {20, 35},
         {12, 35}},
        {"turned 90 degrees", 0, 0, 0, text("draw_text_transformed", {N(10), N(20), S("a"), N(1), N(1), N(90)}),
         {10, 19}, {10, 15}, {15, 15}, {15, 19}},
        {"centred: from x - 12 / 2", 0, 1, 0, text("draw_text", {N(30), N(20), S("ab")}), {25, 20}, {29, 20},
         {29, 25}, {25, 25}},
        {"three lines of 15 in the middle: up by 22", 0, 0, 1,
         text("draw_text_ext", {N(10), N(40), S("a\na\na"), N(15), N(-1)}), {11, 18}, {15, 18}, {15, 23}, {11, 23}},
        {"turned, in the middle: 22.5 along the turned y axis", 0, 0, 1,
         text("draw_text_ext_transformed", {N(40), N(40), S("a\na\na"), N(15), N(-1), N(1), N(1), N(90)}),
         {17.5f, 39}, {17.5f, 35}, {22.5f, 35}, {22.5f, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_font->m_texelMargin = c.margin;
        Call("draw_set_halign", {N(c.halign)});
        Call("draw_set_valign", {N(c.valign)});
        Graphics::Flush();
        c.draw();
        ASSERT_GE(g_CurrentVertexCount, 6);
        const Vertex24* v = Quad(0);
        const Corner want[6] = {c.tl, c.tr, c.br, c.br, c.bl, c.tl};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(v[i].x, want[i].x, 1e-4) << "vertex " << i;
            EXPECT_NEAR(v[i].y, want[i].y, 1e-4) << "vertex " << i;
        }
        // The glyph's rectangle on the page, widened by the margin.
        const float m = c.margin;
        EXPECT_FLOAT_EQ(v[0].u, (8 + 2 - m) / 64.0f);
        EXPECT_FLOAT_EQ(v[0].v, (16 + 3 - m) / 64.0f);
        EXPECT_FLOAT_EQ(v[2].u, (8 + 2 + 4 + m) / 64.0f);
        EXPECT_FLOAT_EQ(v[2].v, (16 + 3 + 5 + m) / 64.0f);
        EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
        Graphics::Flush();
    }
}

TEST_F(QuadsOnDevice, CornerColoursSpreadAlongTheLine)
{
    // Black to red (254) across the line's top, green to blue along its
    // bottom: the first glyph runs from factor 0 to 0.5, the second on to 1.
    const uint32_t c1 = 0x000000, c2 = 0x0000FE, c3 = 0xFE0000, c4 = 0x00FE00;
    Call("draw_text_colour", {N(10), N(20), S("ab"), N(c1), N(c2), N(c3), N(c4), N(1)});
    // Coloured glyphs are the batch's four-vertex quads.
    ASSERT_EQ(g_LastPrimType, PR_QUADLIST);
    ASSERT_EQ(g_CurrentVertexCount, 8);
    const auto colour = [](uint32_t c) { return c | 0xFF000000u; };
    const uint32_t top = Color_Merge(c1, c2, 0.5f), bottom = Color_Merge(c4, c3, 0.5f);
    EXPECT_EQ((top & 0xFF), 127u);
    const Vertex24* first = reinterpret_cast<const Vertex24*>(SrcVerts);
    const Vertex24* second = first + 4;
    EXPECT_EQ(first[0].colour, colour(c1));
    EXPECT_EQ(first[1].colour, colour(top));
    EXPECT_EQ(first[2].colour, colour(bottom));
    EXPECT_EQ(first[3].colour, colour(c4));
    EXPECT_EQ(second[0].colour, colour(top));
    EXPECT_EQ(second[1].colour, colour(c2));
    EXPECT_EQ(second[2].colour, colour(c3));
    EXPECT_EQ(second[3].colour, colour(bottom));
    // Placed by the pen and the offset, as the plain form places them.
    EXPECT_FLOAT_EQ(first[0].x, 11);
    EXPECT_FLOAT_EQ(second[0].x, 17);
    Graphics::Flush();
}

}  // namespace
