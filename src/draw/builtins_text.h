#pragma once
// The text built-ins of the graphics area (draw_set_font ...
// draw_text_ext_transformed_colour), registered by InitGraphicFunctions in
// their fixed places.
class CInstance;
struct RValue;

#define TEXT_BUILTIN(body) void body(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
TEXT_BUILTIN(F_DrawSetFont);                  // draw_set_font, 1
TEXT_BUILTIN(F_DrawSetHalign);                // draw_set_halign, 1
TEXT_BUILTIN(F_DrawSetValign);                // draw_set_valign, 1
TEXT_BUILTIN(F_StringWidth);                  // string_width, 1
TEXT_BUILTIN(F_StringHeight);                 // string_height, 1
TEXT_BUILTIN(F_StringWidthExt);               // string_width_ext, 3
TEXT_BUILTIN(F_StringHeightExt);              // string_height_ext, 3
TEXT_BUILTIN(F_DrawText);                     // draw_text, 3
TEXT_BUILTIN(F_DrawTextExt);                  // draw_text_ext, 5
TEXT_BUILTIN(F_DrawTextTransformed);          // draw_text_transformed, 6
TEXT_BUILTIN(F_DrawTextExtTransformed);       // draw_text_ext_transformed, 8
TEXT_BUILTIN(F_DrawTextColour);               // draw_text_colour/color, 8
TEXT_BUILTIN(F_DrawTextTransformedColour);    // draw_text_transformed_colour/color, 11
TEXT_BUILTIN(F_DrawTextExtColour);            // draw_text_ext_colour/color, 10
TEXT_BUILTIN(F_DrawTextExtTransformedColour); // draw_text_ext_transformed_colour/color, 13
#undef TEXT_BUILTIN

// Direct entry point of draw_set_font: the font by index.
void QXZVL_draw_set_font(int font);
