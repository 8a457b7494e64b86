/*
 * Compiles pairs of GLSL sources into linked programs, keeps their records in one table by index,
 * and tracks which program is bound and which is waiting. Building runs through Shader_Build: it
 * compiles both stages, links them, then reads locations, sampler stages and attribute lists into
 * the record. Game code picks a program with Shader_SetM, and Shader_Commit binds it later, during
 * a batch flush. When the device goes away, FreeShaderManagerResources drops the GL names but
 * keeps sources and selection, and InitShaderManagerResources rebuilds from them. The GL work
 * depends on an open device, so the table can hold records that have no program yet.
 */
#include "render/shader_manager.h"

#include <cstring>

#include "render/gl_api.h"
#include "render/gl_shader_util.h"
#include "render/graphics.h"
#include "value/console.h"

int g_ActiveUserShaderM = -1;
int g_NextActiveUserShaderM = -1;
bool g_ShaderDirtyM = false;

namespace {

// The program table, by program index. Records are never removed one by
// one, so indexes stay valid until the whole table is deleted.
std::vector<std::unique_ptr<GLSLShader>> g_Shaders;

constexpr int kMaxUniformName = 128;

// GL calls are only possible while the device is open on a current context.
bool GLAvailable()
{
    return g_GraphicsInitialised && qxgl::Loaded();
}

// Does nothing when the caller passed no string, so the debug line appears only when an error text
// is really handed back.
void SetError(std::string* out, const std::string& text)
{
    if (out == nullptr) return;
    dbg_csol->Output("Copying error %s\n", text.c_str());
    *out = text;
}

// The names are reset to -1 even when no GL call can be made: after the context is gone they mean
// nothing, and program < 0 is what marks a record for rebuilding. The sampler, uniform and
// attribute tables are left as they were, so readers must check program first.
void DeleteGLObjects(GLSLShader* shader)
{
    if (GLAvailable()) {
        if (shader->program >= 0) glDeleteProgram(static_cast<GLuint>(shader->program));
        if (shader->vertexShader >= 0) glDeleteShader(static_cast<GLuint>(shader->vertexShader));
        if (shader->fragmentShader >= 0) glDeleteShader(static_cast<GLuint>(shader->fragmentShader));
    }
    shader->program = -1;
    shader->vertexShader = -1;
    shader->fragmentShader = -1;
}

// Compiles one stage; 0 on failure, with the log on the debug console and
// in errorOut.
GLuint CompileStage(GLenum stage, const std::string& source, std::string* errorOut)
{
    std::string log;
    const GLuint object = LoadShader(stage, source.c_str(), &log);
    if (object != 0) return object;
    if (log.empty()) {
        // The driver gave no log: it could not make the object at all.
        SetError(errorOut, "Could not create GL shader object\n");
        return 0;
    }
    dbg_csol->Output("Error compiling shader:\n%s\n", log.c_str());
    dbg_csol->Output("\n%s\n", source.c_str());
    SetError(errorOut, log);
    return 0;
}

// Must run before the program object is deleted, since the log belongs to it.
std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null, so 1 or less means an empty log. A 1024-byte
    // buffer is tried anyway, in case the driver has text but reports no length.
    if (length <= 1) length = 1024;
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, text.data());
    // Cuts the text to what was written, without the null: a reported length of 20 gives 19
    // characters. If nothing is written, the result is empty.
    text.resize(static_cast<size_t>(written > 0 ? written : 0));
    return text;
}

// Reads the locations of the attributes and uniforms the engine feeds.
void ReadBuiltInLocations(GLSLShader* s)
{
    // Locations belong to one link of the program, so they are read again after each successful
    // build. Names the linked program does not use give -1.
    const GLuint p = static_cast<GLuint>(s->program);
    s->posAttrib = glGetAttribLocation(p, "in_Position");
    s->normalAttrib = glGetAttribLocation(p, "in_Normal");
    s->texCoordAttrib = glGetAttribLocation(p, "in_TextureCoord");
    s->colourAttrib = glGetAttribLocation(p, "in_Colour");
    s->u_Matrices = glGetUniformLocation(p, "zv_Matrices");
    s->u_BaseTexture = glGetUniformLocation(p, "zv_BaseTexture");
    s->u_LightingEnabled = glGetUniformLocation(p, "zv_LightingEnabled");
    s->u_VSFogEnabled = glGetUniformLocation(p, "zv_VS_FogEnabled");
    s->u_FogStart = glGetUniformLocation(p, "zv_FogStart");
    s->u_RcpFogRange = glGetUniformLocation(p, "zv_RcpFogRange");
    s->u_PSFogEnabled = glGetUniformLocation(p, "zv_PS_FogEnabled");
    s->u_FogColour = glGetUniformLocation(p, "zv_FogColour");
    s->u_AlphaTestEnabled = glGetUniformLocation(p, "zv_AlphaTestEnabled");
    s->u_AlphaRefValue = glGetUniformLocation(p, "zv_AlphaRefValue");
    s->u_AmbientColour = glGetUniformLocation(p, "u_LightEnv.ambientcol");
    s->u_DirLightDir = glGetUniformLocation(p, "u_LightEnv.m_dirLights_dir");
    s->u_DirLightColour = glGetUniformLocation(p, "u_LightEnv.m_dirLights_diffusecol");
    s->u_PointLightPosRange = glGetUniformLocation(p, "u_LightEnv.m_pointLights_posrange");
    s->u_PointLightColour = glGetUniformLocation(p, "u_LightEnv.m_pointLights_diffusecol");
}

// Accepts both spellings with an optional number after them. "in_Colour16" leaves "16" and
// matches; "in_Colour07" fails because a second digit is allowed only after a 1, and "in_Colour17"
// fails on its last digit.
bool IsColourName(const char* name)
{
    const char* rest = nullptr;
    if (std::strncmp(name, "in_Colour", 9) == 0)
        rest = name + 9;
    else if (std::strncmp(name, "in_Color", 8) == 0)
        rest = name + 8;
    else
        return false;
    if (*rest == '\0') return true;
    // A number 0..16, written without leading zeros.
    if (rest[0] < '0' || rest[0] > '9') return false;
    if (rest[1] == '\0') return true;
    return rest[0] == '1' && rest[1] >= '0' && rest[1] <= '6' && rest[2] == '\0';
}

}  // namespace

// --- The program table -------------------------------------------------------

int GetColumnsFromType(unsigned type)
{
    // A matrix counts its columns here and its rows in GetRowsFromType, so GL_FLOAT_MAT3 gives 3 *
    // 3 = 9 values. Four-component vectors and GL_FLOAT_MAT4 take the default.
    switch (type) {
        case GL_INT:
        case GL_FLOAT:
        case GL_BOOL: return 1;
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
        case GL_BOOL_VEC2:
        case GL_FLOAT_MAT2: return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
        case GL_FLOAT_MAT3: return 3;
        default: return 4;
    }
}

int GetRowsFromType(unsigned type)
{
    // Scalars and vectors are one row, so GL_FLOAT_VEC3 has a size of 3 * 1 = 3.
    switch (type) {
        case GL_FLOAT_MAT2: return 2;
        case GL_FLOAT_MAT3: return 3;
        case GL_FLOAT_MAT4: return 4;
        default: return 1;
    }
}

// The result is used as an array index by InitialisePreParsedAttribs, so it must stay within 1 to
// ATTRIB_TexCoord. A new usage above that needs a larger counter array there.
int AttribUsageFromName(const char* name)
{
    if (name == nullptr) return ATTRIB_TexCoord;
    if (std::strcmp(name, "in_Position") == 0) return ATTRIB_Position;
    if (IsColourName(name)) return ATTRIB_Colour;
    if (std::strcmp(name, "in_Normal") == 0) return ATTRIB_Normal;
    return ATTRIB_TexCoord;
}

void InitialiseUniforms(GLSLShader* shader)
{
    if (shader == nullptr || shader->program < 0 || !GLAvailable()) return;
    const GLuint program = static_cast<GLuint>(shader->program);
    // Both tables are emptied first, because a rebuild runs on a record that may still hold
    // entries from its previous program.
    shader->samplers.clear();
    shader->uniforms.clear();

    // The sampler units are set with the program bound; the program bound
    // before is bound again afterwards, so the bound program stays what the
    // selection state says it is.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);

    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    struct Active {
        std::string name;
        GLint size;
        GLenum type;
    };
    // The uniforms are collected in a first pass because stage 0 can only be given out once it is
    // known whether zv_BaseTexture is among them, and the driver may report it last.
    std::vector<Active> active;
    bool hasBase = false;
    for (GLint i = 0; i < count; ++i) {
        char name[kMaxUniformName + 1] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), kMaxUniformName, &length, &size, &type, name);
        active.push_back({name, size, type});
        if (type == GL_SAMPLER_2D && active.back().name == "zv_BaseTexture") hasBase = true;
    }

    // With samplers reported as a, zv_BaseTexture, b, the stages become 1, 0, 2. Without
    // zv_BaseTexture, a and b get 0 and 1.
    int nextStage = hasBase ? 1 : 0;
    for (const Active& a : active) {
        const GLint location = glGetUniformLocation(program, a.name.c_str());
        if (a.type == GL_SAMPLER_2D) {
            GLSLSampler sampler;
            sampler.name = a.name;
            sampler.location = location;
            sampler.stage = a.name == "zv_BaseTexture" ? 0 : nextStage++;
            glUniform1i(location, sampler.stage);
            shader->samplers.push_back(std::move(sampler));
        } else if (a.type != GL_SAMPLER_CUBE) {
            // Entries are added in the driver's order with the 2D and cube samplers left out, so
            // an index here is not the GL uniform index. For a matrix, a 2D sampler and a float,
            // the float is entry 1. An array is one entry, with its element count in arraySize.
            GLSLUniform uniform;
            uniform.name = a.name;
            uniform.location = location;
            uniform.type = a.type;
            uniform.columns = GetColumnsFromType(a.type);
            uniform.rows = GetRowsFromType(a.type);
            uniform.size = uniform.columns * uniform.rows;
            uniform.arraySize = a.size;
            shader->uniforms.push_back(std::move(uniform));
        }
    }
    glUseProgram(static_cast<GLuint>(previous));
}

void InitialisePreParsedAttribs(GLSLShader* shader, int count, const char* const* names)
{
    if (shader == nullptr) return;
    shader->attribLocations.clear();
    shader->attribUsages.clear();
    shader->attribOrdinals.clear();
    if (count <= 0 || names == nullptr) return;
    // Counts the attributes met so far for each usage, indexed by the usage itself; slot 0 stays
    // unused. The names in_Position, in_TextureCoord, in_Extra give usages 1, 4, 4 and ordinals 0,
    // 0, 1.
    int perUsage[ATTRIB_TexCoord + 1] = {};
    for (int i = 0; i < count; ++i) {
        const char* name = names[i];
        const int usage = AttribUsageFromName(name);
        const int location = name != nullptr && shader->program >= 0 && GLAvailable()
                                 ? glGetAttribLocation(static_cast<GLuint>(shader->program), name)
                                 : -1;
        // A name that is null or not found still gets an entry, with location -1, and takes an
        // ordinal. This keeps the three lists the same length and in step with the names.
        shader->attribLocations.push_back(location);
        shader->attribUsages.push_back(usage);
        shader->attribOrdinals.push_back(perUsage[usage]++);
    }
}

bool Shader_Build(GLSLShader* shader, std::string* errorOut, bool* fragmentFailedOut, int attributeCount,
                  const char* const* attributeNames)
{
    if (shader == nullptr || !GLAvailable()) return false;
    // A rebuild frees the old program first. The new GL names stay in local variables until the
    // link succeeds, so after a failure the record reads as not built.
    if (shader->program >= 0) DeleteGLObjects(shader);

    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, shader->vertexSource, errorOut);
    if (vertex == 0) {
        if (fragmentFailedOut != nullptr) *fragmentFailedOut = false;
        return false;
    }
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, shader->fragmentSource, errorOut);
    if (fragment == 0) {
        // From here on each failure path has to delete the objects made before it, because the
        // record does not know them yet.
        glDeleteShader(vertex);
        if (fragmentFailedOut != nullptr) *fragmentFailedOut = true;
        return false;
    }
    const GLuint program = glCreateProgram();
    if (program == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        SetError(errorOut, "Could not create GL program object\n");
        if (fragmentFailedOut != nullptr) *fragmentFailedOut = false;
        return false;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Position on attribute 0: some compatibility drivers draw nothing
    // unless array 0 is enabled.
    glBindAttribLocation(program, 0, "in_Position");
    // Attribute bindings take effect at link time, so the call above has to come before this one.
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        // The log is copied out before the program is deleted below.
        const std::string log = ProgramLog(program);
        dbg_csol->Output("Error linking program:\n%s\n", log.c_str());
        SetError(errorOut, log);
        if (fragmentFailedOut != nullptr) *fragmentFailedOut = false;
        glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }

    // The linked program is all that draws: the stage objects are let go,
    // and with them the compiler's copies of the stages the driver keeps
    // (megabytes a program on a software driver).
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    shader->vertexShader = -1;
    shader->fragmentShader = -1;
    shader->program = static_cast<int>(program);
    // Needs shader->program to be set, as do the two table fills that follow; they query GL
    // through the record.
    ReadBuiltInLocations(shader);
    InitialiseUniforms(shader);
    // The kept names are replaced only when a list is given. Rebuilds from
    // InitShaderManagerResources and Shader_Get pass none, so the names from the first build stay
    // in use.
    if (attributeCount > 0 && attributeNames != nullptr) {
        shader->attribNames.clear();
        for (int i = 0; i < attributeCount; ++i)
            shader->attribNames.emplace_back(attributeNames[i] != nullptr ? attributeNames[i] : "");
    }
    // A rebuilt program may place its attributes elsewhere: the kept list
    // is looked up again.
    std::vector<const char*> names;
    // These pointers refer to the strings in attribNames, so that vector must not change before
    // the call below returns. Names stored as empty are turned back into null and get location -1.
    for (const std::string& name : shader->attribNames) names.push_back(name.empty() ? nullptr : name.c_str());
    InitialisePreParsedAttribs(shader, static_cast<int>(names.size()), names.data());
    return true;
}

std::unique_ptr<GLSLShader> Shader_Setup(const char* vertexSource, const char* fragmentSource,
                                         std::string* errorOut, bool* fragmentFailedOut, int attributeCount,
                                         const char* const* attributeNames)
{
    if (vertexSource == nullptr || fragmentSource == nullptr) return nullptr;
    auto shader = std::make_unique<GLSLShader>();
    shader->vertexSource = vertexSource;
    shader->fragmentSource = fragmentSource;
    // On failure Shader_Build has already deleted its GL objects, so dropping the record is
    // enough.
    if (!Shader_Build(shader.get(), errorOut, fragmentFailedOut, attributeCount, attributeNames)) return nullptr;
    return shader;
}

int Shader_Add(const char* vertexSource, const char* fragmentSource, std::string* errorOut, bool* fragmentFailedOut,
               int attributeCount, const char* const* attributeNames)
{
    std::unique_ptr<GLSLShader> shader =
        Shader_Setup(vertexSource, fragmentSource, errorOut, fragmentFailedOut, attributeCount, attributeNames);
    if (shader == nullptr) return -1;
    // Only a built program is appended, so a failure uses up no index. With three records in the
    // table, the next success returns 3.
    g_Shaders.push_back(std::move(shader));
    return static_cast<int>(g_Shaders.size() - 1);
}

// Makes no GL call, so it can run before the device is open. Unlike Shader_Setup it accepts null
// sources, and an index is handed out whatever the later build gives.
int Shader_AddOnFirstUse(const char* vertexSource, const char* fragmentSource)
{
    auto shader = std::make_unique<GLSLShader>();
    shader->vertexSource = vertexSource != nullptr ? vertexSource : "";
    shader->fragmentSource = fragmentSource != nullptr ? fragmentSource : "";
    shader->buildOnFirstUse = true;
    shader->buildPending = true;
    g_Shaders.push_back(std::move(shader));
    return static_cast<int>(g_Shaders.size() - 1);
}

// Records are held by pointer, so the result stays valid when the table grows, until
// DeleteShaderManagerResources. It may have no program: callers check program >= 0 before using
// it. A build made here leaves the bound program as it was, because InitialiseUniforms restores
// it.
GLSLShader* Shader_Get(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_Shaders.size()) return nullptr;
    GLSLShader* shader = g_Shaders[static_cast<size_t>(index)].get();
    // One try per device: a source that does not build is not compiled
    // again at every draw.
    if (shader->buildPending && GLAvailable()) {
        shader->buildPending = false;
        Shader_Build(shader, nullptr, nullptr);
    }
    return shader;
}

int Shader_Count()
{
    return static_cast<int>(g_Shaders.size());
}

int Shader_FindUniform(const GLSLShader* shader, const char* name)
{
    if (shader == nullptr || name == nullptr || shader->program < 0 || !GLAvailable()) return -1;
    // Matching goes by location rather than by name, so an array can be found as "v" although its
    // entry is called "v[0]": GL gives both the same location.
    const GLint location = glGetUniformLocation(static_cast<GLuint>(shader->program), name);
    // Location -1 (no such uniform) must not match a driver-owned entry
    // that has no location either.
    if (location < 0) return -1;
    for (size_t i = 0; i < shader->uniforms.size(); ++i)
        if (shader->uniforms[i].location == location) return static_cast<int>(i);
    return -1;
}

int Shader_FindSamplerStage(const GLSLShader* shader, const char* name)
{
    // The sampler list survives when the GL objects are freed, so the program check keeps stages
    // of a freed program from being returned.
    if (shader == nullptr || name == nullptr || shader->program < 0) return -1;
    for (const GLSLSampler& sampler : shader->samplers)
        if (sampler.name == name) return sampler.stage;
    return -1;
}

// --- Selection ---------------------------------------------------------------

void Shader_SetM(int program)
{
    if (program == g_NextActiveUserShaderM) return;
    // Compared with the bound program, not the previously pending one. With 2 bound, setting 5 and
    // then 2 before a flush clears the flag again, and nothing is bound anew.
    g_ShaderDirtyM = program != g_ActiveUserShaderM;
    g_NextActiveUserShaderM = program;
}

void Shader_Commit()
{
    // Without an open device the change stays pending until it opens.
    if (!g_ShaderDirtyM || !GLAvailable()) return;
    // This look-up may compile and link a program whose build was put off until first use.
    const GLSLShader* next = Shader_Get(g_NextActiveUserShaderM);
    if (next != nullptr && next->program >= 0) {
        glUseProgram(static_cast<GLuint>(next->program));
        g_ActiveUserShaderM = g_NextActiveUserShaderM;
    } else {
        // The built-in programs are bound draw by draw: nothing to unbind.
        g_ActiveUserShaderM = -1;
    }
    // Cleared even when the requested program has no GL object. The active index is then -1 while
    // the pending one keeps the request, so setting that same index again returns early in
    // Shader_SetM.
    g_ShaderDirtyM = false;
}

// --- Uniforms by GL location -------------------------------------------------

void Shader_Set_Uniform_F(int location, int components, int count, const float* values)
{
    if (location == -1 || values == nullptr || count <= 0) return;
    // The flush must come before the GL call: waiting vertices are drawn with the old value, and a
    // pending program gets bound, since glUniform calls write to the bound program. The checks
    // above keep a missing uniform from breaking the batch.
    Graphics::Flush();
    if (!GLAvailable()) return;
    // The array must hold components * count values; 3 components and a count of 4 read 12 floats.
    switch (components) {
        case 1: glUniform1fv(location, count, values); break;
        case 2: glUniform2fv(location, count, values); break;
        case 3: glUniform3fv(location, count, values); break;
        case 4: glUniform4fv(location, count, values); break;
        default: break;
    }
}

void Shader_Set_Uniform_I(int location, int components, int count, const int* values)
{
    if (location == -1 || values == nullptr || count <= 0) return;
    // Flushed first for the same reasons as in Shader_Set_Uniform_F.
    Graphics::Flush();
    if (!GLAvailable()) return;
    switch (components) {
        case 1: glUniform1iv(location, count, values); break;
        case 2: glUniform2iv(location, count, values); break;
        case 3: glUniform3iv(location, count, values); break;
        case 4: glUniform4iv(location, count, values); break;
        default: break;
    }
}

void Shader_Set_Uniform_Matrix(int location, int dimension, int count, const float* values)
{
    if (location == -1 || values == nullptr || count <= 0) return;
    Graphics::Flush();
    if (!GLAvailable()) return;
    // Values are read column by column, dimension * dimension for each matrix: two 3x3 matrices
    // take 18 floats.
    switch (dimension) {
        case 2: glUniformMatrix2fv(location, count, GL_FALSE, values); break;
        case 3: glUniformMatrix3fv(location, count, GL_FALSE, values); break;
        case 4: glUniformMatrix4fv(location, count, GL_FALSE, values); break;
        default: break;
    }
}

// --- Resource cycle ----------------------------------------------------------

void InitShaderManagerResources()
{
    if (!GLAvailable()) return;
    for (const std::unique_ptr<GLSLShader>& shader : g_Shaders) {
        // Records built at first use are only marked again, including those whose earlier build
        // failed, which gives them one new try on this device. The others are rebuilt at once.
        if (shader->buildOnFirstUse)
            shader->buildPending = shader->program < 0;
        else if (shader->program < 0)
            Shader_Build(shader.get(), nullptr, nullptr);
    }

    // The active index outlives FreeShaderManagerResources, which is how the same program can be
    // bound again on the new context. If it has no program now, the selection falls back to -1.
    const GLSLShader* active = Shader_Get(g_ActiveUserShaderM);
    if (active != nullptr && active->program >= 0)
        glUseProgram(static_cast<GLuint>(active->program));
    else
        g_ActiveUserShaderM = -1;
    // A change still pending at this point is dropped in favour of the bound program: active 2 and
    // pending 5 become 2 and 2.
    if (g_NextActiveUserShaderM != g_ActiveUserShaderM) {
        g_NextActiveUserShaderM = g_ActiveUserShaderM;
        g_ShaderDirtyM = false;
    }
}

void FreeShaderManagerResources()
{
    // Unbinding comes first because GL keeps a deleted program alive for as long as it is in use.
    if (GLAvailable()) glUseProgram(0);
    // Programs built at first use wait for the next device's resources.
    for (const std::unique_ptr<GLSLShader>& shader : g_Shaders) {
        DeleteGLObjects(shader.get());
        shader->buildPending = false;
    }
}

void DeleteShaderManagerResources()
{
    // The GL objects go first, because the records hold the only names by which they can be
    // deleted.
    FreeShaderManagerResources();
    // Pointers obtained from Shader_Get become invalid here.
    g_Shaders.clear();
    g_Shaders.shrink_to_fit();
    // The indexes named programs that are gone; a program added later must
    // not be taken for the one that was bound.
    g_ActiveUserShaderM = -1;
    g_NextActiveUserShaderM = -1;
    g_ShaderDirtyM = false;
}
