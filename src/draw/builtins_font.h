#pragma once
// The font built-ins (font_name ... font_get_dynamic_texture_size, and
// font_set_cache_size), registered by the resource area in its fixed order.
class CInstance;
struct RValue;

#define FONT_BUILTIN(body) void body(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
FONT_BUILTIN(F_FontSetCacheSize);           // font_set_cache_size, 2
FONT_BUILTIN(F_FontName);                   // font_name and font_get_name, 1
FONT_BUILTIN(F_FontExists);                 // font_exists, 1
FONT_BUILTIN(F_FontGetFontname);            // font_get_fontname, 1
FONT_BUILTIN(F_FontGetSize);                // font_get_size, 1
FONT_BUILTIN(F_FontGetBold);                // font_get_bold, 1
FONT_BUILTIN(F_FontGetItalic);              // font_get_italic, 1
FONT_BUILTIN(F_FontGetFirst);               // font_get_first, 1
FONT_BUILTIN(F_FontGetLast);                // font_get_last, 1
FONT_BUILTIN(F_FontAddEnableAa);            // font_add_enable_aa, 1
FONT_BUILTIN(F_FontAddGetEnableAa);         // font_add_get_enable_aa, 0
FONT_BUILTIN(F_FontAdd);                    // font_add, 6
FONT_BUILTIN(F_FontAddSprite);              // font_add_sprite, 4
FONT_BUILTIN(F_FontAddSpriteExt);           // font_add_sprite_ext, 4
FONT_BUILTIN(F_FontReplaceSprite);          // font_replace_sprite, 5
FONT_BUILTIN(F_FontReplaceSpriteExt);       // font_replace_sprite_ext, 5
FONT_BUILTIN(F_FontDelete);                 // font_delete, 1
FONT_BUILTIN(F_FontSetDynamicTextureSize);  // font_set_dynamic_texture_size, 1
FONT_BUILTIN(F_FontGetDynamicTextureSize);  // font_get_dynamic_texture_size, 0
FONT_BUILTIN(F_FontGetTexture);             // font_get_texture, 1 (graphics area)
FONT_BUILTIN(F_FontGetUvs);                 // font_get_uvs, 2 (graphics area)
#undef FONT_BUILTIN
