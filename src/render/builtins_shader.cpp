/*
 * Gives scripts control over shaders, their uniforms and the textures bound to stages. A script
 * selects a shader, asks for a uniform's handle by name, and passes that handle to the setters,
 * which first flush and apply a pending selection. The selection is shared state outside these
 * functions, with g_ShaderDirty telling whether it still has to be applied. Most bodies set a
 * default result first, so an early return after a bad argument still leaves a defined value.
 */
#include "render/builtins_shader.h"

#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/shader.h"
#include "render/texture.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

constexpr const char* kIllegalHandle = "Illegal shader handle";

// The shader an id argument names; reports a bad id and gives null.
Shader* ShaderArgument(RValue* args)
{
    Shader* shader = GetShader(QXGetInt32(args, 0));
    // The error call can come back, so callers still have to test for null.
    if (shader == nullptr) Error_Show_Action(kIllegalHandle, false);
    return shader;
}

// The script's choice is applied before a uniform is set, so the value
// reaches the shader the script selected.
void ApplyPendingShader()
{
    // Drawing queued so far goes out first, so it does not pick up the new shader or uniform
    // value.
    Graphics::Flush();
    if (g_ShaderDirty) FlushShader();
}

// The cells of an array argument's first row; false (reported) when the
// argument is not an array or the row is shorter than `least`.
bool ArrayArgument(const RValue& arg, int least, const RValue** cells, int* length)
{
    // The kind is tested before pRefArray is read, as that member is meaningful just for arrays.
    if (KIND_RValue(&arg) != VALUE_ARRAY) {
        Error_Show_Action("Illegal argument type", false);
        return false;
    }
    const RefDynamicArrayOfRValue* array = arg.pRefArray;
    // A null array, one without rows and a row without cells all come out as length 0 and take the
    // error path below.
    const ::ArrayRow* row = array != nullptr && array->rowCount > 0 ? &array->rows[0] : nullptr;
    const int n = row != nullptr && row->cells != nullptr ? row->length : 0;
    // The zero test holds whatever least is, so success means at least one cell.
    if (n < least || n <= 0) {
        Error_Show_Action("Illegal array count", false);
        return false;
    }
    *cells = row->cells;
    *length = n;
    // The outputs are written on success alone. cells points into the script's own array and is
    // not a copy, so callers convert the values straight away.
    return true;
}

// shader_set_uniform_i / _f: a handle and up to four values.
template <bool (*Set)(int, int, double, double, double, double)>
void SetUniformValues(RValue& result, int argc, RValue* args)
{
    // The result is -1 on every path; what Set returns is not passed on.
    Builtin_SetReal(&result, -1.0);
    ApplyPendingShader();
    if (argc < 1) return;
    // Values not given stay 0. With argc 3 the count passed on is 2 and v holds {a, b, 0, 0}.
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 4 && i + 1 < argc; ++i) v[i] = QXGetReal(args, i + 1);
    Set(QXGetInt32(args, 0), argc - 1, v[0], v[1], v[2], v[3]);
}

// The back-end texture a texture argument names: a texture id in use, or a
// texture-page entry handle whose texture is in use; null (the blank
// texture) for -1 or a free id of the table. False when the value is past
// the table but names no page entry, or the entry's texture is not in use:
// there is nothing to bind then.
bool TextureArgument(int value, Texture** texture)
{
    *texture = GR_Texture_Get(value);
    if (*texture != nullptr) return true;
    // A null texture is a valid answer here. With tex_numb 10, a free id 7 gives true and null,
    // while an unmatched 10 goes on to the handle test.
    if (value == -1 || value < tex_numb) return true;
    const uint32_t handle = static_cast<uint32_t>(value);
    // Compared as unsigned, and tested before the subtraction so that the page-entry index cannot
    // wrap below zero.
    if (handle < kPageEntryHandleBase) return false;
    const QXTPageEntry* entry = GR_PageEntry_Get(static_cast<int>(handle - kPageEntryHandleBase));
    if (entry == nullptr) return false;
    *texture = GR_Texture_Get(entry->texture);
    return *texture != nullptr;
}

}  // namespace

void F_Shader_Set(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    const int id = QXGetInt32(args, 0);
    Shader* shader = nullptr;
    // An id of -1 means no shader: the lookup and its error are skipped and null is selected.
    if (id != -1) {
        shader = ShaderArgument(args);
        // A bad id returns before Shader_Set, so the current selection stays.
        if (shader == nullptr) return;
    }
    Shader_Set(shader);
    // The selection takes effect now instead of waiting for a later call.
    if (g_ShaderDirty) FlushShader();
}

void F_Shader_Reset(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 0) {
        Error_Show_Action("shader_set: Illegal argument count", false);
        return;
    }
    // Queued drawing is sent while the old shader is still selected; after the switch it would be
    // drawn without it.
    Graphics::Flush();
    Shader_Set(nullptr);
    if (g_ShaderDirty) FlushShader();
}

void F_Shader_Current(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Reads the shared selection as it stands, without flushing or applying anything.
    Builtin_SetReal(&result, g_NextActiveUserShader);
}

void F_Shader_Get_Uniform(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    Shader* shader = ShaderArgument(args);
    if (shader == nullptr) return;
    // This number is what the script later passes as the first argument of the uniform setters.
    Builtin_SetReal(&result, Shader_Get_Uniform_Handle(shader, QXGetString(args, 1)));
}

void F_Shader_Get_Sampler_Index(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    Shader* shader = ShaderArgument(args);
    if (shader == nullptr) return;
    Builtin_SetReal(&result, Shader_Get_Sampler_Index(shader, QXGetString(args, 1)));
}

void F_Shader_Set_Uniform_I(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The setter is a template argument, so the int and float forms share one body and both pass
    // their values as doubles.
    SetUniformValues<Shader_Set_Uniform_I>(result, argc, args);
}

void F_Shader_Set_Uniform_F(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetUniformValues<Shader_Set_Uniform_F>(result, argc, args);
}

void F_Shader_Set_Uniform_I_Array(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    ApplyPendingShader();
    const RValue* cells = nullptr;
    int length = 0;
    // One cell is enough; the row's length goes on as the value count.
    if (!ArrayArgument(args[1], 1, &cells, &length)) return;
    std::vector<int> values(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) values[static_cast<size_t>(i)] = INT32_RValue(&cells[i]);
    Shader_Set_Uniform_IA(QXGetInt32(args, 0), length, values.data());
}

void F_Shader_Set_Uniform_F_Array(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    ApplyPendingShader();
    const RValue* cells = nullptr;
    int length = 0;
    if (!ArrayArgument(args[1], 1, &cells, &length)) return;
    std::vector<float> values(static_cast<size_t>(length));
    // Each cell is narrowed to float, the type the array setter takes.
    for (int i = 0; i < length; ++i) values[static_cast<size_t>(i)] = static_cast<float>(REAL_RValue_Ex(&cells[i]));
    Shader_Set_Uniform_FA(QXGetInt32(args, 0), length, values.data());
}

// The script passes just the handle. The matrix is the world transform in force at the time of the
// call, so a later change to it needs another call.
void F_Shader_Set_Uniform_Matrix(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    ApplyPendingShader();
    qxMatrix world;
    Graphics::GetMatrix(MATRIX_WORLD, world);
    Shader_Set_Uniform_Matrix_N(QXGetInt32(args, 0), 1, world.m);
}

void F_Shader_Set_Uniform_Matrix_Array(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    ApplyPendingShader();
    const RValue* cells = nullptr;
    int length = 0;
    if (!ArrayArgument(args[1], 16, &cells, &length)) return;
    // Whole matrices alone are sent: 40 cells give 2 matrices, and the last 8 cells are left out.
    const int matrices = length / 16;
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    // Bounded by values.size(), not length, so leftover cells are not written past the end of the
    // vector.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(REAL_RValue_Ex(&cells[i]));
    Shader_Set_Uniform_Matrix_N(QXGetInt32(args, 0), matrices, values.data());
}

void F_Shader_Is_Compiled(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The default is 0 here, not -1, so a bad id reads as not compiled.
    Builtin_SetReal(&result, 0.0);
    const Shader* shader = ShaderArgument(args);
    if (shader == nullptr) return;
    // Compiled means that no error is stored with the shader.
    Builtin_SetBool(&result, !shader->error.has_value());
}

void F_Shaders_Are_Supported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Builtin_SetBool(&result, Graphics::ShadersSupported());
}

void InitShaderFunctions()
{
    // The number is the argument count, and -1 marks the two uniform setters that read argc
    // themselves. The other bodies index args directly, so a count must cover the highest index
    // its body reads.
    Function_Add("shader_set", F_Shader_Set, 1, true);
    // Registered with one argument; the body takes none.
    Function_Add("shader_reset", F_Shader_Reset, 1, true);
    Function_Add("shader_current", F_Shader_Current, 0, true);
    Function_Add("shader_get_uniform", F_Shader_Get_Uniform, 2, true);
    Function_Add("shader_get_sampler_index", F_Shader_Get_Sampler_Index, 2, true);
    Function_Add("shader_set_uniform_i", F_Shader_Set_Uniform_I, -1, true);
    Function_Add("shader_set_uniform_i_array", F_Shader_Set_Uniform_I_Array, 2, true);
    Function_Add("shader_set_uniform_f", F_Shader_Set_Uniform_F, -1, true);
    Function_Add("shader_set_uniform_f_array", F_Shader_Set_Uniform_F_Array, 2, true);
    Function_Add("shader_set_uniform_matrix", F_Shader_Set_Uniform_Matrix, 1, true);
    Function_Add("shader_set_uniform_matrix_array", F_Shader_Set_Uniform_Matrix_Array, 2, true);
    Function_Add("shader_is_compiled", F_Shader_Is_Compiled, 1, true);
    Function_Add("shaders_are_supported", F_Shaders_Are_Supported, 0, true);
    Function_Add("texture_set_stage", F_Texture_Set_Stage, 2, true);
    Function_Add("texture_get_texel_width", F_Texture_Get_Texel_Width, 1, true);
    Function_Add("texture_get_texel_height", F_Texture_Get_Texel_Height, 1, true);
}

void F_Texture_Set_Stage(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    // Done before the texture is looked up, so the flush happens even when the argument names
    // nothing to bind.
    Graphics::Flush();
    Texture* texture = nullptr;
    if (!TextureArgument(QXGetPtrOrInt(args, 1), &texture)) return;
    // texture may be null here, from -1 or a free id, which binds the blank texture; the stage is
    // argument 0.
    Graphics::SetTexture(QXGetInt32(args, 0), texture);
}

void F_Texture_Get_Texel_Width(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Texture* texture = nullptr;
    const bool found = TextureArgument(QXGetPtrOrInt(args, 0), &texture);
    // One texel as a share of the full width: 256 gives 0.00390625. A missing texture or zero
    // width gives 1.0, which also avoids dividing by zero.
    Builtin_SetReal(&result, found && texture != nullptr && texture->m_width > 0 ? 1.0 / texture->m_width : 1.0);
}

void F_Texture_Get_Texel_Height(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Texture* texture = nullptr;
    const bool found = TextureArgument(QXGetPtrOrInt(args, 0), &texture);
    // Same rule for the height, taken separately because a texture need not be square: 256 by 128
    // gives 0.0078125 here.
    Builtin_SetReal(&result, found && texture != nullptr && texture->m_height > 0 ? 1.0 / texture->m_height : 1.0);
}
