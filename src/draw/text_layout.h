#pragma once
// Text blocks: the text state (current font, alignments), splitting a UTF-8
// text into lines at line breaks and, with a wrap width, at spaces,
// measuring blocks, and drawing them plain, scaled and rotated, or with
// corner colours, aligned about a point. One line is drawn by the font
// (CFontZV::Draw_String...).
//
// Separation is the distance between line tops in pixels (negative: the
// font's line height); a negative wrap width means no wrapping.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class CFontZV;

namespace Graphics_Text {
extern int fontid;   // -1: the built-in default font
extern int halign;   // 0 left, 1 centre, 2 right
extern int valign;   // 0 top, 1 middle, 2 bottom
extern CFontZV* thefont;
}  // namespace Graphics_Text

// The lines of a text: one buffer of 16-bit characters, each line a
// zero-terminated run inside it.
struct TStringList {
    std::vector<uint16_t> buffer;
    std::vector<size_t> starts;  // where each line starts in the buffer

    size_t Count() const { return starts.size(); }
    const uint16_t* Line(size_t i) const { return buffer.data() + starts[i]; }
};

// The font of every text operation: the current font when it exists, else
// the default font (made on first need).
CFontZV* SetFont();
void MakeDefaultFont();
// The default font (made when missing).
CFontZV* GR_Text_DefaultFont();

void GR_Text_Set_Font(int font);
void GR_Text_Set_HAlign(int align);
void GR_Text_Set_VAlign(int align);

// Splits text (UTF-8; '#' becomes a line break in games of the older data
// format) into lines with Graphics_Text::thefont measuring the wrap.
void Split_TextBlock(const char* text, int wrap, TStringList* list);

int GR_Text_Width(const char* text, int separation, int wrap);
int GR_Text_Height(const char* text, int separation, int wrap);
void GR_Text_Draw(float x, float y, const char* text, int separation, int wrap);
void GR_Text_Draw_Transformed(float x, float y, const char* text, int separation, int wrap, float xscale,
                              float yscale, float angle);
void GR_Text_Draw_Color(float x, float y, const char* text, int separation, int wrap, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int separation, int wrap, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float alpha);
// Default font, alignments 0, draw colour black and opaque.
void GR_Text_ResetToDefault();
void FINALIZE_Graphics_Text();
