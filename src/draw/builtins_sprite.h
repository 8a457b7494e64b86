/*
 * Declares the functions through which script code queries and changes sprite resources. All the
 * F_ functions share one shape: script arguments arrive as an array of RValue with a count, the
 * calling instance and the other instance come as pointers, and the function itself returns void,
 * so a value for the script can only travel back through the result reference. That common shape
 * lets a registration table hold them all as one function pointer type. QXZVL_sprite_delete stands
 * apart: it takes a plain int and returns a bool, so typed code can call it without building an
 * RValue.
 */
#pragma once
// The sprite resource built-ins (registered by the resource area): queries,
// setters, and sprites made and changed at run time.
struct RValue;
// Both types are used here only by reference and pointer, so forward declarations are enough and
// including this header does not pull in the full definitions of values and instances.
class CInstance;

// The parameter list must stay the same, in the same order, across all the F_ declarations. A body
// whose list differs no longer converts to the shared function pointer type and would fail to
// compile where it is registered.
void F_SpriteName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetNumber(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetTransparent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetSmooth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetPreload(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetXoffset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetYoffset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxLeft(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxTop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetBboxBottom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetPrecise(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteCollisionMask(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetOffset(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetBboxMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetBbox(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetPrecise(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetAlphaFromSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteCreateFromScreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAddFromScreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteCreateFromSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAddFromSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAddSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// F_SpriteReplace, F_SpriteReplaceSprite and F_SpriteReplaceAlpha have identical C++ types, so the
// compiler cannot notice if two of them are swapped at registration. The script name and the body
// must be matched by eye.
void F_SpriteReplaceSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSaveStrip(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAddAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteReplaceAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The scripted form of deletion receives its id inside args, whereas QXZVL_sprite_delete below
// receives it as an int and reports success through its return value.
void F_SpriteDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteDuplicate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteAssign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteMerge(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetSpeedType(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Direct entry point of sprite_delete: frees a live sprite; false when the
// id names none.
bool QXZVL_sprite_delete(int sprite);
void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetUvs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetCacheSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteSetCacheSizeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetTpe(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpritePrefetch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The Multi forms here and below have the same signature as their single counterparts, so whatever
// they work on must also arrive through args and argc.
void F_SpritePrefetchMulti(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteFlush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteFlushMulti(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
