#pragma once
// The built-in GLSL 1.20 programs and the choice of program for each draw.
//
// Four families: position and colour (SVS), with a texture coordinate (SV),
// with a normal (SVN), and with a normal and lighting (SVN_Lit). Each comes
// in variants: bit 0 fog, bit 1 alpha test, and for the lit family bits 2-3
// the light count 1, 2, 4 or 8; 28 programs in all, kept in the program
// table (render/shader_manager.h) and built when first drawn with.
//
// StartShaderBlock picks the program for a draw from the vertex layout and
// the fog, alpha-test and lighting states (or takes the game's shader in
// force), feeds its uniforms and enables its attribute arrays;
// EndShaderBlock disables them again.
//
// Main thread only, with the device's context current.
#include <string>

struct GLSLShader;
struct NativeVertexElement;
struct NativeVertexFormat;

// Program indexes of the variants; -1 while not built.
extern int SV_Shader[4];
extern int SVN_Shader[4];
extern int SVN_Lit_Shader[16];
extern int SVS_Shader[4];

// By the number of lights in use of the most used kind (0..8): the lit
// variant (light count 1 << variant) and the entries uploaded per array.
extern const int g_LightShaderVariation[9];
extern const int g_NumLightsToSet[9];

// The attribute locations enabled for the current draw.
extern int g_numActiveAttribs;
extern int g_activeAttribs[16];

// The source pieces.
extern const char* const VS_Preamble_GL;
extern const char* const PS_Preamble_GL;
extern const char* const VS_Common;
extern const char* const PS_Common;
extern const char* const SV_VertexShader;
extern const char* const SV_PixelShader;
extern const char* const SVN_VertexShader;
extern const char* const SVN_PixelShader;
extern const char* const SVN_Lit_VertexShader;
extern const char* const SVN_Lit_PixelShader;
extern const char* const SVS_VertexShader;
extern const char* const SVS_PixelShader;

// One variant's source: the preamble, "#define USE_FOG" (variant bit 0),
// "#define USE_ALPHATEST" (bit 1), for a lit program "#define MAX_VS_LIGHTS"
// with 1 << bits 2-3, then the common part and the body.
std::string GenerateShaderVariation(int variant, const char* preamble, const char* common, const char* body,
                                    bool lit);

// Enters every variant of each family whose first entry is -1 in the
// program table (the device opened, or its resources are made again); each
// variant's program is built the first time it is looked up.
void InitVertexBuilderResources();
// Forgets the variants' program indexes (the program table goes with them).
void DeleteVertexBuilderResources();

// Usage mask of a vertex format: bit 0 position, 1 colour, 2 texture
// coordinate, 3 normal. 16 gives 3, 24 gives 7, other fixed codes 15; a
// custom format the OR of its elements' usages; an unknown custom id 0.
int VertexUsageMask(int format);

// The element of a custom format that attribute i of a program's attribute
// list reads: the first element of the attribute's usage whose ordinal among
// the elements of that usage is the attribute's ordinal; null when none.
const NativeVertexElement* MatchAttribElement(const GLSLShader* program, int attrib, const NativeVertexFormat* format);

// Chooses and prepares the program for a draw of `format` and enables its
// attribute arrays; null when nothing can be drawn.
GLSLShader* StartShaderBlock(int format);
// Disables the attribute arrays StartShaderBlock enabled.
void EndShaderBlock();

// Uniform feeders (each uniform only when the program has it).
void SetFogUniforms(GLSLShader* program);
void SetAlphaTestUniforms(GLSLShader* program);
void SetTransformUniforms(GLSLShader* program);
void SetLightingUniforms(GLSLShader* program, int lightCount);
