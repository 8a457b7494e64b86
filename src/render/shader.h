#pragma once
// The game's own shaders. The shader chunk of the game data file (SHDR)
// becomes a table of Shader records; a script names a shader by its index
// in that table. Each record is compiled into a program of the program
// table (render/shader_manager.h), which also holds the built-in programs.
//
// Selection has two steps. The script's choice (g_NextActiveUserShader) is
// applied by FlushShader, which makes it the shader in force
// (g_ActiveUserShader), marks its program pending (Shader_SetM) and feeds
// it the engine's standard uniforms; the program itself is bound at the
// next batch flush (Shader_Commit).
//
// Main thread only, with the device's context current.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Texture;

// The standard uniforms every game shader is fed when it becomes current.
enum eShaderStandardUniform : int {
    SHADER_U_Matrices = 0,        // zv_Matrices
    SHADER_U_LightsDirection,     // zv_Lights_Direction
    SHADER_U_LightsPosRange,      // zv_Lights_PosRange
    SHADER_U_LightsColour,        // zv_Lights_Colour
    SHADER_U_AmbientColour,       // zv_AmbientColour
    SHADER_U_LightingEnabled,     // zv_LightingEnabled
    SHADER_U_Count,
};

// Entry words 2 .. 9 of a shader entry: the sources. Only the GLSL pair is
// compiled on this target; the others are kept as read.
enum eShaderSource : int {
    SHADER_SRC_OtherVertex = 0,   // word 2
    SHADER_SRC_OtherFragment,     // word 3
    SHADER_SRC_GLSLVertex,        // word 4
    SHADER_SRC_GLSLFragment,      // word 5
    SHADER_SRC_Count = 8,         // words 6 .. 9 follow: other targets
};

// One game shader. Texts are copies: nothing here points into the game data.
struct Shader {
    int index = -1;  // its index in the table, the script's shader id
    std::string name;
    int type = 0;    // the entry's type word, low 31 bits (kept, not consulted)
    // Sources by eShaderSource; empty when the entry has none.
    std::array<std::optional<std::string>, SHADER_SRC_Count> sources;
    // Precompiled programs for other targets (empty: none), and the two
    // further offsets of the entry's version-2 words (0: none). Kept, not used.
    std::array<std::vector<uint8_t>, 4> precompiled;
    std::array<uint32_t, 2> furtherOffsets{};

    // The compiler's or linker's log when the build failed ("Invalid shader"
    // when it failed without one); empty when the shader built.
    std::optional<std::string> error;
    bool fragmentFailed = false;  // the failure was in the fragment stage
    // Attribute names in attribute order; an entry with offset 0 has none.
    std::vector<std::optional<std::string>> attributeNames;

    int program = -1;           // index in the program table, -1 when not built
    int baseTextureStage = -1;  // stage of zv_BaseTexture, -1 without one
    // Uniform handles of the standard uniforms (eShaderStandardUniform),
    // -1 when the program lacks one.
    std::array<int, SHADER_U_Count> standardUniforms{-1, -1, -1, -1, -1, -1};
};

// --- The table ----------------------------------------------------------------

// Number of game shaders.
extern int g_ShaderTotal;

// Reads the SHDR chunk (body and length; offsets count from fileBase) and
// replaces every game shader with its entries, each compiled when GetShader
// first hands it out. Every offset and count is checked first: a chunk that
// fails a check is refused with a "Game data: chunk SHDR: ..." line and
// leaves no shader. A shader that does not build stays in the table with its
// error text.
bool Shader_Load(uint8_t* chunk, uint32_t size, uint8_t* fileBase);
// Appends a record as the next shader (its index is set); the table owns it.
Shader* AddShader(std::unique_ptr<Shader> shader);
// Compiles one shader from its GLSL sources and attribute names and fills
// its program index, base texture stage and standard uniform handles. False
// when it did not build (error text and fragment flag as the build left them).
bool Shader_Load(Shader* shader);
// Frees every game shader and returns the selection to the built-in
// programs without touching OpenGL (at shutdown and before a new chunk).
void Shader_FreeAll();

// The shader of an id, or null outside 0 .. g_ShaderTotal - 1; a shader of
// the chunk not built yet is built first (an OpenGL context must be current).
Shader* GetShader(int id);
bool ShaderExists(int id);
// The id of the first shader with exactly that name, -1 when none.
int Shader_Find(const char* name);

// --- Selection ----------------------------------------------------------------

// The shader in force (-1: the built-in programs), the script's choice, and
// whether the two differ.
extern int g_ActiveUserShader;
extern int g_NextActiveUserShader;
extern bool g_ShaderDirty;

// Makes a shader (null: none) the script's choice.
void Shader_Set(Shader* shader);
// Applies the script's choice: flushes the batch, makes it the shader in
// force, marks its program pending and feeds it the standard uniforms (or,
// with none, puts the default texture stage back to 0).
void FlushShader();
// Marks the shader's program (null: none) pending, on the GLSL path only.
void SetShader(Shader* shader);

// --- Uniforms of the shader in force, by handle -------------------------------
// A handle is an index into the uniform table of the program of the shader
// in force. Each returns false and sets nothing when the handle is negative
// or past that table, the GLSL path is off, no shader is in force or its
// program is missing.

// count values of x, y, z, w (at most the uniform's columns) as one vector;
// the I and B forms truncate each toward zero. A count of 0 or less sets
// nothing.
bool Shader_Set_Uniform_I(int handle, int count, double x, double y, double z, double w);
bool Shader_Set_Uniform_F(int handle, int count, double x, double y, double z, double w);
bool Shader_Set_Uniform_B(int handle, int count, double x, double y, double z, double w);
// count values: vectors of the uniform's columns, or for a matrix uniform
// whole matrices (the int form converted to floats).
bool Shader_Set_Uniform_IA(int handle, int count, const int* values);
bool Shader_Set_Uniform_FA(int handle, int count, const float* values);
// count 4x4 matrices (16 floats each), for a uniform of 4 columns only.
bool Shader_Set_Uniform_Matrix_N(int handle, int count, const float* matrices);

// The uniform handle of a name in a shader, or -1.
int Shader_Get_Uniform_Handle(Shader* shader, const char* name);
// The texture stage of the shader's 2D sampler of exactly that name, or -1.
int Shader_Get_Sampler_Index(Shader* shader, const char* name);
// Binds a texture on a stage 0..7 unless it is null or already bound there
// (the batch is flushed first).
void Shader_Set_Texture(int stage, Texture* texture);
