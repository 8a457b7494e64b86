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
