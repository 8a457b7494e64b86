#pragma once
// The vector shape built-ins (collision_shape, draw_shape, draw_shape_string)
// and the vector-sprite anti-aliasing built-ins (draw_enable_swf_aa,
// draw_set_swf_aa_level, draw_get_swf_aa_level). Their names are registered
// in their places by InitGraphicFunctions.
class CInstance;
struct RValue;

#define SHAPE_BUILTIN(body) void body(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

SHAPE_BUILTIN(F_CollisionShape);     // collision_shape, 9
SHAPE_BUILTIN(F_DrawShape);          // draw_shape, 12
SHAPE_BUILTIN(F_DrawShapeString);    // draw_shape_string, 11
SHAPE_BUILTIN(F_DrawEnableSwfAa);    // draw_enable_swf_aa, 1
SHAPE_BUILTIN(F_DrawSetSwfAaLevel);  // draw_set_swf_aa_level, 1
SHAPE_BUILTIN(F_DrawGetSwfAaLevel);  // draw_get_swf_aa_level, 0

#undef SHAPE_BUILTIN
