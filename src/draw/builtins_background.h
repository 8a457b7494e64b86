/*
 * Declares the functions through which scripts draw backgrounds and through which they query,
 * create, change, save, delete and prefetch them. They share one signature, so one table can hold
 * them: the script's values arrive in args, argc is their number, and an answer goes back through
 * result rather than as a C++ return value. InitGraphicFunctions in draw/builtins_graphics.cpp
 * includes this header and ties the nine drawing functions to their script names. The argument
 * count of a name is given there and cannot be read from these declarations.
 */
#pragma once
// The background built-ins: the drawing ones (registered by the graphics
// area) and the resource ones (registered by the resource area).
struct RValue;
// A forward declaration is enough here, because the prototypes use these types only through
// pointers and references. A source file that looks inside an RValue or a CInstance must include
// the full definition itself.
class CInstance;

// Registered as draw_background with 3 arguments; the _ext form below takes 8.
void F_DrawBackground(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registered with 5 arguments, and with 7 in the _ext form.
void F_DrawBackgroundStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registered with 7 arguments, and with 11 in the _ext form.
void F_DrawBackgroundPart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundPartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registered with 15 arguments, the highest count among the nine drawing functions.
void F_DrawBackgroundGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registered with 3 arguments, like draw_background, and with 7 in the _ext form.
void F_DrawBackgroundTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawBackgroundTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_BackgroundName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetTransparent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetSmooth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetPreload(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundSetAlphaFromBackground(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateColor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundReplace(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateFromScreen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateFromSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundCreateGradient(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundAddBackground(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundReplaceBackground(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundDuplicate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundAssign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundAddAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundReplaceAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetUvs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundPrefetch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundPrefetchMulti(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundFlush(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundFlushMulti(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
