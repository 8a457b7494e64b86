#pragma once
// The sprite drawing built-ins (draw_self, draw_sprite and its variants) and
// the direct entry points that compiled game logic calls with typed
// arguments. The bodies read their arguments, find the sprite and hand the
// drawing to CSprite. Their two runs of names are registered by the
// functions below, which InitGraphicFunctions calls in their places.
class CInstance;
struct RValue;

void InitSpriteDrawFunctions();     // draw_self, draw_sprite
void InitSpriteDrawExtFunctions();  // draw_sprite_ext ... draw_sprite_tiled_ext

// Built-in bodies: (result, self, other, argument count, arguments).
// draw_self, 0 arguments
void F_DrawSelf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite, 4 arguments
void F_DrawSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_ext, 9 arguments
void F_DrawSpriteExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_pos, 11 arguments
void F_DrawSpritePos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_stretched, 6 arguments
void F_DrawSpriteStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_stretched_ext, 8 arguments
void F_DrawSpriteStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_part, 8 arguments
void F_DrawSpritePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_part_ext, 12 arguments
void F_DrawSpritePartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_general, 16 arguments
void F_DrawSpriteGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_tiled, 4 arguments
void F_DrawSpriteTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// draw_sprite_tiled_ext, 8 arguments
void F_DrawSpriteTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Reads the sprite id and subimage of a drawing built-in (its first two
// arguments): a subimage below 0 means the calling instance's image_index
// rounded down. False, after reporting "Trying to draw non-existing
// sprite.", when the sprite does not exist.
bool GetSpriteIndices(CInstance* self, RValue* args, int* sprite, int* subimage);

// Direct entry points. A negative subimage becomes the instance's
// image_index truncated toward zero; nothing is reported: a missing sprite
// (or a vector or skeleton sprite for the part form) draws nothing.
void QXZVL_draw_self(CInstance* self);
void QXZVL_draw_sprite(CInstance* self, int sprite, int subimage, float x, float y);
void QXZVL_draw_sprite_ext(CInstance* self, int sprite, int subimage, float x, float y, float xscale,
                           float yscale, float angle, int colour, float alpha);
void QXZVL_draw_sprite_part(CInstance* self, int sprite, int subimage, float left, float top, float width,
                            float height, float x, float y);
