// The game's shaders: the SHDR reader, compilation into the program table,
// the script-level selection and the uniforms set by handle.
#include "render/shader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/shader_manager.h"
#include "data/chunk_reader.h"
#include "value/console.h"
#include "value/conversion.h"

int g_ShaderTotal = 0;
int g_ActiveUserShader = -1;
int g_NextActiveUserShader = -1;
bool g_ShaderDirty = false;

namespace {

// The table, by shader id.
std::vector<std::unique_ptr<Shader>> g_ShaderArray;
// By table index: the game shader is still to be built. The chunk's shaders
// are built at their first use, not at load: compiling GLSL on a software
// driver takes tens of milliseconds a program, most of them before a game's
// first frame, which seldom needs its shaders yet.
std::vector<bool> g_BuildPending;

constexpr uint32_t kExtendedForm = 0x80000000u;
constexpr uint32_t kEntryWords = 11;  // name, type, eight sources, attribute count
constexpr float kByteToUnit = 1.0f / 255.0f;

constexpr const char* kStandardUniformNames[SHADER_U_Count] = {
    "zv_Matrices",      "zv_Lights_Direction", "zv_Lights_PosRange",
    "zv_Lights_Colour", "zv_AmbientColour",    "zv_LightingEnabled",
};

// The script light table as game shaders receive it. The lights module does
// not keep one yet, so it stands at its start: no light defined or on, a
// white ambient colour, lighting off.
struct ScriptLights {
    uint32_t ambientColour = 0xFFFFFFFF;
    float direction[8][4] = {};
    float point[8][4] = {};
    float colours[8][4] = {};
    float enable[8] = {};
    bool lightingEnabled = false;
};
const ScriptLights kScriptLights;

// Reads one shader entry at a file offset into a record; false (with the
// refusal line) when any part of it lies outside the file.
bool ReadEntry(const ChunkReader& c, uint32_t slot, uint64_t at, Shader& s)
{
    const GameDataView& f = c.file;
    if (!f.Holds(at, 4ull * kEntryWords))
        return c.Refuse("shader %u: its entry at %llu lies outside the file", slot,
                        static_cast<unsigned long long>(at));

    // A text offset: 0 is none, anything else must hold a whole text.
    auto text = [&](uint64_t wordAt, std::optional<std::string>& out, const char* what) {
        const uint32_t offset = f.Word(wordAt);
        if (offset == 0) return true;
        const char* t = f.Text(offset);
        if (t == nullptr) return c.Refuse("shader %u: its %s lies outside the file", slot, what);
        out = t;
        return true;
    };

    std::optional<std::string> name;
    if (!text(at, name, "name")) return false;
    s.name = name.value_or("");
    const uint32_t typeWord = f.Word(at + 4);
    s.type = static_cast<int>(typeWord & ~kExtendedForm);
    for (int i = 0; i < SHADER_SRC_Count; ++i) {
        if (!text(at + 8 + 4ull * static_cast<unsigned>(i), s.sources[static_cast<size_t>(i)], "source")) return false;
    }

    const uint32_t attributes = f.Word(at + 40);
    uint64_t next = at + 44;
    if (!f.Holds(next, 4ull * attributes))
        return c.Refuse("shader %u: its %u attribute names run past the end of the file", slot, attributes);
    s.attributeNames.resize(attributes);
    for (uint32_t i = 0; i < attributes; ++i, next += 4) {
        if (!text(next, s.attributeNames[i], "attribute name")) return false;
    }
    if ((typeWord & kExtendedForm) == 0) return true;

    if (!f.Holds(next, 4)) return c.Refuse("shader %u: its version lies outside the file", slot);
    const auto version = static_cast<int32_t>(f.Word(next));
    next += 4;
    if (version >= 1) {
        if (!f.Holds(next, 32)) return c.Refuse("shader %u: its precompiled programs lie outside the file", slot);
        for (size_t i = 0; i < s.precompiled.size(); ++i, next += 8) {
            const uint32_t offset = f.Word(next);
            const uint32_t size = f.Word(next + 4);
            if (offset == 0) continue;
            if (!f.Holds(offset, size))
                return c.Refuse("shader %u: precompiled program %zu runs past the end of the file", slot, i);
            s.precompiled[i].assign(f.base + offset, f.base + offset + size);
        }
    }
    if (version >= 2) {
        // Two (offset, size) pairs; only the offsets are kept.
        if (!f.Holds(next, 16)) return c.Refuse("shader %u: its further words lie outside the file", slot);
        for (size_t i = 0; i < s.furtherOffsets.size(); ++i, next += 8) {
            const uint32_t offset = f.Word(next);
            if (offset != 0 && !f.Holds(offset, 1))
                return c.Refuse("shader %u: further offset %zu lies outside the file", slot, i);
            s.furtherOffsets[i] = offset;
        }
    }
    return true;
}

// The program of the shader in force, and the uniform a handle names in it.
const GLSLUniform* UniformInForce(int handle)
{
    if (handle < 0 || g_UsingGL2 != 1) return nullptr;
    const Shader* shader = GetShader(g_ActiveUserShader);
    if (shader == nullptr) return nullptr;
    const GLSLShader* program = Shader_Get(shader->program);
    if (program == nullptr || static_cast<size_t>(handle) >= program->uniforms.size()) return nullptr;
    return &program->uniforms[static_cast<size_t>(handle)];
}

// One vector of up to four components from x, y, z, w.
template <typename T, typename Convert>
bool SetVector(int handle, int count, const double (&v)[4], Convert convert)
{
    const GLSLUniform* u = UniformInForce(handle);
    if (u == nullptr) return false;
    const int n = std::min(count, u->columns);
    if (n <= 0) return false;
    T values[4] = {};
    for (int i = 0; i < n && i < 4; ++i) values[i] = convert(v[i]);
    if constexpr (std::is_same_v<T, float>)
        Shader_Set_Uniform_F(u->location, std::min(n, 4), 1, values);
    else
        Shader_Set_Uniform_I(u->location, std::min(n, 4), 1, values);
    return true;
}

int32_t Truncate(double d)
{
    return TruncToInt32(d);
}

}  // namespace

// --- The table ----------------------------------------------------------------

bool Shader_Load(uint8_t* chunk, uint32_t size, uint8_t* fileBase)
{
    const ChunkReader c("SHDR", chunk, size, fileBase);
    Shader_FreeAll();
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "shaders")) return false;

    // Every entry is read before any is kept, so a bad chunk leaves no shader.
    std::vector<std::unique_ptr<Shader>> entries;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = c.Word(4 + 4ull * i);
        if (at == 0) continue;
        auto shader = std::make_unique<Shader>();
        if (!ReadEntry(c, i, at, *shader)) return false;
        entries.push_back(std::move(shader));
    }

    for (std::unique_ptr<Shader>& entry : entries) {
        const Shader* shader = AddShader(std::move(entry));
        g_BuildPending[static_cast<size_t>(shader->index)] = true;
    }
    return true;
}

Shader* AddShader(std::unique_ptr<Shader> shader)
{
    if (shader == nullptr) return nullptr;
    shader->index = static_cast<int>(g_ShaderArray.size());
    shader->program = -1;
    shader->error.reset();
    g_ShaderArray.push_back(std::move(shader));
    g_BuildPending.push_back(false);
    g_ShaderTotal = static_cast<int>(g_ShaderArray.size());
    return g_ShaderArray.back().get();
}

bool Shader_Load(Shader* shader)
{
    if (shader == nullptr) return false;
    if (g_UsingGL2 != 1) {
        if (g_UsingGL2 == 0) dbg_csol->Output("%s", "NOGL2!!! Shader_Load\n");
        return false;
    }
    const std::optional<std::string>& vertex = shader->sources[SHADER_SRC_GLSLVertex];
    const std::optional<std::string>& fragment = shader->sources[SHADER_SRC_GLSLFragment];
    std::vector<const char*> names;
    names.reserve(shader->attributeNames.size());
    for (const std::optional<std::string>& name : shader->attributeNames)
        names.push_back(name ? name->c_str() : nullptr);

    std::string error;
    bool fragmentFailed = false;
    const int program = Shader_Add(vertex ? vertex->c_str() : nullptr, fragment ? fragment->c_str() : nullptr, &error,
                                   &fragmentFailed, static_cast<int>(names.size()), names.data());
    shader->fragmentFailed = fragmentFailed;
    if (program < 0) {
        if (!error.empty()) shader->error = std::move(error);
        return false;
    }
    shader->error.reset();
    shader->program = program;
    const GLSLShader* built = Shader_Get(program);
    shader->baseTextureStage = Shader_FindSamplerStage(built, "zv_BaseTexture");
    for (int i = 0; i < SHADER_U_Count; ++i)
        shader->standardUniforms[static_cast<size_t>(i)] = Shader_FindUniform(built, kStandardUniformNames[i]);
    return true;
}

void Shader_FreeAll()
{
    // The programs stay in the program table, so one in force would go on
    // drawing after its shader is gone: the built-in programs take over at
    // the next batch, as after shader_reset.
    if (g_ActiveUserShader != -1 || g_NextActiveUserShader != -1) {
        SetShader(nullptr);
        g_DefaultTextureStage = 0;
    }
    g_ShaderArray.clear();
    g_ShaderArray.shrink_to_fit();
    g_BuildPending.clear();
    g_ShaderTotal = 0;
    // A selection by id would otherwise name whichever shader takes the id
    // next.
    g_ActiveUserShader = -1;
    g_NextActiveUserShader = -1;
    g_ShaderDirty = false;
}

Shader* GetShader(int id)
{
    if (id < 0 || id >= static_cast<int>(g_ShaderArray.size())) return nullptr;
    Shader* shader = g_ShaderArray[static_cast<size_t>(id)].get();
    if (g_BuildPending[static_cast<size_t>(id)]) {
        g_BuildPending[static_cast<size_t>(id)] = false;
        if (!Shader_Load(shader) && !shader->error) {
            dbg_csol->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                             shader->name.c_str());
            shader->error = "Invalid shader";
        }
    }
    return shader;
}

bool ShaderExists(int id)
{
    return id >= 0 && id < static_cast<int>(g_ShaderArray.size());
}

int Shader_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (const std::unique_ptr<Shader>& shader : g_ShaderArray)
        if (shader->name == name) return shader->index;
    return -1;
}

// --- Selection ----------------------------------------------------------------

void Shader_Set(Shader* shader)
{
    const int id = shader != nullptr ? shader->index : -1;
    if (id == g_NextActiveUserShader) return;
    g_ShaderDirty = id != g_ActiveUserShader;
    g_NextActiveUserShader = id;
}

void SetShader(Shader* shader)
{
    if (g_UsingGL2 != 1) return;
    Shader_SetM(shader != nullptr ? shader->program : -1);
}

void FlushShader()
{
    Graphics::Flush();
    g_ShaderDirty = false;
    g_ActiveUserShader = g_NextActiveUserShader;
    Shader* shader = GetShader(g_ActiveUserShader);
    SetShader(shader);
    // A shader that did not build draws with the built-in programs, which
    // read their texture from stage 0.
    if (shader == nullptr || Shader_Get(shader->program) == nullptr) {
        g_DefaultTextureStage = 0;
        return;
    }

    // Each setter flushes first, which binds the pending program, so the
    // values reach the new program.
    const auto& handle = shader->standardUniforms;
    float matrices[MATRIX_MAX * 16];
    for (int i = 0; i < MATRIX_MAX; ++i) std::memcpy(matrices + 16 * i, m_CurrentMatrix[i].m, sizeof(float) * 16);
    Shader_Set_Uniform_Matrix_N(handle[SHADER_U_Matrices], MATRIX_MAX, matrices);
    // -1 for a shader without zv_BaseTexture: the batch then binds no texture.
    g_DefaultTextureStage = shader->baseTextureStage;

    // The ambient colour's bytes in memory order: red, green, blue, alpha.
    float ambient[4];
    const ScriptLights& lights = kScriptLights;
    for (int i = 0; i < 4; ++i)
        ambient[i] = static_cast<float>((lights.ambientColour >> (8 * i)) & 0xFF) * kByteToUnit;
    Shader_Set_Uniform_FA(handle[SHADER_U_AmbientColour], 4, ambient);
    Shader_Set_Uniform_FA(handle[SHADER_U_LightsDirection], 32, &lights.direction[0][0]);
    // A light that is off gives no colour.
    float colours[8][4];
    for (int light = 0; light < 8; ++light)
        for (int i = 0; i < 4; ++i) colours[light][i] = lights.colours[light][i] * lights.enable[light];
    Shader_Set_Uniform_FA(handle[SHADER_U_LightsColour], 32, &colours[0][0]);
    Shader_Set_Uniform_FA(handle[SHADER_U_LightsPosRange], 32, &lights.point[0][0]);
    Shader_Set_Uniform_I(handle[SHADER_U_LightingEnabled], 1, lights.lightingEnabled ? 1.0 : 0.0, 0.0, 0.0, 0.0);
}

// --- Uniforms by handle -------------------------------------------------------

bool Shader_Set_Uniform_I(int handle, int count, double x, double y, double z, double w)
{
    return SetVector<int>(handle, count, {x, y, z, w}, Truncate);
}

bool Shader_Set_Uniform_F(int handle, int count, double x, double y, double z, double w)
{
    return SetVector<float>(handle, count, {x, y, z, w}, [](double d) { return static_cast<float>(d); });
}

bool Shader_Set_Uniform_B(int handle, int count, double x, double y, double z, double w)
{
    return SetVector<int>(handle, count, {x, y, z, w}, Truncate);
}

bool Shader_Set_Uniform_IA(int handle, int count, const int* values)
{
    const GLSLUniform* u = UniformInForce(handle);
    if (u == nullptr || values == nullptr || count <= 0 || u->columns <= 0) return false;
    if (u->rows < 2) {
        Shader_Set_Uniform_I(u->location, u->columns, count / u->columns, values);
        return true;
    }
    const int matrices = count / (u->columns * u->rows);
    if (matrices == 0) return true;
    std::vector<float> floats(values, values + static_cast<size_t>(matrices) * static_cast<size_t>(u->columns * u->rows));
    Shader_Set_Uniform_Matrix(u->location, u->rows, matrices, floats.data());
    return true;
}

bool Shader_Set_Uniform_FA(int handle, int count, const float* values)
{
    const GLSLUniform* u = UniformInForce(handle);
    if (u == nullptr || values == nullptr || count <= 0 || u->columns <= 0) return false;
    if (u->rows < 2) {
        Shader_Set_Uniform_F(u->location, u->columns, count / u->columns, values);
        return true;
    }
    const int matrices = count / (u->columns * u->rows);
    if (matrices > 0) Shader_Set_Uniform_Matrix(u->location, u->rows, matrices, values);
    return true;
}

bool Shader_Set_Uniform_Matrix_N(int handle, int count, const float* matrices)
{
    const GLSLUniform* u = UniformInForce(handle);
    if (u == nullptr || u->columns != 4) return false;
    Shader_Set_Uniform_Matrix(u->location, 4, count, matrices);
    return true;
}

int Shader_Get_Uniform_Handle(Shader* shader, const char* name)
{
    if (shader == nullptr || g_UsingGL2 != 1) return -1;
    return Shader_FindUniform(Shader_Get(shader->program), name);
}

int Shader_Get_Sampler_Index(Shader* shader, const char* name)
{
    if (shader == nullptr || g_UsingGL2 != 1) return -1;
    return Shader_FindSamplerStage(Shader_Get(shader->program), name);
}

void Shader_Set_Texture(int stage, Texture* texture)
{
    if (stage < 0 || stage > 7 || texture == nullptr) return;
    if (_pLastTexture[stage] == texture) return;
    Graphics::Flush();
    Graphics::SetTexture(stage, texture);
}
