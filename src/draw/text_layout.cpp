// Text blocks: splitting, measuring and drawing aligned text with the
// current font.
#include "draw/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <memory>

#include "diag/graphics_perf.h"
#include "draw/default_font_data.h"
#include "draw/draw_color.h"
#include "draw/font.h"
#include "render/texture.h"
#include "config/rom_disk.h"
#include "value/degrees.h"
#include "value/game_format.h"
#include "value/utf8.h"

namespace Graphics_Text {
// Negative one means that no font is selected; SetFont then resolves to the default font.
int fontid = -1;
// 0 starts each line at x, 1 centres it on x and 2 ends it at x. The same numbering in valign puts
// y at the top, middle or bottom of the block.
int halign = 0;
int valign = 0;
// Result of the last SetFont call. Split_TextBlock measures wrapped text with it, so SetFont has
// to run first.
CFontZV* thefont = nullptr;
}  // namespace Graphics_Text

namespace {

// Stands for "no width limit". Split_TextBlock maps negative wraps to it, and a caller passing
// exactly this value also gets unwrapped splitting.
constexpr int kNoWrap = 10000000;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kReturn = 13;
constexpr uint16_t kSpace = 32;
constexpr int kDebugFontFile = 15;  // on the ROM disk

// Built on first demand by MakeDefaultFont and owned here; other code only receives the raw
// pointer, which dies in FINALIZE_Graphics_Text.
std::unique_ptr<CFontZV> g_defaultFont;
int g_defaultFontTexture = -1;

// The characters of a UTF-8 text; in games of the older data format '#'
// is a line break and a backslash before '#' gives a plain '#'.
std::vector<uint16_t> Decode(const char* text)
{
    std::vector<uint16_t> out;
    const char* p = text;
    while (*p != 0) out.push_back(utf8_extract_char(&p));
    if (g_isOrvex) return out;
    std::vector<uint16_t> replaced;
    replaced.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // A backslash not followed by '#' is kept as it is. So a#b becomes two lines, while a\#b
        // becomes the single line a#b.
        if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '#') {
            replaced.push_back('#');
            ++i;
        } else {
            replaced.push_back(out[i] == '#' ? kLineFeed : out[i]);
        }
    }
    return replaced;
}

bool IsBreak(uint16_t c)
{
    return c == kLineFeed || c == kReturn;
}

// Cuts b in place: each break character is overwritten with 0 and the line's start offset is
// recorded. "A", LF, LF, "B" gives "A", an empty line and "B", but a single break at the very end
// adds no empty last line.
void SplitUnwrapped(std::vector<uint16_t>& b, size_t n, TStringList* list)
{
    size_t s = 0;
    uint16_t previous = 0;
    while (s < n) {
        size_t p = s;
        if (previous != 0) {
            // A CR LF (or LF CR) pair ends one line, not two: the partner
            // stays in the next line's text.
            const uint16_t partner = previous == kReturn ? kLineFeed : kReturn;
            while (p < n && b[p] == partner) ++p;
        }
        while (p < n && !IsBreak(b[p])) ++p;
        list->starts.push_back(s);
        if (p < n) {
            previous = b[p];
            b[p] = 0;
        }
        s = p + 1;
    }
}

// Greedy word wrap, cutting b in place like SplitUnwrapped. Each pass finds the furthest p that
// fits from s, moves it back to a word boundary and records the line. Only a line feed forces a
// break here. With 9-pixel characters and width 36, "ab cd" stops after "ab c", backs up to the
// space and yields "ab" and "cd".
void SplitWrapped(std::vector<uint16_t>& b, size_t n, int width, CFontZV* font, TStringList* list)
{
    size_t s = 0;
    while (s < n) {
        size_t p = s;
        while (p < n && b[p] == kSpace) ++p;
        // Leading spaces were skipped above without being measured, yet they stay in the line
        // because it still starts at s.
        if (p < n && width > 0) {
            int sum = 0;
            for (;;) {
                if (b[p] == kLineFeed) break;
                sum += font != nullptr ? font->GetShift(b[p]) : 0;
                ++p;
                if (p >= n || sum >= width) break;
            }
            // A sum equal to the width still fits, so p steps back only when the sum goes over.
            if (sum > width) --p;  // the last character did not fit
        }
        // A forced break keeps the text up to it unchanged, including trailing spaces, and may
        // record an empty line.
        if (p < n && b[p] == kLineFeed) {
            list->starts.push_back(s);
            b[p] = 0;
            s = p + 1;
            continue;
        }
        if (p == s) return;  // not even one character fits
        // Stopped inside a word: walk back to the space before it, or to s if the line has none.
        if (p < n && b[p] != kSpace) {
            while (p > s) {
                --p;
                if (b[p] == kSpace) break;
            }
        }
        if (p == s) {
            // One word longer than the width stands alone on its line.
            while (p < n && b[p] != kSpace) ++p;
        } else {
            while (p > s && b[p - 1] == kSpace) --p;
        }
        // Trimming left nothing to show. Dropping one space and retrying moves s forward, so the
        // loop still ends.
        if (p == s) {
            ++s;  // only spaces
            continue;
        }
        list->starts.push_back(s);
        if (p < n) b[p] = 0;
        // Only the one space replaced by the terminator is consumed; further spaces in the run
        // lead the next line.
        s = p + 1;
    }
}

// A negative separation asks for the font's own line height; zero is kept, which stacks all lines
// at the same position.
int Separation(int separation, CFontZV* font)
{
    return separation < 0 ? font->TextHeight(nullptr) : separation;
}

int LineWidth(CFontZV* font, const TStringList& lines, size_t i)
{
    return font->TextWidth(lines.Line(i));
}

// Builds the newer data format's default font: 96 glyphs of the built-in
// page, all advancing 9 pixels, on a texture covering the whole page.
std::unique_ptr<CFontZV> MakeEmbeddedFont(int texture)
{
    auto font = std::make_unique<CFontZV>();
    font->m_name = kDefaultFontFace;
    font->m_hasName = true;
    font->m_size = 11;
    font->m_bold = true;
    font->SetPacked((3u << 24) | (1u << 16) | 32u);
    font->m_last = 127;
    for (int i = 0; i < kDefaultFontGlyphCount; ++i) {
        // Each glyph takes four bytes in the table: x, y, width and height on the page. Codes run
        // consecutively from 32, so the last of the 96 is 127, matching m_last.
        const uint8_t* r = kDefaultFontGlyphs + 4 * i;
        QXGlyph2 g;
        g.code = static_cast<uint16_t>(32 + i);
        g.x = r[0];
        g.y = r[1];
        g.w = r[2];
        g.h = r[3];
        g.shift = kDefaultFontAdvance;
        font->m_glyphs.push_back(g);
    }
    // Taken after the loop, once the glyphs are in place.
    font->m_lineHeight = font->LargestGlyphHeight();
    font->m_localEntry = MakeLocalPageEntry(QXTPageEntry{
        0, 0, kDefaultFontPageWidth, kDefaultFontPageHeight, 0, 0, kDefaultFontPageWidth, kDefaultFontPageHeight,
        kDefaultFontPageWidth, kDefaultFontPageHeight, static_cast<int16_t>(texture)});
    // Borrowed from m_localEntry, so the two must be replaced together.
    font->m_pTPE = font->m_localEntry.get();
    font->m_texWidth = kDefaultFontPageWidth;
    font->m_texHeight = kDefaultFontPageHeight;
    return font;
}

}  // namespace

void MakeDefaultFont()
{
    // Makes repeated calls cheap and keeps the first texture from being replaced while the font
    // still uses it.
    if (g_defaultFont != nullptr) return;
    // Games of the older format draw with the debug font of the ROM disk;
    // without it (no ROM disk set up) they fall back to the newer format's.
    const auto* debugFont = static_cast<const uint8_t*>(RomDisk::Load(kDebugFontFile));
    if (!g_isOrvex && debugFont != nullptr) {
        g_defaultFontTexture =
            GR_Texture_Create(debugFont, static_cast<uint32_t>(RomDisk::Size(kDebugFontFile)), false, false);
        g_defaultFont = std::make_unique<CFontZV>(GeneralFontTable, 32, 136, g_defaultFontTexture);
        return;
    }
    g_defaultFontTexture = GR_Texture_Create_Bytes(kDefaultFontPageWidth, kDefaultFontPageHeight, kDefaultFontPage);
    g_defaultFont = MakeEmbeddedFont(g_defaultFontTexture);
}

CFontZV* GR_Text_DefaultFont()
{
    MakeDefaultFont();
    return g_defaultFont.get();
}

// Looks the font up again on every call, so an id that no longer exists falls back to the default
// font instead of leaving a stale pointer in thefont.
CFontZV* SetFont()
{
    Graphics_Text::thefont =
        Font_Exists(Graphics_Text::fontid) ? Font_Data(Graphics_Text::fontid) : GR_Text_DefaultFont();
    return Graphics_Text::thefont;
}

void GR_Text_Set_Font(int font)
{
    if (Font_Exists(font)) {
        Graphics_Text::fontid = font;
    } else {
        MakeDefaultFont();
        Graphics_Text::fontid = -1;
    }
}

void GR_Text_Set_HAlign(int align)
{
    Graphics_Text::halign = align == 1 || align == 2 ? align : 0;
}

void GR_Text_Set_VAlign(int align)
{
    Graphics_Text::valign = align == 1 || align == 2 ? align : 0;
}

// Fills list with the text's lines as offsets into one shared buffer. Null or empty text gives no
// lines, and clearing first lets a list be reused.
void Split_TextBlock(const char* text, int wrap, TStringList* list)
{
    list->buffer.clear();
    list->starts.clear();
    if (text == nullptr) return;
    list->buffer = Decode(text);
    const size_t n = list->buffer.size();
    // Ends the last line, which has no break character to overwrite. n was taken before this, so
    // the splitters never treat the terminator as text.
    list->buffer.push_back(0);
    if (n < 1) return;
    const int width = wrap < 0 ? kNoWrap : wrap;
    if (width == kNoWrap)
        SplitUnwrapped(list->buffer, n, list);
    else
        SplitWrapped(list->buffer, n, width, Graphics_Text::thefont, list);
}

int GR_Text_Width(const char* text, int, int wrap)
{
    CFontZV* font = SetFont();
    TStringList lines;
    Split_TextBlock(text, wrap, &lines);
    int width = 0;
    for (size_t i = 0; i < lines.Count(); ++i) width = std::max(width, LineWidth(font, lines, i));
    return width;
}

int GR_Text_Height(const char* text, int separation, int wrap)
{
    CFontZV* font = SetFont();
    TStringList lines;
    Split_TextBlock(text, wrap, &lines);
    if (lines.Count() == 0) return 0;
    // In 64 bits: a script may give any separation.
    const int64_t height = int64_t{font->TextHeight(nullptr)} +
                           int64_t{Separation(separation, font)} * static_cast<int64_t>(lines.Count() - 1);
    return static_cast<int>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

namespace {

// Draws the lines downwards from y. Null corners mean the current draw colour and alpha, and the
// alpha argument is then ignored; otherwise the four corner colours and that alpha are used.
void DrawBlock(float x, float y, const char* text, int separation, int wrap, const uint32_t* corners, float alpha)
{
    CFontZV* font = SetFont();
    TStringList lines;
    Split_TextBlock(text, wrap, &lines);
    const int sep = Separation(separation, font);
    // Counts one separation for every line, the last included, unlike GR_Text_Height. Three lines
    // at 15 make 45; middle alignment moves up by the integer half, 22, which keeps the shift in
    // whole pixels.
    const int64_t block = int64_t{sep} * static_cast<int64_t>(lines.Count());
    if (Graphics_Text::valign == 2) y -= static_cast<float>(block);
    if (Graphics_Text::valign == 1) y -= static_cast<float>(block / 2);
    const uint32_t colour = GR_Draw_Get_Color();
    const float drawAlpha = GR_Draw_Get_Alpha();
    for (size_t i = 0; i < lines.Count(); ++i) {
        const uint16_t* line = lines.Line(i);
        // An empty line draws nothing but still advances y below.
        if (line[0] != 0) {
            int dx = 0;
            if (Graphics_Text::halign == 1) dx = -(font->TextWidth(line) / 2);
            if (Graphics_Text::halign == 2) dx = -font->TextWidth(line);
            if (corners == nullptr)
                font->Draw_String(x + static_cast<float>(dx), y, line, colour, drawAlpha);
            else
                font->Draw_String_Color(x + static_cast<float>(dx), y, line, corners[0], corners[1], corners[2],
                                        corners[3], alpha);
        }
        y += static_cast<float>(sep);
    }
}

// Like DrawBlock, but lines advance along a rotated axis, and the centring offsets keep their
// fractions instead of being cut to whole pixels.
void DrawBlockTransformed(float x, float y, const char* text, int separation, int wrap, float xscale, float yscale,
                          float angle, const uint32_t* corners, float alpha)
{
    CFontZV* font = SetFont();
    TStringList lines;
    Split_TextBlock(text, wrap, &lines);
    const float theta = angle * kDegToRad;
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    const float sep = static_cast<float>(Separation(separation, font));
    // Offset from one line to the next, perpendicular to the text direction. At angle 0 it is (0,
    // sep * yscale), straight down; at 90 the text runs up the screen and the lines advance to the
    // right.
    const float stepX = sep * yscale * s;
    const float stepY = sep * yscale * c;
    float px = x;
    float py = y;
    const float count = static_cast<float>(lines.Count());
    if (Graphics_Text::valign == 2) {
        px -= count * stepX;
        py -= count * stepY;
    }
    if (Graphics_Text::valign == 1) {
        px -= count * (0.5f * stepX);
        py -= count * (0.5f * stepY);
    }
    const uint32_t colour = GR_Draw_Get_Color();
    const float drawAlpha = GR_Draw_Get_Alpha();
    for (size_t i = 0; i < lines.Count(); ++i) {
        const uint16_t* line = lines.Line(i);
        if (line[0] != 0) {
            // Shift along the text direction, which is (c, -s) because y grows downwards. It is
            // scaled by xscale to match the drawn width.
            float u = 0.0f;
            if (Graphics_Text::halign == 1) u = static_cast<float>(font->TextWidth(line)) * (-0.5f * xscale);
            if (Graphics_Text::halign == 2) u = -(static_cast<float>(font->TextWidth(line)) * xscale);
            if (corners == nullptr)
                font->Draw_String_Transformed(px + u * c, py - u * s, line, xscale, yscale, angle, colour, drawAlpha);
            else
                font->Draw_String_Transformed_Color(px + u * c, py - u * s, line, xscale, yscale, angle, corners[0],
                                                    corners[1], corners[2], corners[3], alpha);
        }
        px += stepX;
        py += stepY;
    }
}

}  // namespace

void GR_Text_Draw(float x, float y, const char* text, int separation, int wrap)
{
    GraphicsPerf::Push(0xFFFF00, "Text");
    DrawBlock(x, y, text, separation, wrap, nullptr, 1.0f);
    GraphicsPerf::Pop();
}

void GR_Text_Draw_Color(float x, float y, const char* text, int separation, int wrap, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha)
{
    const uint32_t corners[4] = {c1, c2, c3, c4};
    DrawBlock(x, y, text, separation, wrap, corners, alpha);
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int separation, int wrap, float xscale,
                              float yscale, float angle)
{
    GraphicsPerf::Push(0xFFFF00, "Text");
    DrawBlockTransformed(x, y, text, separation, wrap, xscale, yscale, angle, nullptr, 1.0f);
    GraphicsPerf::Pop();
}

void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int separation, int wrap, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float alpha)
{
    const uint32_t corners[4] = {c1, c2, c3, c4};
    DrawBlockTransformed(x, y, text, separation, wrap, xscale, yscale, angle, corners, alpha);
}

// Also resets the shared draw colour and alpha, not only the text settings. thefont is left alone,
// since SetFont sets it anew before each measurement or drawing.
void GR_Text_ResetToDefault()
{
    Graphics_Text::fontid = -1;
    Graphics_Text::halign = 0;
    Graphics_Text::valign = 0;
    Draw_Color = 0xFF000000u;
    Draw_Alpha = 255;
}

void FINALIZE_Graphics_Text()
{
    // The font goes before the texture it draws from. Clearing both globals lets a later
    // MakeDefaultFont build them again.
    g_defaultFont.reset();
    if (g_defaultFontTexture >= 0) GR_Texture_Free(g_defaultFontTexture);
    g_defaultFontTexture = -1;
    // It may point at the default font just destroyed.
    Graphics_Text::thefont = nullptr;
    GR_Text_ResetToDefault();
}
