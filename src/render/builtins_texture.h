#pragma once
// The texture built-ins of the graphics area (texture_*, and the corner-id
// switch of texture drawing). A texture value is a texture id or a
// texture-page entry handle (kPageEntryHandleBase + the entry's index);
// nothing a script passes is ever taken as an address.
class CInstance;
struct RValue;
struct TextureHandle;

// A texture as scripts hold it: a pointer-kind value carrying the texture
// id, or kPageEntryHandleBase + the page entry's index; the number -1 when
// there is no texture.
void Builtin_SetTexture(RValue& result, const TextureHandle& handle);
// The texture coordinates of a texture as a new array: for a page entry the
// left, top, right and bottom of its rectangle over its texture's size, the
// trimmed image's x and y offset in the full frame, and the share of the
// frame's width and height it covers; for anything else (0, 0, 1, 1, 0, 0,
// 1, 1). With cornersOnly, only the first four.
void Builtin_SetTextureUvs(RValue& result, const TextureHandle& handle, bool cornersOnly);

// The array forms of the prefetch and flush built-ins: calls each(name, id)
// for every number of the one-dimensional array value `arg`, in order, until
// it answers false. An element that is not a number is skipped after the
// "<name>: array entry <i> has wrong type" console line. False when `arg`
// is not such an array (after the "<name>: parameter should be array of
// sprite indices" or "<name>: array parameter invalid" line) or when each
// stopped the walk.
bool Builtin_ForEachId(const char* name, const RValue* arg, bool (*each)(const char* name, int id));

#define TEXTURE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

TEXTURE_BUILTIN(F_TextureExists)
TEXTURE_BUILTIN(F_TextureSetInterpolation)
TEXTURE_BUILTIN(F_TextureSetInterpolationExt)
TEXTURE_BUILTIN(F_TextureSetBlending)
TEXTURE_BUILTIN(F_TextureSetRepeat)
TEXTURE_BUILTIN(F_TextureSetRepeatExt)
TEXTURE_BUILTIN(F_TextureGetWidth)
TEXTURE_BUILTIN(F_TextureGetHeight)
TEXTURE_BUILTIN(F_TexturePreload)
TEXTURE_BUILTIN(F_TextureSetPriority)
TEXTURE_BUILTIN(F_TextureGlobalScale)
TEXTURE_BUILTIN(F_TextureGetUvs)
TEXTURE_BUILTIN(F_ShaderEnableCornerId)

#undef TEXTURE_BUILTIN
