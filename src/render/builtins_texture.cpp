#include "render/builtins_texture.h"

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "image/png_read.h"
#include "render/gpu_texture.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

// The texture-page entry a texture value names, or null for a texture id
// (or anything that names no entry).
const QXTPageEntry* EntryOf(int value)
{
    const auto handle = static_cast<uint32_t>(value);
    if (value == -1 || handle < kPageEntryHandleBase) return nullptr;
    return GR_PageEntry_Get(static_cast<int>(handle - kPageEntryHandleBase));
}

float Ratio(int part, int whole)
{
    return whole != 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

}  // namespace

void Builtin_SetTexture(RValue& result, const TextureHandle& handle)
{
    Builtin_SetReal(&result, -1.0);
    if (handle.kind == TextureHandle::Kind::None || handle.index < 0) return;
    result.v64 = handle.kind == TextureHandle::Kind::PageEntry
                     ? static_cast<int64_t>(kPageEntryHandleBase) + handle.index
                     : static_cast<int64_t>(handle.index);
    result.kind = VALUE_PTR;
}

void F_TextureExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, GR_Texture_Exists(QXGetPtrOrInt(args, 0)));
}

void F_TextureSetInterpolation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Texture_Interpolation(QXGetBool(args, 0));
}

void F_TextureSetInterpolationExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Texture_Interpolation_Ext(QXGetInt32(args, 0), QXGetBool(args, 1));
}

void F_TextureSetBlending(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Texture_Blending(QXGetBool(args, 0));
}

void F_TextureSetRepeat(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Texture_Repeat(QXGetBool(args, 0));
}

void F_TextureSetRepeatExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_D3D_Set_Texture_Repeat_Ext(QXGetInt32(args, 0), QXGetBool(args, 1));
}

void F_TextureGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Texture_Get_Width(QXGetPtrOrInt(args, 0)));
}

void F_TextureGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, GR_Texture_Get_Height(QXGetPtrOrInt(args, 0)));
}

void F_TexturePreload(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Texture_Preload(QXGetPtrOrInt(args, 0));
}

void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Texture_Set_Priority(QXGetPtrOrInt(args, 0), QXGetInt32(args, 1));
}

void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int n = QXGetInt32(args, 0);
    if (n <= 0 || (n & (n - 1)) != 0) {
        Error_Show_Action("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)",
                          true);
        return;
    }
    g_TextureScale = n;
}

void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FREE_RValue(&result);
    const QXTPageEntry* e = EntryOf(QXGetPtrOrInt(args, 0));
    const Texture* t = e != nullptr ? GR_Texture_Get(e->texture) : nullptr;
    if (e == nullptr || t == nullptr || t->m_width <= 0 || t->m_height <= 0) {
        CreateArray(&result, 8, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0);
        return;
    }
    CreateArray(&result, 8, double(Ratio(e->x, t->m_width)), double(Ratio(e->y, t->m_height)),
                double(Ratio(e->x + e->cropWidth, t->m_width)), double(Ratio(e->y + e->cropHeight, t->m_height)),
                double(e->xOffset), double(e->yOffset), double(Ratio(e->cropWidth, e->fullWidth)),
                double(Ratio(e->cropHeight, e->fullHeight)));
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_CornerIdsEnabled = QXGetBool(args, 0);
}
