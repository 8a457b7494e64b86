// The text built-ins: they read their arguments and hand off to the text
// module (text_layout.cpp). The text of a draw_text built-in may be any
// value; it is drawn as its text form.
#include "draw/builtins_text.h"

#include <memory>
#include <string>

#include "code/builtin_accessor.h"
#include "draw/text_layout.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

// Memory from MemoryManager::Alloc has to go back through MemoryManager::Free, so the default
// delete of unique_ptr would not match it. The unique_ptr skips this call when it holds null.
struct BlockFree {
    void operator()(char* block) const { MemoryManager::Free(block); }
};
using Block = std::unique_ptr<char, BlockFree>;

// The text form of argument i in a block of its own (the text module may
// rewrite what it is given, so it always gets a private copy).
Block TextOf(RValue* args, int i)
{
    // Buffer, cursor and capacity all go to STRING_RValue by address, so the conversion can
    // replace the block and its size when the text needs more than the first 1024 bytes.
    int capacity = 1024;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, &args[i]);
    // Ownership is taken only after the conversion, because buffer may by then point to a
    // different block from the one allocated above.
    return Block(buffer);
}

// Copies the string argument for measuring. A null pointer becomes an empty string, since building
// a std::string from null is undefined.
std::string StringOf(RValue* args, int i)
{
    const char* text = QXGetString(args, i);
    return text != nullptr ? text : "";
}

// The cast keeps the bit pattern, so a negative argument such as -1 arrives as 0xFFFFFFFF.
uint32_t Colour(RValue* args, int i)
{
    return static_cast<uint32_t>(QXGetInt32(args, i));
}

}  // namespace

// Shared by the direct entry and F_DrawSetFont, so both routes set the font in the same way.
void QXZVL_draw_set_font(int font)
{
    GR_Text_Set_Font(font);
}

void F_DrawSetFont(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    QXZVL_draw_set_font(QXGetInt32(args, 0));
}

void F_DrawSetHalign(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Text_Set_HAlign(QXGetInt32(args, 0));
}

void F_DrawSetValign(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Text_Set_VAlign(QXGetInt32(args, 0));
}

void F_StringWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The two -1 values fill the places that F_StringWidthExt takes from arguments 1 and 2. The
    // temporary string lives until the end of the full expression, so the c_str pointer stays
    // valid during the measurement.
    Builtin_SetReal(&result, GR_Text_Width(StringOf(args, 0).c_str(), -1, -1));
}

void F_StringHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Text_Height(StringOf(args, 0).c_str(), -1, -1));
}

void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Text_Width(StringOf(args, 0).c_str(), QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Text_Height(StringOf(args, 0).c_str(), QXGetInt32(args, 1), QXGetInt32(args, 2)));
}

void F_DrawText(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The text is argument 2, after the position. The block is freed when the function returns,
    // which is after the draw call has finished with it.
    const Block text = TextOf(args, 2);
    GR_Text_Draw(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), -1, -1);
}

void F_DrawTextExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const Block text = TextOf(args, 2);
    GR_Text_Draw(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), QXGetInt32(args, 3), QXGetInt32(args, 4));
}

void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Without the two layout arguments of the ext form, the three transform values sit at 3 to 5;
    // F_DrawTextExtTransformed finds the same values at 5 to 7.
    const Block text = TextOf(args, 2);
    GR_Text_Draw_Transformed(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), -1, -1, QXGetFloat(args, 3),
                             QXGetFloat(args, 4), QXGetFloat(args, 5));
}

void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const Block text = TextOf(args, 2);
    GR_Text_Draw_Transformed(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), QXGetInt32(args, 3),
                             QXGetInt32(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7));
}

void F_DrawTextColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The four colours are arguments 3 to 6 and the closing float is argument 7. Arguments are
    // read by fixed index and argc is ignored, so the call must supply all eight.
    const Block text = TextOf(args, 2);
    GR_Text_Draw_Color(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), -1, -1, Colour(args, 3), Colour(args, 4),
                       Colour(args, 5), Colour(args, 6), QXGetFloat(args, 7));
}

void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const Block text = TextOf(args, 2);
    GR_Text_Draw_Transformed_Color(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), -1, -1, QXGetFloat(args, 3),
                                   QXGetFloat(args, 4), QXGetFloat(args, 5), Colour(args, 6), Colour(args, 7),
                                   Colour(args, 8), Colour(args, 9), QXGetFloat(args, 10));
}

void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The layout values at 3 and 4 push the colours to 5 to 8 and the last float to 9.
    const Block text = TextOf(args, 2);
    GR_Text_Draw_Color(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), QXGetInt32(args, 3), QXGetInt32(args, 4),
                       Colour(args, 5), Colour(args, 6), Colour(args, 7), Colour(args, 8), QXGetFloat(args, 9));
}

void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The longest form: position, text, two layout integers, three transform floats, four colours
    // and a final float. Its highest index is 12, which matches the 13 arguments listed in the
    // header.
    const Block text = TextOf(args, 2);
    GR_Text_Draw_Transformed_Color(QXGetFloat(args, 0), QXGetFloat(args, 1), text.get(), QXGetInt32(args, 3),
                                   QXGetInt32(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7),
                                   Colour(args, 8), Colour(args, 9), Colour(args, 10), Colour(args, 11),
                                   QXGetFloat(args, 12));
}
