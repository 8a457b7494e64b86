// Renders the runner's built-in default font from a TrueType file and
// writes it as C++ data:
//
//   make_default_font FONT.ttf OUT.cpp
//
// The page is 256 x 128 pixels of 8-bit coverage. Character 32 + i sits in
// cell i of a grid of 10 x 22 pixel cells, 25 to a row, its image the 9 x 21
// pixels from the cell's corner (1, 1). Characters 32 to 126 are rendered;
// the cell of 127 stays empty.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr int kCellW = 10;
constexpr int kCellH = 22;
constexpr int kColumns = 25;
constexpr int kGlyphW = 9;
constexpr int kGlyphH = 21;
constexpr int kFirst = 32;
constexpr int kEmbeddedLast = 127;
constexpr int kPointSize = 11;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_default_font FONT.ttf OUT.cpp\n");
        return 1;
    }
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[1], 0, &face) != 0 ||
        FT_Set_Char_Size(face, 0, kPointSize * 64, 96, 96) != 0) {
        std::fprintf(stderr, "make_default_font: cannot open %s\n", argv[1]);
        return 1;
    }
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    std::vector<unsigned char> page(kWidth * kHeight, 0);
    std::vector<int> rects;
    for (int c = kFirst; c <= kEmbeddedLast; ++c) {
        const int cell = c - kFirst;
        const int cx = (cell % kColumns) * kCellW + 1;
        const int cy = (cell / kColumns) * kCellH + 1;
        rects.insert(rects.end(), {cx, cy, kGlyphW, kGlyphH});
        if (c >= kEmbeddedLast) continue;
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            const int y = ascender - g->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= kGlyphH) continue;
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = g->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= kGlyphW) continue;
                page[(cy + y) * kWidth + cx + x] = g->bitmap.buffer[row * g->bitmap.pitch + col];
            }
        }
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "make_default_font: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Written by tools/gamepack/default_font/make_default_font from %s %s, %d pt at 96 dpi.\n",
                 face->family_name, face->style_name, kPointSize);
    std::fprintf(out, "// Do not edit; run the tool again instead.\n#include \"draw/default_font_data.h\"\n\n");
    std::fprintf(out, "const char kDefaultFontFace[] = \"%s\";\n\n", face->family_name);
    std::fprintf(out, "const uint8_t kDefaultFontGlyphs[%d] = {\n", static_cast<int>(rects.size()));
    for (size_t i = 0; i < rects.size(); i += 4)
        std::fprintf(out, "    %d, %d, %d, %d,\n", rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
    std::fprintf(out, "};\n\n");
    std::fprintf(out, "const uint8_t kDefaultFontPage[%d] = {\n", kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; i += 16) {
        std::fprintf(out, "   ");
        for (int k = 0; k < 16; ++k) std::fprintf(out, " %d,", page[i + k]);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");
    std::fclose(out);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
