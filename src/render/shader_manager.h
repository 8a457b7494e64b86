#pragma once
// The program table: every compiled GLSL program of the runner, the built-in
// ones and those of the game's own shaders, by program index. Each record
// keeps its sources (so its GL objects can be freed and built again when the
// OpenGL resources are lost), the locations of the attributes and uniforms
// the engine feeds, the table of the program's other uniforms (a uniform
// handle of game code is an index into it) and the texture stages of its
// samplers.
//
// A program change is deferred to a batch boundary: Shader_SetM only marks a
// program pending, and Shader_Commit binds it at the next batch flush.
//
// Main thread only, with the device's context current.
#include <memory>
#include <string>
#include <vector>

// A 2D sampler of a program and the texture stage it reads.
struct GLSLSampler {
    std::string name;
    int location = -1;
    int stage = 0;
};

// A uniform of a program other than a sampler.
struct GLSLUniform {
    std::string name;  // as the driver reports it ("v[0]" for an array)
    int location = -1;
    unsigned type = 0;  // GL type (GL_FLOAT_VEC2, ...)
    int columns = 0;
    int rows = 0;
    int size = 0;       // columns * rows
    int arraySize = 0;  // elements of an array uniform, 1 otherwise
};

// Attribute usages, as vertex-format elements use them.
enum eAttribUsage : int {
    ATTRIB_Position = 1,
    ATTRIB_Colour = 2,
    ATTRIB_Normal = 3,
    ATTRIB_TexCoord = 4,
};

// One compiled program. GL names are -1 while the program is not built; the
// stage objects are -1 again once the program is linked (they are deleted).
struct GLSLShader {
    int vertexShader = -1;
    int fragmentShader = -1;
    int program = -1;
    std::string vertexSource;
    std::string fragmentSource;

    std::vector<GLSLSampler> samplers;

    // Built-in attribute locations (-1 when the program lacks one).
    int posAttrib = -1;       // in_Position
    int normalAttrib = -1;    // in_Normal
    int texCoordAttrib = -1;  // in_TextureCoord
    int colourAttrib = -1;    // in_Colour

    // The attribute list given by name (game shaders): the names (kept, so
    // a rebuilt program looks them up again), and the location, usage and
    // ordinal (earlier attributes of the same usage) of each, in order.
    std::vector<std::string> attribNames;
    std::vector<int> attribLocations;
    std::vector<int> attribUsages;
    std::vector<int> attribOrdinals;
    bool HasAttribList() const { return !attribLocations.empty(); }

    // Built-in uniform locations (-1 when the program lacks one).
    int u_Matrices = -1;            // zv_Matrices
    int u_BaseTexture = -1;         // zv_BaseTexture
    int u_LightingEnabled = -1;     // zv_LightingEnabled
    int u_VSFogEnabled = -1;        // zv_VS_FogEnabled
    int u_FogStart = -1;            // zv_FogStart
    int u_RcpFogRange = -1;         // zv_RcpFogRange
    int u_PSFogEnabled = -1;        // zv_PS_FogEnabled
    int u_FogColour = -1;           // zv_FogColour
    int u_AlphaTestEnabled = -1;    // zv_AlphaTestEnabled
    int u_AlphaRefValue = -1;       // zv_AlphaRefValue
    int u_AmbientColour = -1;       // u_LightEnv.ambientcol
    int u_DirLightDir = -1;         // u_LightEnv.m_dirLights_dir
    int u_DirLightColour = -1;      // u_LightEnv.m_dirLights_diffusecol
    int u_PointLightPosRange = -1;  // u_LightEnv.m_pointLights_posrange
    int u_PointLightColour = -1;    // u_LightEnv.m_pointLights_diffusecol

    // Every active uniform that is not a sampler, in the driver's order.
    std::vector<GLSLUniform> uniforms;

    // A program built at its first look-up (Shader_Get) instead of when it
    // is added: the built-in variants, most of which a game never draws
    // with, so that they cost the driver nothing until then. buildPending
    // is set while the device's resources are made and no build was tried.
    bool buildOnFirstUse = false;
    bool buildPending = false;
};

// --- The program table -------------------------------------------------------

// Builds a program from the two sources (both required) and appends it to
// the table: its program index, or -1 when it did not build. On failure
// errorOut (may be null) receives the compiler's or linker's log, and
// fragmentFailedOut (may be null) is true when the fragment stage failed and
// false otherwise; both are left alone on success. attributeNames (count
// entries; null entries allowed) is the attribute list of a game shader.
int Shader_Add(const char* vertexSource, const char* fragmentSource, std::string* errorOut, bool* fragmentFailedOut,
               int attributeCount = 0, const char* const* attributeNames = nullptr);
// The same build, without adding to the table: the record, or null.
std::unique_ptr<GLSLShader> Shader_Setup(const char* vertexSource, const char* fragmentSource,
                                         std::string* errorOut, bool* fragmentFailedOut, int attributeCount = 0,
                                         const char* const* attributeNames = nullptr);
// Compiles and links a record's sources into its GL objects and reads its
// locations and tables; false (objects left -1) when that failed.
bool Shader_Build(GLSLShader* shader, std::string* errorOut, bool* fragmentFailedOut, int attributeCount = 0,
                  const char* const* attributeNames = nullptr);
// Appends a record whose program is built at its first Shader_Get (with
// the device open); its index. A build that fails then leaves the record
// without a program (program -1), as a failed Shader_Add leaves no record.
int Shader_AddOnFirstUse(const char* vertexSource, const char* fragmentSource);
// The program of an index; null outside the table. A record added by
// Shader_AddOnFirstUse is built here when its build is pending.
GLSLShader* Shader_Get(int index);
// Number of programs in the table.
int Shader_Count();

// Fills the sampler and uniform tables of a built program (samplers get
// their texture stages: zv_BaseTexture stage 0, the others the next ones).
void InitialiseUniforms(GLSLShader* shader);
// Fills the attribute list from names: location, usage and ordinal.
void InitialisePreParsedAttribs(GLSLShader* shader, int count, const char* const* names);
// The usage of an attribute name: in_Position 1, in_Colour/in_Color (also
// followed by 0..16) 2, in_Normal 3, anything else 4.
int AttribUsageFromName(const char* name);
// Columns and rows of a GL uniform type.
int GetColumnsFromType(unsigned type);
int GetRowsFromType(unsigned type);

// The index in a program's uniform table of the uniform of that name, or -1
// when the program is not built or has no such uniform.
int Shader_FindUniform(const GLSLShader* shader, const char* name);
// The texture stage of a program's 2D sampler of that exact name, or -1.
int Shader_FindSamplerStage(const GLSLShader* shader, const char* name);

// --- Selection ---------------------------------------------------------------

// The program bound (-1: none, the built-in programs are used), the program
// to bind at the next commit, and whether they differ.
extern int g_ActiveUserShaderM;
extern int g_NextActiveUserShaderM;
extern bool g_ShaderDirtyM;

// Marks a program (-1: none) pending; the batch flushes before its next
// vertices while g_ShaderDirtyM is set.
void Shader_SetM(int program);
// Binds the pending program (called by Graphics::Flush).
void Shader_Commit();

// --- Uniforms by GL location -------------------------------------------------
// Each does nothing for location -1 or null values; otherwise it flushes the
// batch (which commits a pending program) and sets the uniform of the bound
// program: `count` elements of 1..4 components, or `count` matrices of
// dimension 2..4 (not transposed). Other component counts set nothing.
void Shader_Set_Uniform_F(int location, int components, int count, const float* values);
void Shader_Set_Uniform_I(int location, int components, int count, const int* values);
void Shader_Set_Uniform_Matrix(int location, int dimension, int count, const float* values);

// --- Resource cycle ----------------------------------------------------------

// Builds every program whose GL objects are missing again from its sources
// (one built at first use waits for its next look-up) and re-binds the
// bound program.
void InitShaderManagerResources();
// Unbinds any program and deletes every program's GL objects; the sources
// stay, so InitShaderManagerResources can build them again (no program is
// built at a look-up until then). Without an open device (the context is
// gone) only the names are forgotten.
void FreeShaderManagerResources();
// Destroys every program record and empties the table.
void DeleteShaderManagerResources();
