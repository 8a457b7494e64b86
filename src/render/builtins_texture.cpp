#include "render/builtins_texture.h"

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "image/png_read.h"
#include "render/gpu_texture.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "value/array.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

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

bool Builtin_ForEachId(const char* name, const RValue* arg, bool (*each)(const char* name, int id))
{
    if (KIND_RValue(arg) != VALUE_ARRAY) {
        dbg_csol->Output("%s: parameter should be array of sprite indices\n", name);
        return false;
    }
    const RefDynamicArrayOfRValue* array = arg->pRefArray;
    if (array == nullptr || array->rowCount > 1 || (array->rowCount == 1 && array->rows == nullptr)) {
        dbg_csol->Output("%s: array parameter invalid\n", name);
        return false;
    }
    if (array->rowCount == 0) return true;
    const ArrayRow& row = array->rows[0];
    for (int i = 0; i < row.length && row.cells != nullptr; ++i) {
        const RValue* cell = &row.cells[i];
        switch (KIND_RValue(cell)) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
                if (!each(name, QXGetInt32(cell, 0))) return false;
                break;
            default:
                dbg_csol->Output("%s: array entry %d has wrong type\n", name, i);
                break;
        }
    }
    return true;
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

void Builtin_SetTextureUvs(RValue& result, const TextureHandle& handle, bool cornersOnly)
{
    FREE_RValue(&result);
    const QXTPageEntry* e = handle.kind == TextureHandle::Kind::PageEntry ? GR_PageEntry_Get(handle.index) : nullptr;
    const Texture* t = e != nullptr ? GR_Texture_Get(e->texture) : nullptr;
    if (e == nullptr || t == nullptr || t->m_width <= 0 || t->m_height <= 0) {
        if (cornersOnly) {
            CreateArray(&result, 4, 0.0, 0.0, 1.0, 1.0);
        } else {
            CreateArray(&result, 8, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0);
        }
        return;
    }
    const double left = Ratio(e->x, t->m_width);
    const double top = Ratio(e->y, t->m_height);
    const double right = Ratio(e->x + e->cropWidth, t->m_width);
    const double bottom = Ratio(e->y + e->cropHeight, t->m_height);
    if (cornersOnly) {
        CreateArray(&result, 4, left, top, right, bottom);
        return;
    }
    CreateArray(&result, 8, left, top, right, bottom, double(e->xOffset), double(e->yOffset),
                double(Ratio(e->cropWidth, e->fullWidth)), double(Ratio(e->cropHeight, e->fullHeight)));
}

// A value at or above the entry handle base names a texture-page entry;
// anything else (-1 included) a texture id.
void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int value = QXGetPtrOrInt(args, 0);
    const auto handle = static_cast<uint32_t>(value);
    TextureHandle named = TextureHandle::ForId(value);
    if (value != -1 && handle >= kPageEntryHandleBase)
        named = {TextureHandle::Kind::PageEntry, static_cast<int>(handle - kPageEntryHandleBase)};
    Builtin_SetTextureUvs(result, named, false);
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_CornerIdsEnabled = QXGetBool(args, 0);
}
