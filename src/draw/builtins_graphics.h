#pragma once
// Drawing's part of the graphics area of the built-in table, which
// InitGraphicFunctions (runtime/graphics_registration.h) registers in its
// fixed order.
//
// The bodies declared here are the draw state and colour built-ins
// (builtins_draw_color.cpp) and the primitive built-ins (builtins_primitives.cpp);
// each of those files registers its own names through the Init...Functions
// below, which InitGraphicFunctions calls in their places so the ids never
// move. The sprite drawing names register the same way (builtins_sprite_draw.h).
class CInstance;
struct RValue;

// The owners' runs of the graphics area, called only by InitGraphicFunctions.
void InitDrawColourFunctions();       // screen_save ... draw_clear_alpha
void InitPrimitiveFunctions();        // draw_point ... draw_healthbar
void InitPrimitiveColourFunctions();  // draw_point_color ... draw_vertex_texture_colour

// Declares a body with the built-in signature (result, self, other,
// argument count, arguments).
#define GRAPHICS_BUILTIN(body) void body(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// --- Screen saving, pixels, draw state and colours ----------------------------
GRAPHICS_BUILTIN(F_ScreenSave);                 // screen_save, 1
GRAPHICS_BUILTIN(F_ScreenSavePart);             // screen_save_part, 5
GRAPHICS_BUILTIN(F_DrawGetPixel);               // draw_getpixel, 2
GRAPHICS_BUILTIN(F_DrawGetPixelExt);            // draw_getpixel_ext, 2
GRAPHICS_BUILTIN(F_DrawSetColour);              // draw_set_colour/color, 1
GRAPHICS_BUILTIN(F_DrawSetAlpha);               // draw_set_alpha, 1
GRAPHICS_BUILTIN(F_DrawGetColour);              // draw_get_colour/color, 0
GRAPHICS_BUILTIN(F_DrawGetAlpha);               // draw_get_alpha, 0
GRAPHICS_BUILTIN(F_MakeColourRGB);              // make_colour_rgb/make_colour/..., 3
GRAPHICS_BUILTIN(F_MakeColourHSV);              // make_colour_hsv/color, 3
GRAPHICS_BUILTIN(F_ColourGetRed);               // colour_get_red/color, 1
GRAPHICS_BUILTIN(F_ColourGetGreen);             // colour_get_green/color, 1
GRAPHICS_BUILTIN(F_ColourGetBlue);              // colour_get_blue/color, 1
GRAPHICS_BUILTIN(F_ColourGetHue);               // colour_get_hue/color, 1
GRAPHICS_BUILTIN(F_ColourGetSaturation);        // colour_get_saturation/color, 1
GRAPHICS_BUILTIN(F_ColourGetValue);             // colour_get_value/color, 1
GRAPHICS_BUILTIN(F_MergeColour);                // merge_colour/color, 3
GRAPHICS_BUILTIN(F_DrawSetBlendMode);           // draw_set_blend_mode, 1
GRAPHICS_BUILTIN(F_DrawSetBlendModeExt);        // draw_set_blend_mode_ext, 2
GRAPHICS_BUILTIN(F_DrawSetColourWriteEnable);   // draw_set_colour/color_write_enable, 4
GRAPHICS_BUILTIN(F_DrawSetAlphaTest);           // draw_set_alpha_test, 1
GRAPHICS_BUILTIN(F_DrawSetAlphaTestRefValue);   // draw_set_alpha_test_ref_value, 1
GRAPHICS_BUILTIN(F_DrawGetAlphaTest);           // draw_get_alpha_test, 0
GRAPHICS_BUILTIN(F_DrawGetAlphaTestRefValue);   // draw_get_alpha_test_ref_value, 0
GRAPHICS_BUILTIN(F_DrawClear);                  // draw_clear, 1
GRAPHICS_BUILTIN(F_DrawClearAlpha);             // draw_clear_alpha, 2

// --- Primitives ---------------------------------------------------------------
GRAPHICS_BUILTIN(F_DrawPoint);                  // draw_point, 2
GRAPHICS_BUILTIN(F_DrawPointColour);            // draw_point_colour/color, 3
GRAPHICS_BUILTIN(F_DrawLine);                   // draw_line, 4
GRAPHICS_BUILTIN(F_DrawLineColour);             // draw_line_colour/color, 6
GRAPHICS_BUILTIN(F_DrawLineWidth);              // draw_line_width, 5
GRAPHICS_BUILTIN(F_DrawLineWidthColour);        // draw_line_width_colour/color, 7
GRAPHICS_BUILTIN(F_DrawTriangle);               // draw_triangle, 7
GRAPHICS_BUILTIN(F_DrawTriangleColour);         // draw_triangle_colour/color, 10
GRAPHICS_BUILTIN(F_DrawRectangle);              // draw_rectangle, 5
GRAPHICS_BUILTIN(F_DrawRectangleColour);        // draw_rectangle_colour/color, 9
GRAPHICS_BUILTIN(F_DrawRoundrect);              // draw_roundrect, 5
GRAPHICS_BUILTIN(F_DrawRoundrectExt);           // draw_roundrect_ext, 7
GRAPHICS_BUILTIN(F_DrawRoundrectColour);        // draw_roundrect_colour/color, 7
GRAPHICS_BUILTIN(F_DrawRoundrectColourExt);     // draw_roundrect_colour/color_ext, 9
GRAPHICS_BUILTIN(F_DrawCircle);                 // draw_circle, 4
GRAPHICS_BUILTIN(F_DrawCircleColour);           // draw_circle_colour/color, 6
GRAPHICS_BUILTIN(F_DrawEllipse);                // draw_ellipse, 5
GRAPHICS_BUILTIN(F_DrawEllipseColour);          // draw_ellipse_colour/color, 7
GRAPHICS_BUILTIN(F_DrawSetCirclePrecision);     // draw_set_circle_precision, 1
GRAPHICS_BUILTIN(F_DrawArrow);                  // draw_arrow, 5
GRAPHICS_BUILTIN(F_DrawButton);                 // draw_button, 5
GRAPHICS_BUILTIN(F_DrawHealthbar);              // draw_healthbar, 11
GRAPHICS_BUILTIN(F_DrawPrimitiveBegin);         // draw_primitive_begin, 1
GRAPHICS_BUILTIN(F_DrawPrimitiveBeginTexture);  // draw_primitive_begin_texture, 2
GRAPHICS_BUILTIN(F_DrawVertex);                 // draw_vertex, 2
GRAPHICS_BUILTIN(F_DrawVertexColour);           // draw_vertex_colour/color, 4
GRAPHICS_BUILTIN(F_DrawVertexTexture);          // draw_vertex_texture, 4
GRAPHICS_BUILTIN(F_DrawVertexTextureColour);    // draw_vertex_texture_colour/color, 6
GRAPHICS_BUILTIN(F_DrawPrimitiveEnd);           // draw_primitive_end, 0

#undef GRAPHICS_BUILTIN
