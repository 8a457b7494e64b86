// The font built-ins: they read their arguments, check the font or sprite
// and hand off to the font table.
#include "draw/builtins_font.h"

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "render/builtins_texture.h"
#include "render/texture.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// Looks up the font whose index is in args[0]. The result can be null, and each caller tests it
// before use.
CFontZV* FontOf(RValue* args)
{
    return Font_Data(QXGetInt32(args, 0));
}

}  // namespace

// Reads none of its arguments and answers 0 whatever the script passes.
void F_FontSetCacheSize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, 0);
}

void F_FontName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Passes the index straight to the font table, without the null test that the FontOf callers
    // make.
    Builtin_SetString(&result, Font_Name(QXGetInt32(args, 0)));
}

void F_FontExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Font_Exists(QXGetInt32(args, 0)));
}

void F_FontGetFontname(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CFontZV* font = FontOf(args);
    // A missing font and a font without a name both give an empty string, so a null pointer never
    // reaches Builtin_SetString.
    Builtin_SetString(&result, font != nullptr && font->GetName() != nullptr ? font->GetName() : "");
}

void F_FontGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CFontZV* font = FontOf(args);
    // A missing font reports size 0 and raises no error.
    Builtin_SetReal(&result, font != nullptr ? font->GetSize() : 0);
}

void F_FontGetBold(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CFontZV* font = FontOf(args);
    // The null test comes first, so a missing font reads as false without being dereferenced.
    Builtin_SetBool(&result, font != nullptr && font->GetBold());
}

void F_FontGetItalic(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CFontZV* font = FontOf(args);
    Builtin_SetBool(&result, font != nullptr && font->GetItalic());
}

void F_FontGetFirst(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CFontZV* font = FontOf(args);
    // A missing font gives -1 here and in F_FontGetLast, unlike the 0 of F_FontGetSize.
    Builtin_SetReal(&result, font != nullptr ? font->GetFirst() : -1);
}

void F_FontGetLast(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CFontZV* font = FontOf(args);
    Builtin_SetReal(&result, font != nullptr ? font->GetLast() : -1);
}

void F_FontAddEnableAa(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Changes one global flag, not a single font. F_FontAddGetEnableAa reads the same flag back.
    g_FontAntialias = QXGetBool(args, 0);
}

void F_FontAddGetEnableAa(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, g_FontAntialias);
}

void F_FontAdd(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A null file name is replaced by an empty string before Font_Add sees it. The index Font_Add
    // returns goes to the script unchanged.
    const char* file = QXGetString(args, 0);
    const int id = Font_Add(file != nullptr ? file : "", QXGetInt32(args, 1), QXGetBool(args, 2),
                            QXGetBool(args, 3), QXGetInt32(args, 4), QXGetInt32(args, 5));
    Builtin_SetReal(&result, id);
}

void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int sprite = QXGetInt32(args, 0);
    // The sprite is checked before the font table is touched. A missing one shows the error and
    // gives the script -1 instead of a font index.
    if (!Sprite_Exists(sprite)) {
        Error_Show_Action("Trying to create font from non-existing sprite.", false);
        Builtin_SetReal(&result, -1);
        return;
    }
    Builtin_SetReal(&result,
                    Font_AddSprite(sprite, QXGetInt32(args, 1), QXGetBool(args, 2), QXGetInt32(args, 3)));
}

void F_FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int sprite = QXGetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        Error_Show_Action("Trying to create font from non-existing sprite.", false);
        Builtin_SetReal(&result, -1);
        return;
    }
    // The map string takes the place that an integer has in F_FontAddSprite; the other three
    // arguments are read in the same way. Null becomes an empty string.
    const char* map = QXGetString(args, 1);
    Builtin_SetReal(&result, Font_AddSpriteExt(sprite, map != nullptr ? map : "", QXGetBool(args, 2),
                                               QXGetInt32(args, 3)));
}

namespace {

// The checks of both replace built-ins; true when the replacement may go on.
bool ReplaceChecks(RValue& result, RValue* args)
{
    if (!Font_Exists(QXGetInt32(args, 0))) Error_Show_Action("Trying to replace non-existing font.", false);
    // A missing sprite is what ends the call: result is set to 0 here, before false is returned,
    // so the callers can simply return.
    if (!Sprite_Exists(QXGetInt32(args, 1))) {
        Error_Show_Action("Trying to replace font from non-existing sprite.", false);
        Builtin_SetReal(&result, 0);
        return false;
    }
    return true;
}

}  // namespace

void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // On false the answer is already stored in result, so nothing more is written.
    if (!ReplaceChecks(result, args)) return;
    Builtin_SetBool(&result, Font_ReplaceSprite(QXGetInt32(args, 0), QXGetInt32(args, 1), QXGetInt32(args, 2),
                                                QXGetBool(args, 3), QXGetInt32(args, 4)));
}

void F_FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!ReplaceChecks(result, args)) return;
    // Argument 2 is the map string here and an integer in F_FontReplaceSprite; arguments 0, 1, 3
    // and 4 are read alike in both.
    const char* map = QXGetString(args, 2);
    Builtin_SetBool(&result, Font_ReplaceSpriteExt(QXGetInt32(args, 0), QXGetInt32(args, 1), map != nullptr ? map : "",
                                                   QXGetBool(args, 3), QXGetInt32(args, 4)));
}

void F_FontDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int id = QXGetInt32(args, 0);
    // Deleting an unknown index shows an error and answers 0; otherwise the script gets what
    // Font_Delete reports.
    if (!Font_Exists(id)) {
        Error_Show_Action("Trying to delete non-existing font.", false);
        Builtin_SetReal(&result, 0);
        return;
    }
    Builtin_SetBool(&result, Font_Delete(id));
}

void F_FontSetDynamicTextureSize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Stores the number as given, in the global that F_FontGetDynamicTextureSize returns.
    g_nFontTextureSize = QXGetInt32(args, 0);
}

void F_FontGetDynamicTextureSize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetReal(&result, g_nFontTextureSize);
}

void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CFontZV* font = FontOf(args);
    // With no font there is no texture to describe, so the error is shown and result is left as it
    // came in.
    if (font == nullptr) {
        Error_Show_Action("trying to get texture from non-existing font", false);
        return;
    }
    Builtin_SetTexture(result, font->GetTexture());
}

void F_FontGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Reads only args[0]. The missing font case shows the same message as F_FontGetTexture and
    // also leaves result alone.
    const CFontZV* font = FontOf(args);
    if (font == nullptr) {
        Error_Show_Action("trying to get texture from non-existing font", false);
        return;
    }
    Builtin_SetTextureUvs(result, font->GetTexture(), true);
}
