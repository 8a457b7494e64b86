// Fonts: the FONT chunk the packer renders from a real DejaVu file read back
// by the loader and checked against FreeType's own metrics of the same face,
// damaged chunks refused without reading outside the file, the font table,
// sprite fonts, and the font built-ins called through the function table.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/chunk_reader.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "real_value.h"
#include "recording_console.h"
#include "render/texture.h"
#include "runtime/builtins_resource.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The packer and the Reference class both open these absolute paths, so the tests need the DejaVu
// fonts installed exactly here.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kMonoBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// Two fonts: DejaVu Sans 12 over 32..126, and DejaVu Sans Mono Bold 10
// without anti-aliasing over A..F and the replacement glyph U+25AF.
std::string Description()
{
    // The paths are spliced into the JSON as they are, so they must hold no quote or backslash.
    // The first range gives 126 - 32 + 1 = 95 glyphs. The second font has two separate ranges,
    // with 9647 = 0x25AF as the replacement glyph.
    return std::string(R"({"header": {"generation": 1}, "fonts": [
        {"name": "fnt_main", "file": ")") + kSans + R"(", "size": 12, "ranges": [{"first": 32, "last": 126}]},
        {"name": "fnt_small", "file": ")" + kMonoBold + R"(", "size": 10, "bold": true, "antialias": false,
         "charset": 1, "ranges": [{"first": 65, "last": 70}, {"first": 9647, "last": 9647}]}
      ]})";
}

// FreeType opened by the test on the same file, for reference metrics.
class Reference {
public:
    // The chain stops at the first failing call and leaves m_face null, which is what ok()
    // reports. FreeType takes the size in 64ths of a point, so 12 becomes 768, and at 96 dpi 12
    // points make 16 pixels. A width of 0 means the same as the height.
    Reference(const char* file, int size)
    {
        if (FT_Init_FreeType(&m_lib) != 0 || FT_New_Face(m_lib, file, 0, &m_face) != 0 ||
            FT_Set_Char_Size(m_face, 0, size * 64, 96, 96) != 0)
            m_face = nullptr;
    }
    // The face goes before the library, because FT_Done_FreeType releases the faces still open in
    // it and a later FT_Done_Face would touch freed memory.
    ~Reference()
    {
        if (m_face != nullptr) FT_Done_Face(m_face);
        if (m_lib != nullptr) FT_Done_FreeType(m_lib);
    }
    // A copy would hold the same two handles and release them a second time.
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    bool ok() const { return m_face != nullptr; }
    // FreeType keeps the height in 64ths of a pixel, and adding 63 rounds it up to whole pixels:
    // 1192 (18.625 pixels) gives 1255 / 64 = 19. Needs ok().
    int LineHeight() const { return static_cast<int>((m_face->size->metrics.height + 63) / 64); }
    // Advance, bearing and width of a rendered character.
    struct Metrics {
        // All in whole pixels. The offset is the distance from the pen to the bitmap's left edge,
        // so it can be negative.
        int shift, offset, w;
    };
    // Renders into the face's one glyph slot, which the next call overwrites, so the numbers are
    // copied out at once. The antialias flag must match the packed font's setting, since the
    // monochrome target can hint and measure a glyph differently. Needs ok().
    Metrics Of(uint32_t code, bool antialias) const
    {
        FT_Load_Char(m_face, code, FT_LOAD_RENDER | (antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO));
        const FT_GlyphSlot g = m_face->glyph;
        return {static_cast<int>((g->advance.x + 63) / 64), g->bitmap_left, static_cast<int>(g->bitmap.width)};
    }

private:
    // Null from the start, so that the destructor can tell what was opened when the constructor
    // gives up early.
    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
};

// Base of all the tests here. It resets the font and sprite tables around each test and records
// what goes to the two consoles, so that a test can check both the loaded fonts and the reason
// given for a refusal.
class FontChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests count on ids starting at 0, so fonts and sprites left by an earlier test must
        // be gone.
        Font_Init();
        Sprite_Init();
    }
    void TearDown() override
    {
        Font_Init();
        Sprite_Init();
        test_support::ForgetGameData();
    }

    // A packing failure is recorded with the packer's own message but does not stop the test. The
    // caller finds out when it loads the result.
    Bytes Pack(const std::string& json)
    {
        Bytes out;
        std::string error;
        EXPECT_TRUE(gamepack::PackJson(json, ".", out, error)) << error;
        return out;
    }

    bool Load(Bytes& file)
    {
        return test_support::LoadTaggedChunk(file, "FONT", Font_Load);
    }

    // The file offset of font i's entry.
    static size_t EntryAt(const Bytes& file, int i)
    {
        // The chunk body starts with a 4-byte font count, followed by one 4-byte file offset for
        // each font. The slot of font 1 is therefore at body + 8. The index must be below the
        // count, and the slot must not have been overwritten yet.
        size_t body = 0;
        uint32_t length = 0;
        EXPECT_TRUE(test_support::FindChunk(file, "FONT", &body, &length));
        return test_support::U32(file, body + 4 + 4 * static_cast<size_t>(i));
    }

    // Declared before the two routes that refer to it, so it is destroyed after them. Both
    // consoles record into this one object, and a test need not know which of them a message went
    // to.
    test_support::RecordingConsole m_dbg;
    test_support::ConsoleRoute m_route{dbg_csol, m_dbg};
    test_support::ConsoleRoute m_errors{rel_csol, m_dbg};  // error reports
};

// Compares two packed fonts with what FreeType says about the same files: one anti-aliased over a
// plain range, the other monochrome with a gap between its ranges.
TEST_F(FontChunk, EntriesAndGlyphsMatchTheFace)
{
    Bytes file = Pack(Description());
    // Stops here on failure, since the lines below use the loaded fonts through pointers.
    ASSERT_TRUE(Load(file)) << m_dbg.Text();
    ASSERT_EQ(Font_Number(), 2);
    EXPECT_STREQ(Font_Name(0), "fnt_main");
    EXPECT_EQ(Font_Find("fnt_small"), 1);

    const Reference sans(kSans, 12);
    const Reference mono(kMonoBold, 10);
    ASSERT_TRUE(sans.ok() && mono.ok());

    CFontZV* main = Font_Data(0);
    EXPECT_STREQ(main->GetName(), "DejaVu Sans");
    EXPECT_EQ(main->GetSize(), 12);
    EXPECT_FALSE(main->GetBold());
    EXPECT_EQ(main->GetFirst(), 32);
    EXPECT_EQ(main->GetLast(), 126);
    EXPECT_EQ(main->m_antialias, 3);
    EXPECT_EQ(main->GlyphCount(), 95);
    // With no text the height is that of one line.
    EXPECT_EQ(main->TextHeight(nullptr), sans.LineHeight());
    EXPECT_NE(main->m_pTPE, nullptr);
    // A sample of capitals, small letters with descenders, a wide letter, a digit and a narrow
    // mark, each compared with a fresh rendering.
    for (uint32_t c : {'A', 'H', 'g', 'j', 'W', '1', '.'}) {
        SCOPED_TRACE(static_cast<char>(c));
        const QXGlyph2* g = main->GetGlyph(static_cast<int>(c));
        ASSERT_NE(g, nullptr);
        const Reference::Metrics m = sans.Of(c, true);
        EXPECT_EQ(g->code, c);
        EXPECT_EQ(g->shift, m.shift);
        EXPECT_EQ(g->offset, m.offset);
        EXPECT_EQ(g->w, m.w);
        // The glyph's height is that of the whole line, not of its own bitmap, unlike the width
        // just above.
        EXPECT_EQ(g->h, sans.LineHeight());
        // The glyph lies on the font's page.
        EXPECT_LE(g->x + g->w, main->m_pTPE->width);
        EXPECT_LE(g->y + g->h, main->m_pTPE->height);
    }
    const uint16_t hello[] = {'H', 'e', 'l', 'l', 'o', 0};
    int width = 0;
    // The expected width is the plain sum of the five advances, so any kerning applied by
    // TextWidth would make the test fail.
    for (const char c : std::string("Hello")) width += sans.Of(static_cast<uint32_t>(c), true).shift;
    EXPECT_EQ(main->TextWidth(hello), width);

    CFontZV* small = Font_Data(1);
    EXPECT_TRUE(small->GetBold());
    EXPECT_EQ(small->m_charset, 1);
    EXPECT_EQ(small->m_antialias, 0);
    EXPECT_EQ(small->GetFirst(), 65);
    // The last code is the end of the second range, although nothing between 'F' and U+25AF is in
    // the font. A code between first and last can therefore still be missing.
    EXPECT_EQ(small->GetLast(), 0x25AF);
    // Missing characters measure as the replacement glyph.
    const int box = mono.Of(0x25AF, false).shift;
    const uint16_t missing[] = {'x', 'y', 'z', 0};
    // None of x, y and z lies in A..F, so three replacement advances are expected.
    EXPECT_EQ(small->TextWidth(missing), 3 * box);
    EXPECT_EQ(small->TextHeight(missing), small->TextHeight(nullptr));
    // A null text has no width, whereas TextHeight above answers null with the line height.
    EXPECT_EQ(small->TextWidth(nullptr), 0);
    // The code-page table at the chunk's end maps c to c.
    EXPECT_EQ(Font_CodePage(65), 65);
    EXPECT_EQ(Font_CodePage(255), 255);
}

// Covers a lookup that fails, first without and then with the replacement glyph to fall back on.
TEST_F(FontChunk, WithoutTheReplacementGlyphMissingCharactersMeasureNothing)
{
    CFontZV font;
    // The sixth value is the advance: 5 for 'a' and 6 for 'b'. The 'z' of the text adds nothing,
    // which leaves 5 + 6 = 11.
    font.m_glyphs = {QXGlyph2{'a', 0, 0, 4, 8, 5, 0, 0}, QXGlyph2{'b', 0, 0, 4, 8, 6, 0, 0}};
    const uint16_t text[] = {'a', 'z', 'b', 0};
    EXPECT_EQ(font.TextWidth(text), 11);
    EXPECT_EQ(font.GetGlyph('z'), nullptr);
    EXPECT_EQ(font.GetGlyph(0x25AF), nullptr);
    // U+25AF is above 'b', so appending it keeps the glyphs in code order. The missing 'z' now
    // adds its advance of 7, giving 5 + 7 + 6 = 18.
    font.m_glyphs.push_back(QXGlyph2{0x25AF, 0, 0, 4, 8, 7, 0, 0});
    EXPECT_EQ(font.TextWidth(text), 18);
}

// The low 16 bits hold the first character, the next byte the charset and the top byte the
// antialias level plus one. A zero byte leaves its field alone. So 0x03010020 sets first 0x20 =
// 32, charset 1 and antialias 3 - 1 = 2, while a top byte of 1 sets level 0.
TEST_F(FontChunk, PackedWordsSetFirstCharsetAndAntialias)
{
    struct Case {
        uint32_t word;
        int first, charset, antialias;
    } const cases[] = {
        {0x03010020u, 32, 1, 2},
        {65u, 65, 7, 5},            // charset and antialias stay
        {0x00020041u, 65, 2, 5},    // charset only
        {0x01000020u, 32, 7, 0},    // antialias 0, charset stays
    };
    for (const Case& c : cases) {
        CFontZV font;
        // 7 and 5 are values that none of the words sets, so a field that was kept can be told
        // from one that was written.
        font.m_charset = 7;
        font.m_antialias = 5;
        font.SetPacked(c.word);
        EXPECT_EQ(font.GetFirst(), c.first) << std::hex << c.word;
        EXPECT_EQ(font.m_charset, c.charset) << std::hex << c.word;
        EXPECT_EQ(font.m_antialias, c.antialias) << std::hex << c.word;
    }
}

// Each case takes an intact file, damages one value and expects the load to fail with no font kept
// and a message naming the chunk and the cause.
TEST_F(FontChunk, DamagedChunksAreRefused)
{
    struct Case {
        const char* name;
        // Gives the file offset to overwrite, or 0 to stand for the first slot of the offset
        // table, which the loop works out itself.
        size_t (*at)(const Bytes&, size_t entry);  // where to write
        // Computed from the file being damaged, since the bad offsets depend on its size.
        uint32_t (*value)(const Bytes&);
        const char* says;
    };
    // The file size is the first offset outside the file.
    const auto end = [](const Bytes& f) { return static_cast<uint32_t>(f.size()); };
    // Within an entry, the resource name's offset is at 0, the face name's at 4, the page entry's
    // at 28, the glyph count at 40 and the first glyph's offset at 44. Offsets such as size - 8 or
    // size - 6 begin inside the file but leave too little room for the record, so a check of the
    // start alone would miss them. The count 0x40000000 times 4 bytes is 2^32, which wraps to 0 in
    // 32 bits.
    const Case cases[] = {
        {"entry past the end", [](const Bytes&, size_t) -> size_t { return 0; },
         [](const Bytes& f) { return static_cast<uint32_t>(f.size() - 8); }, "its entry lies outside the file"},
        {"resource name past the end", [](const Bytes&, size_t e) { return e; }, end,
         "its name does not end inside the game data"},
        {"face name past the end", [](const Bytes&, size_t e) { return e + 4; }, end,
         "its face name does not end inside the file"},
        {"page entry past the end", [](const Bytes&, size_t e) { return e + 28; },
         [](const Bytes& f) { return static_cast<uint32_t>(f.size() - 4); }, "texture-page entry offset"},
        {"huge glyph count", [](const Bytes&, size_t e) { return e + 40; },
         [](const Bytes&) { return 0x40000000u; }, "glyphs runs past the end of the file"},
        {"glyph past the end", [](const Bytes&, size_t e) { return e + 44; },
         [](const Bytes& f) { return static_cast<uint32_t>(f.size() - 6); }, "glyph 0 at offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table and the recorded lines are cleared so that the checks below see this case
        // alone, not a message or font of the one before.
        Font_Init();
        m_dbg.lines.clear();
        Bytes file = Pack(Description());
        const size_t entry = EntryAt(file, 0);
        size_t at = c.at(file, entry);
        // No real target is at offset 0, so the value is free to mean the slot of font 0, just
        // behind the count.
        if (at == 0) {
            size_t body = 0;
            uint32_t length = 0;
            ASSERT_TRUE(test_support::FindChunk(file, "FONT", &body, &length));
            at = body + 4;
        }
        test_support::SetU32(file, at, c.value(file));
        EXPECT_FALSE(Load(file));
        EXPECT_EQ(Font_Number(), 0);
        // A refused chunk must leave no code-page table in place either, even where only a font
        // entry was damaged.
        EXPECT_EQ(g_pFontCodePageTranslation, nullptr);
        EXPECT_TRUE(m_dbg.Contains("chunk FONT")) << m_dbg.Text();
        EXPECT_TRUE(m_dbg.Contains(c.says)) << m_dbg.Text();
    }
    // A glyph of negative width.
    {
        Font_Init();
        m_dbg.lines.clear();
        Bytes file = Pack(Description());
        // The word at entry + 44 is itself the file offset of glyph 0.
        const uint32_t glyph = test_support::U32(file, EntryAt(file, 0) + 44);
        const int16_t minus = -1;
        // The width is the 16-bit value at byte 6 of the glyph, after the code, x and y. Writing
        // 32 bits here would change the height as well.
        std::memcpy(file.data() + glyph + 6, &minus, 2);
        EXPECT_FALSE(Load(file));
        EXPECT_TRUE(m_dbg.Contains("glyph 0 has a negative size")) << m_dbg.Text();
    }
    // Counts the chunk cannot hold, with and without the code-page table.
    for (uint32_t count : {0x40000000u, 0u}) {
        Font_Init();
        m_dbg.lines.clear();
        Bytes file = Pack(Description());
        size_t body = 0;
        uint32_t length = 0;
        // The chunk length is needed for the second count. With a length of 1004, (1004 - 4) / 4 -
        // 4 = 246 offsets fit and leave 16 bytes, far short of the 512 that 256 two-byte table
        // entries take.
        ASSERT_TRUE(test_support::FindChunk(file, "FONT", &body, &length));
        // 0 stands for "as many offsets as fit, leaving no room for the table".
        test_support::SetU32(file, body, count != 0 ? count : (length - 4) / 4 - 4);
        EXPECT_FALSE(Load(file));
        EXPECT_EQ(Font_Number(), 0);
        EXPECT_TRUE(m_dbg.Contains("chunk FONT")) << m_dbg.Text();
    }
}

// Ids are positions in the table: an empty or deleted slot keeps its place, and a new font goes at
// the end.
TEST_F(FontChunk, TheTableKeepsIdsAndNames)
{
    Bytes file = Pack(Description());
    // An entry offset of 0 leaves its slot empty.
    size_t body = 0;
    uint32_t length = 0;
    ASSERT_TRUE(test_support::FindChunk(file, "FONT", &body, &length));
    // Only the slot of font 0 is cleared. The count still says 2, so the load succeeds and
    // fnt_small keeps id 1.
    test_support::SetU32(file, body + 4, 0);
    ASSERT_TRUE(Load(file)) << m_dbg.Text();
    EXPECT_EQ(Font_Number(), 2);
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_STREQ(Font_Name(0), "<undefined>");
    EXPECT_EQ(Font_Data(0), nullptr);
    EXPECT_EQ(Font_Find("fnt_main"), -1);
    // Names are compared with regard to case.
    EXPECT_EQ(Font_Find("FNT_SMALL"), -1);
    EXPECT_EQ(Font_Find("fnt_small"), 1);
    EXPECT_STREQ(Font_Name(-1), "<undefined>");
    EXPECT_STREQ(Font_Name(2), "<undefined>");

    const int sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numb = 2;
    // The new font takes id 2, the old size of the table, and not the empty slot 0. Its generated
    // name ends in the id.
    EXPECT_EQ(Font_AddSpriteExt(sprite, "ab", false, 0), 2);
    EXPECT_STREQ(Font_Name(2), "__newfont2");
    EXPECT_TRUE(Font_Delete(1));
    EXPECT_FALSE(Font_Delete(1));
    EXPECT_EQ(Font_Find("fnt_small"), -1);
    // Ids are never handed out again.
    EXPECT_EQ(Font_AddSpriteExt(sprite, "ab", false, 0), 3);
    EXPECT_STREQ(Font_Name(3), "__newfont3");
    // With ids 0 to 3 in the table, 4 is outside and refused, while 1 is a deleted slot and can be
    // filled again under its old id.
    EXPECT_FALSE(Font_ReplaceSpriteExt(4, sprite, "a", false, 0));
    EXPECT_TRUE(Font_ReplaceSpriteExt(1, sprite, "a", false, 0));
    EXPECT_TRUE(Font_Exists(1));
}

// A sprite of `frames` frames, width x height, without images.
int AddStrip(int frames, int width, int height)
{
    const int id = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(id);
    s->m_numb = frames;
    s->m_width = width;
    s->m_height = height;
    return id;
}

// Checks which frame each character of the map gets. A font that is not proportional advances by
// the sprite's width plus the separation, so 16 + 2 = 18 in the first case.
TEST_F(FontChunk, SpriteFontsMapFramesToCharacters)
{
    const int sprite = AddStrip(3, 16, 20);
    struct Glyph {
        uint16_t code;
        int frame, shift, offset;
    };
    // The expected last is 32 plus the number of glyphs, not the highest code: "AB" with its added
    // space has three glyphs and gives 35, although 'B' is 66. A map without a space gets one
    // appended, whose frame number is the next after the frames used, as 3 for "WXYZ" on three
    // frames.
    struct Case {
        const char* map;
        bool proportional;
        int separation;
        std::vector<Glyph> glyphs;  // in code order
        int first, last;
    } const cases[] = {
        // The appended space advances as far as the widest glyph.
        {"AB", false, 2, {{' ', 2, 18, 0}, {'A', 0, 18, 0}, {'B', 1, 18, 0}}, 32, 35},
        // A space of the map keeps its own frame and shift.
        {"A B", false, 1, {{' ', 1, 17, 0}, {'A', 0, 17, 0}, {'B', 2, 17, 0}}, 32, 35},
        // More characters than frames: the extra ones are dropped.
        {"WXYZ", false, 0, {{' ', 3, 16, 0}, {'W', 0, 16, 0}, {'X', 1, 16, 0}, {'Y', 2, 16, 0}}, 32, 36},
        // An empty map gives a font holding only a space.
        {"", false, 0, {{' ', 0, -999, 0}}, 32, 33},
        // Without page entries or bitmaps a frame's box is empty: each glyph
        // advances by the separation alone.
        {"A", true, 3, {{' ', 1, 3, 0}, {'A', 0, 3, 0}}, 32, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        CFontZV font(sprite, c.map, c.proportional, c.separation);
        ASSERT_EQ(font.GlyphCount(), static_cast<int>(c.glyphs.size()));
        for (size_t i = 0; i < c.glyphs.size(); ++i) {
            const QXGlyph2& g = font.m_glyphs[i];
            EXPECT_EQ(g.code, c.glyphs[i].code) << i;
            // In a sprite font the glyph's w holds the frame number instead of a width.
            EXPECT_EQ(g.w, c.glyphs[i].frame) << i;
            EXPECT_EQ(g.shift, c.glyphs[i].shift) << i;
            EXPECT_EQ(g.offset, c.glyphs[i].offset) << i;
            EXPECT_EQ(g.h, 20);
        }
        EXPECT_EQ(font.TextHeight(nullptr), 20);
        EXPECT_EQ(font.GetFirst(), c.first);
        EXPECT_EQ(font.GetLast(), c.last);
    }
    // A sprite that does not exist gives an empty font.
    CFontZV none(99, "AB", false, 0);
    // Sprite 99 was not created in this test, so no glyph is made and the index is set to -1.
    EXPECT_EQ(none.GlyphCount(), 0);
    EXPECT_EQ(none.m_spriteIndex, -1);
}

// Adding a font from a first character sends the codes through the code page, while replacing one
// takes them as they are. Both are run on the same sprite and compared frame by frame.
TEST_F(FontChunk, SpriteFontsFromAFirstCharacterStayInsideTheCodePage)
{
    const int sprite = AddStrip(3, 8, 8);
    // A code page of exactly 256 entries mapping c to 0x100 + c, on the heap
    // so that a read past it is caught.
    std::vector<uint8_t> table(512);
    // The offset of 0x100 sets translated codes apart from raw ones: 65 becomes 0x141. For a first
    // character of 254, frames 0 and 1 become 0x1FE and 0x1FF, and frame 2 would need entry 256,
    // which the table lacks, so it stays 256.
    for (int c = 0; c < 256; ++c) {
        const uint16_t v = static_cast<uint16_t>(0x100 + c);
        std::memcpy(table.data() + 2 * c, &v, 2);
    }
    g_pFontCodePageTranslation = table.data();

    struct Case {
        int first;
        std::vector<uint16_t> added;     // codes through the table
        std::vector<uint16_t> replaced;  // codes as they are
    } const cases[] = {
        {65, {0x141, 0x142, 0x143}, {65, 66, 67}},
        // The frames beyond the table's 256 entries take their own codes.
        {254, {0x1FE, 0x1FF, 256}, {254, 255, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const int id = Font_AddSprite(sprite, c.first, false, 0);
        // Made only to be replaced on the next line. Its own first character of 0 does not matter.
        const int other = Font_AddSprite(sprite, 0, false, 0);
        ASSERT_TRUE(Font_ReplaceSprite(other, sprite, c.first, false, 0));
        for (size_t i = 0; i < 3; ++i) {
            const QXGlyph2* added = Font_Data(id)->GetGlyph(c.added[i]);
            ASSERT_NE(added, nullptr) << std::hex << c.added[i];
            EXPECT_EQ(added->code, c.added[i]);
            EXPECT_EQ(added->w, static_cast<int16_t>(i));
            const QXGlyph2* replaced = Font_Data(other)->GetGlyph(c.replaced[i]);
            ASSERT_NE(replaced, nullptr) << c.replaced[i];
            EXPECT_EQ(replaced->code, c.replaced[i]);
            EXPECT_EQ(replaced->w, static_cast<int16_t>(i));
        }
    }
    // The global points into the local vector, so it is cleared before the vector is destroyed.
    g_pFontCodePageTranslation = nullptr;
}

TEST_F(FontChunk, AssignGivesEachFontItsOwnGlyphs)
{
    auto source = std::make_unique<CFontZV>();
    source->m_name = "face";
    source->m_hasName = true;
    source->m_glyphs = {QXGlyph2{'a', 1, 2, 3, 4, 5, 6, 0}};
    source->m_lineHeight = 4;
    CFontZV copy;
    copy.Assign(*source);
    // The source is destroyed before the copy is read, so a copy that merely shared its glyphs or
    // name would be reading freed memory.
    source.reset();
    ASSERT_NE(copy.GetGlyph('a'), nullptr);
    EXPECT_EQ(copy.GetGlyph('a')->shift, 5);
    EXPECT_STREQ(copy.GetName(), "face");
    EXPECT_EQ(copy.TextHeight(nullptr), 4);
}

// The static functions take the font as an untyped handle. A null handle gives null or 0, and for
// drawing and freeing it is enough that the calls return.
TEST_F(FontChunk, TheCInterfaceForwardsAndIgnoresNull)
{
    EXPECT_EQ(CFontZV::CFont_GetName(nullptr), nullptr);
    EXPECT_EQ(CFontZV::CFont_GetSize(nullptr), 0);
    EXPECT_EQ(CFontZV::CFont_GetLast(nullptr), 0);
    EXPECT_EQ(CFontZV::CFont_TextWidth(nullptr, nullptr), 0);
    CFontZV::CFont_Draw_String(nullptr, 0, 0, nullptr, 0, 1);
    CFontZV::CFont_Free(nullptr);

    void* font = CFontZV::CFont_Create();
    // A new font starts with size 12 and the range 32 to 128 before it holds any glyph.
    EXPECT_EQ(CFontZV::CFont_GetSize(font), 12);
    EXPECT_EQ(CFontZV::CFont_GetFirst(font), 32);
    EXPECT_EQ(CFontZV::CFont_GetLast(font), 128);
    static_cast<CFontZV*>(font)->m_glyphs = {QXGlyph2{'a', 0, 0, 4, 8, 5, 0, 0}};
    static_cast<CFontZV*>(font)->m_lineHeight = 8;
    const uint16_t text[] = {'a', 'a', 0};
    EXPECT_EQ(CFontZV::CFont_TextWidth(font, text), 10);
    EXPECT_EQ(CFontZV::CFont_TextHeight(font, text), 8);
    void* copy = CFontZV::CFont_Create();
    CFontZV::CFont_Assign(copy, font);
    // Freed before the copy is measured, which shows that the assigned font has glyphs of its own.
    CFontZV::CFont_Free(font);
    EXPECT_EQ(CFontZV::CFont_TextWidth(copy, text), 10);
    CFontZV::CFont_Free(copy);
}

// --- The built-ins through the function table ----------------------------

class FontBuiltins : public FontChunk {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the tables are empty and the consoles recorded before
        // the built-ins are registered.
        FontChunk::SetUp();
        g_fNoErrorWindow = true;
        // The function table is torn down before registering and again in TearDown, so that a test
        // does not build on the registrations of another.
        FINALIZE_Code_Function();
        InitResourceFunctions();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_fNoErrorWindow = false;
        // These two globals are changed through built-ins by the settings test, which also expects
        // 1024 and true at its start. Without the reset its changes would reach later tests.
        g_nFontTextureSize = 1024;
        g_FontAntialias = true;
        FontChunk::TearDown();
    }

    RValue Call(const char* name, const std::vector<RValue>& in)
    {
        // The result starts as -12345, a value no font built-in is expected to return here, so a
        // call that leaves its result alone can be recognised.
        return test_support::CallBuiltin(nullptr, nullptr, name, in, Real(-12345.0));
    }
    static RValue N(double n) { return Real(n); }
    static RValue S(const char* text) { return MakeStringValue(text); }
    // Reads the number without looking at the kind, so it suits only built-ins that answer with a
    // real.
    double Number(const char* name, const std::vector<RValue>& in) { return Call(name, in).val; }
    std::string Text(const char* name, const std::vector<RValue>& in)
    {
        // The text is copied into a std::string before the value is freed, since the pointer
        // belongs to the value's string. Another kind of result becomes a marker text, which then
        // shows up in the failed comparison.
        RValue r = Call(name, in);
        const char* t = KIND_RValue(&r) == VALUE_STRING ? r.pRefString->get() : nullptr;
        std::string s = t != nullptr ? t : "<not a string>";
        FREE_RValue(&r);
        return s;
    }
};

TEST_F(FontBuiltins, QueriesAnswerForFontsAndUnknownIds)
{
    Bytes file = Pack(Description());
    ASSERT_TRUE(Load(file)) << m_dbg.Text();
    EXPECT_EQ(Text("font_name", {N(1)}), "fnt_small");
    EXPECT_EQ(Text("font_get_name", {N(0)}), "fnt_main");
    EXPECT_EQ(Text("font_get_fontname", {N(1)}), "DejaVu Sans Mono");
    EXPECT_EQ(Number("font_exists", {N(1)}), 1.0);
    EXPECT_EQ(Number("font_get_size", {N(1)}), 10.0);
    EXPECT_EQ(Number("font_get_bold", {N(1)}), 1.0);
    EXPECT_EQ(Number("font_get_italic", {N(1)}), 0.0);
    EXPECT_EQ(Number("font_get_first", {N(1)}), 65.0);
    EXPECT_EQ(Number("font_get_last", {N(1)}), 9647.0);
    EXPECT_EQ(Number("font_set_cache_size", {N(1), N(2)}), 0.0);
    struct Case {
        const char* name;
        double answer;
    } const unknown[] = {
        {"font_exists", 0}, {"font_get_size", 0}, {"font_get_bold", 0}, {"font_get_italic", 0},
        {"font_get_first", -1}, {"font_get_last", -1},
    };
    // Id 7 is outside the table of two fonts. The first and last character answer -1 there, the
    // other queries 0.
    for (const Case& c : unknown) EXPECT_EQ(Number(c.name, {N(7)}), c.answer) << c.name;
    EXPECT_EQ(Text("font_get_name", {N(7)}), "<undefined>");
    EXPECT_EQ(Text("font_get_fontname", {N(7)}), "");
}

// Follows two sprite fonts through failed and successful calls, so the steps build on each other
// and their order matters.
TEST_F(FontBuiltins, SpriteFontsAreAddedReplacedAndDeleted)
{
    const int sprite = AddStrip(3, 16, 20);
    EXPECT_EQ(Number("font_add_sprite", {N(9), N(32), N(0), N(0)}), -1.0);
    EXPECT_TRUE(m_dbg.Contains("Trying to create font from non-existing sprite.")) << m_dbg.Text();
    EXPECT_EQ(Number("font_add_sprite_ext", {N(9), S("AB"), N(0), N(0)}), -1.0);

    // The two failed calls above used up no id, so this font gets 0. Its glyphs are a space, A and
    // B, hence a last of 32 + 3 = 35.
    const double a = Number("font_add_sprite_ext", {N(sprite), S("AB"), N(0), N(2)});
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(Number("font_get_first", {N(a)}), 32.0);
    EXPECT_EQ(Number("font_get_last", {N(a)}), 35.0);
    const double b = Number("font_add_sprite", {N(sprite), N(65), N(1), N(0)});
    EXPECT_EQ(b, 1.0);

    // An existing font and a missing sprite: reported, the font untouched.
    m_dbg.lines.clear();
    EXPECT_EQ(Number("font_replace_sprite", {N(a), N(9), N(40), N(0), N(0)}), 0.0);
    EXPECT_TRUE(m_dbg.Contains("Trying to replace font from non-existing sprite.")) << m_dbg.Text();
    // Still 35, so the failed replacement did not clear the old font first.
    EXPECT_EQ(Number("font_get_last", {N(a)}), 35.0);

    // A deleted font within the table is reported and then filled again.
    EXPECT_EQ(Number("font_delete", {N(a)}), 1.0);
    m_dbg.lines.clear();
    EXPECT_EQ(Number("font_delete", {N(a)}), 0.0);
    EXPECT_TRUE(m_dbg.Contains("Trying to delete non-existing font.")) << m_dbg.Text();
    m_dbg.lines.clear();
    // The report does not mean failure here: the deleted slot is inside the table, so it is filled
    // and the call answers 1.
    EXPECT_EQ(Number("font_replace_sprite", {N(a), N(sprite), N(40), N(0), N(0)}), 1.0);
    EXPECT_TRUE(m_dbg.Contains("Trying to replace non-existing font.")) << m_dbg.Text();
    // Frames 0..2 stand for 40..42, with a space added: first 32, last 32 + 4.
    EXPECT_EQ(Number("font_get_last", {N(a)}), 36.0);
    ASSERT_NE(Font_Data(static_cast<int>(a))->GetGlyph(42), nullptr);
    // 42 is the third code from 40, so its glyph holds frame 2 in w.
    EXPECT_EQ(Font_Data(static_cast<int>(a))->GetGlyph(42)->w, 2);
    EXPECT_EQ(Number("font_replace_sprite_ext", {N(b), N(sprite), S("xyz"), N(0), N(0)}), 1.0);
    ASSERT_NE(Font_Data(static_cast<int>(b))->GetGlyph('y'), nullptr);
    EXPECT_EQ(Font_Data(static_cast<int>(b))->GetGlyph('y')->w, 1);
    // Outside the table there is nothing to replace.
    EXPECT_EQ(Number("font_replace_sprite_ext", {N(50), N(sprite), S("xyz"), N(0), N(0)}), 0.0);
}

TEST_F(FontBuiltins, TrueTypeSettingsApplyToFontsAddedLater)
{
    // Reads the defaults before the setters run, so this must stay first.
    EXPECT_EQ(Number("font_get_dynamic_texture_size", {}), 1024.0);
    EXPECT_EQ(Number("font_add_get_enable_aa", {}), 1.0);
    Call("font_set_dynamic_texture_size", {N(512)});
    Call("font_add_enable_aa", {N(0)});
    EXPECT_EQ(Number("font_get_dynamic_texture_size", {}), 512.0);
    EXPECT_EQ(Number("font_add_get_enable_aa", {}), 0.0);
    // A file that cannot be found still gives an id, of a font without glyphs.
    const double id = Number("font_add", {S("no_such_font.ttf"), N(12), N(0), N(0), N(32), N(127)});
    EXPECT_EQ(id, 0.0);
    EXPECT_EQ(Number("font_exists", {N(id)}), 1.0);
    EXPECT_EQ(Font_Data(0)->GlyphCount(), 0);
    // Without a face to read a name from, the font answers with the file name it was asked for.
    EXPECT_EQ(Text("font_get_fontname", {N(id)}), "no_such_font.ttf");
}

// font_get_texture names the page entry the font's glyphs are on, as a
// value the texture built-ins take.
TEST_F(FontBuiltins, TheTextureOfAFontIsItsPage)
{
    // Adds the graphics built-ins to the resource ones registered by the fixture.
    InitGraphicFunctions();
    Bytes file = Pack(Description());
    ASSERT_TRUE(Load(file)) << m_dbg.Text();
    ASSERT_NE(Font_Data(0)->m_pTPE, nullptr);
    const RValue texture = Call("font_get_texture", {N(0)});
    ASSERT_EQ(KIND_RValue(&texture), VALUE_PTR);
    ASSERT_GE(texture.v64, int64_t{kPageEntryHandleBase});
    // The value is the base plus the index of the page entry, so subtracting the base gives the
    // index to look up. It must lead to the very entry the font points at, not to an equal one.
    EXPECT_EQ(GR_PageEntry_Get(static_cast<int>(texture.v64 - kPageEntryHandleBase)), Font_Data(0)->m_pTPE);
    EXPECT_TRUE(m_dbg.lines.empty()) << m_dbg.Text();

    // An unknown font is reported and leaves the result as it was.
    EXPECT_EQ(Number("font_get_texture", {N(7)}), -12345.0);
    EXPECT_TRUE(m_dbg.Contains("trying to get texture from non-existing font")) << m_dbg.Text();
}

}  // namespace
