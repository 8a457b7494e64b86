/*
 * Assembles the GLSL sources of the built-in programs, enters them in the program table and
 * prepares one of them for a draw. InitVertexBuilderResources fills the index tables through
 * BuildFamily, so it has to run before StartShaderBlock looks an index up. StartShaderBlock turns
 * the vertex layout into a usage mask, picks the user shader or a table entry, feeds uniforms from
 * the global render, matrix and light state, and enables the attribute arrays. The enabled
 * locations are kept in g_activeAttribs until EndShaderBlock disables them, so the two calls go in
 * pairs around a draw.
 */
#include "render/builtin_shaders.h"

#include <algorithm>

#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/lights.h"
#include "render/render_states.h"
#include "render/shader_manager.h"
#include "render/vertex_batch.h"

int SV_Shader[4] = {-1, -1, -1, -1};
int SVN_Shader[4] = {-1, -1, -1, -1};
int SVN_Lit_Shader[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int SVS_Shader[4] = {-1, -1, -1, -1};

// Must agree with g_NumLightsToSet entry by entry, since 1 << variation is the array size compiled
// into the program. Three used lights give variation 2, a program with 1 << 2 = 4 lights, and 4
// entries uploaded.
const int g_LightShaderVariation[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
// Whole arrays are uploaded, including unused entries, because a uniform keeps its value between
// draws and a light of an earlier draw would otherwise go on shining. With no light in use one
// blank entry is still sent, which leaves the ambient colour alone.
const int g_NumLightsToSet[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};

// Written by EnableAttrib and reset by both StartShaderBlock and EndShaderBlock; it is also the
// next free slot in g_activeAttribs.
int g_numActiveAttribs = 0;
int g_activeAttribs[16] = {};

// --- Sources -------------------------------------------------------------------

const char* const VS_Preamble_GL = "#version 120\n#define LOWPREC\n";
// The version directive has to come before other source text, so the preamble is the first piece.
// LOWPREC is defined as nothing, which lets the bodies carry precision marks that vanish here.
const char* const PS_Preamble_GL = "#version 120\n#define LOWPREC\n";

// The MATRIX_ numbers are positions in the array SetTransformUniforms uploads. DoLighting negates
// the world normal, so a light direction is the way the light travels: direction (0,0,1) fully
// lights a surface facing (0,0,-1). Point lights cut off sharply at their range while
// MIRROR_WIN32_LIGHTING_EQUATION is defined. Ambient is added after the vertex colour is
// multiplied in, so it is not tinted, and the vertex alpha is put back last because the sums
// disturb it.
const char* const VS_Common = R"(
#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5

uniform mat4 zv_Matrices[MATRICES_MAX];
uniform bool zv_LightingEnabled;
uniform bool zv_VS_FogEnabled;
uniform float zv_FogStart;
uniform float zv_RcpFogRange;

#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION

struct LightEnv
{
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;

float CalcFogFactor(vec4 pos)
{
#ifdef USE_FOG
    vec4 viewpos = zv_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - zv_FogStart) * zv_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 ws_normal, vec4 dir, vec4 diffusecol)
{
    float dotresult = dot(ws_normal, dir.xyz);
    return max(0.0, dotresult) * diffusecol;
}

vec4 DoPointLight(vec3 ws_pos, vec3 ws_normal, vec4 posrange, vec4 diffusecol)
{
    vec3 diffvec = ws_pos - posrange.xyz;
    float veclen = length(diffvec);
    diffvec /= veclen;
#ifdef MIRROR_WIN32_LIGHTING_EQUATION
    float atten = veclen < posrange.w ? 1.0 : 0.0;
#else
    float atten = clamp(1.0 - veclen / posrange.w, 0.0, 1.0);
#endif
    float dotresult = dot(ws_normal, diffvec);
    return max(0.0, dotresult) * atten * diffusecol;
}

vec4 DoLighting(vec4 vertexcolour, vec4 objectspacepos, vec3 objectspacenormal)
{
    vec3 wsnormal = -normalize((zv_Matrices[MATRIX_WORLD] * vec4(objectspacenormal, 0.0)).xyz);
    vec3 wspos = (zv_Matrices[MATRIX_WORLD] * objectspacepos).xyz;
    vec4 accumcol = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoDirLight(wsnormal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; i++)
        accumcol += DoPointLight(wspos, wsnormal, u_LightEnv.m_pointLights_posrange[i],
                                 u_LightEnv.m_pointLights_diffusecol[i]);
    accumcol *= vertexcolour;
    accumcol += u_LightEnv.ambientcol;
    accumcol = min(vec4(1.0), accumcol);
    accumcol.a = vertexcolour.a;
    return accumcol;
}
)";

// The alpha test discards a pixel whose alpha equals the reference, so reference 0 drops just the
// fully transparent ones. Fog blends colour and leaves alpha alone: a factor of 0.25 keeps 75% of
// the pixel's colour and takes 25% of the fog's. Without the defines both helpers do nothing, so
// the bodies can call them unconditionally.
const char* const PS_Common = R"(
uniform sampler2D zv_BaseTexture;
uniform bool zv_PS_FogEnabled;
uniform LOWPREC vec4 zv_FogColour;
uniform bool zv_AlphaTestEnabled;
uniform LOWPREC float zv_AlphaRefValue;

void DoAlphaTest(LOWPREC vec4 SrcColour)
{
#ifdef USE_ALPHATEST
    if (SrcColour.a <= zv_AlphaRefValue)
        discard;
#endif
}

LOWPREC vec4 DoFog(LOWPREC vec4 SrcColour, float fogval)
{
#ifdef USE_FOG
    SrcColour.rgb = mix(SrcColour.rgb, zv_FogColour.rgb, clamp(fogval, 0.0, 1.0));
#endif
    return SrcColour;
}
)";

// The fog varying is written in the variants without fog too, as 0.0 from CalcFogFactor, so the
// vertex and pixel halves declare the same varyings whatever the variant.
const char* const SV_VertexShader = R"(
attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;

varying vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 objectspacepos = vec4(in_Position, 1.0);
    float fog = CalcFogFactor(objectspacepos);
    gl_Position = zv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
    v_fFog = fog;
}
)";

const char* const SV_PixelShader = R"(
varying vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    LOWPREC vec4 col = v_vColour * texture2D(zv_BaseTexture, v_vTexcoord);
    DoAlphaTest(col);
    col = DoFog(col, v_fFog);
    gl_FragColor = col;
}
)";

// Without lighting the normal has no effect, so vertices that carry one are drawn with the sources
// of the SV family, which do not declare in_Normal.
const char* const SVN_VertexShader = SV_VertexShader;
const char* const SVN_PixelShader = SV_PixelShader;

// Differs from the unlit body in taking in_Normal and passing the vertex colour through
// DoLighting; light is worked out per vertex and interpolated, so the pixel half can be shared.
const char* const SVN_Lit_VertexShader = R"(
attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;

varying vec2 v_vTexcoord;
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 objectspacepos = vec4(in_Position, 1.0);
    float fog = CalcFogFactor(objectspacepos);
    gl_Position = zv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, objectspacepos, in_Normal);
    v_vTexcoord = in_TextureCoord;
    v_fFog = fog;
}
)";

const char* const SVN_Lit_PixelShader = SV_PixelShader;

// Layouts without texture coordinates need their own pair, because the SV pixel body multiplies by
// a texture sample and there is no coordinate to sample with.
const char* const SVS_VertexShader = R"(
attribute vec3 in_Position;
attribute LOWPREC vec4 in_Colour;

varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    vec4 objectspacepos = vec4(in_Position, 1.0);
    float fog = CalcFogFactor(objectspacepos);
    gl_Position = zv_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * objectspacepos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_fFog = fog;
}
)";

const char* const SVS_PixelShader = R"(
varying LOWPREC vec4 v_vColour;
varying float v_fFog;

void main()
{
    LOWPREC vec4 col = v_vColour;
    DoAlphaTest(col);
    col = DoFog(col, v_fFog);
    gl_FragColor = col;
}
)";

namespace {

// The number of lights in use of the most used kind.
int MaxUsedLights()
{
    // Used directly as an index into the nine-entry light tables, so it has to stay within 0..8.
    return g_MaxUsedLights;
}

// Stores the program index of variant v at table[v]; StartShaderBlock computes the same number
// from the current states, so the bit layout of a variant must change in both places.
void BuildFamily(int* table, int variants, const char* vertexBody, const char* pixelBody, bool lit)
{
    // The first entry stands for the whole family, so a repeated call leaves a filled table alone
    // instead of entering the programs a second time.
    if (table[0] != -1) return;
    for (int v = 0; v < variants; ++v) {
        const std::string vs = GenerateShaderVariation(v, VS_Preamble_GL, VS_Common, vertexBody, lit);
        const std::string ps = GenerateShaderVariation(v, PS_Preamble_GL, PS_Common, pixelBody, lit);
        table[v] = Shader_AddOnFirstUse(vs.c_str(), ps.c_str());
    }
}

void EnableAttrib(int location)
{
    // A location of -1 means the program does not use that attribute. The upper bound is the size
    // of g_activeAttribs; an array enabled without being recorded could not be disabled by
    // EndShaderBlock.
    if (location < 0 || g_numActiveAttribs >= 16) return;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    g_activeAttribs[g_numActiveAttribs++] = location;
}

}  // namespace

// The defines come between preamble and common part because the common part tests them, including
// its own default for MAX_VS_LIGHTS. Lit variant 11 is binary 1011: bits 0 and 1 add fog and alpha
// test, and bits 2-3 hold 2, so the light count is 1 << 2 = 4. A null piece is left out.
std::string GenerateShaderVariation(int variant, const char* preamble, const char* common, const char* body,
                                    bool lit)
{
    std::string source = preamble != nullptr ? preamble : "";
    if ((variant & 1) != 0) source += "#define USE_FOG\n";
    if ((variant & 2) != 0) source += "#define USE_ALPHATEST\n";
    if (lit) source += "#define MAX_VS_LIGHTS " + std::to_string(1 << (variant >> 2 & 3)) + "\n";
    if (common != nullptr) source += common;
    if (body != nullptr) source += body;
    return source;
}

void InitVertexBuilderResources()
{
    BuildFamily(SV_Shader, 4, SV_VertexShader, SV_PixelShader, false);
    BuildFamily(SVN_Shader, 4, SVN_VertexShader, SVN_PixelShader, false);
    BuildFamily(SVN_Lit_Shader, 16, SVN_Lit_VertexShader, SVN_Lit_PixelShader, true);
    BuildFamily(SVS_Shader, 4, SVS_VertexShader, SVS_PixelShader, false);
}

// Putting -1 back is what makes the next InitVertexBuilderResources fill the tables again, as
// BuildFamily skips a family whose first entry is set.
void DeleteVertexBuilderResources()
{
    for (int& i : SV_Shader) i = -1;
    for (int& i : SVN_Shader) i = -1;
    for (int& i : SVN_Lit_Shader) i = -1;
    for (int& i : SVS_Shader) i = -1;
}

int VertexUsageMask(int format)
{
    if ((format & VF_CustomBit) == 0) {
        if (format == VF_PosColour) return 3;
        if (format == VF_PosColourTex) return 7;
        return 15;
    }
    const NativeVertexFormat* native = FindNativeVertexFormat(format);
    if (native == nullptr) return 0;
    // Several elements of one usage set the same bit, and usages outside these four add nothing.
    // Position, colour and texture coordinate give 1 + 2 + 4 = 7, the same mask as the fixed
    // format, so such a custom layout draws with the same family.
    int mask = 0;
    for (const NativeVertexElement& e : native->elements) {
        switch (e.usage) {
            case ATTRIB_Position: mask |= 1; break;
            case ATTRIB_Colour: mask |= 2; break;
            case ATTRIB_Normal: mask |= 8; break;
            case ATTRIB_TexCoord: mask |= 4; break;
            default: break;
        }
    }
    return mask;
}

const NativeVertexElement* MatchAttribElement(const GLSLShader* program, int attrib, const NativeVertexFormat* format)
{
    // The bound is taken from attribUsages and then used for attribOrdinals as well, so the two
    // lists must have equal length.
    if (program == nullptr || format == nullptr || attrib < 0 ||
        static_cast<size_t>(attrib) >= program->attribUsages.size())
        return nullptr;
    const int usage = program->attribUsages[static_cast<size_t>(attrib)];
    const int ordinal = program->attribOrdinals[static_cast<size_t>(attrib)];
    for (const NativeVertexElement& e : format->elements)
        if (e.usage == usage && e.ordinal == ordinal) return &e;
    return nullptr;
}

// The shader computes (z - start) * reciprocal range, so the division is done once here. Start 100
// and end 300 give 1 / 200 = 0.005, and a depth of 200 then gets fog factor 0.5. An end at or
// before the start uses 1.0, which avoids dividing by zero.
void SetFogUniforms(GLSLShader* p)
{
    if (p == nullptr) return;
    const int on = g_FogState ? 1 : 0;
    if (p->u_VSFogEnabled >= 0) glUniform1i(p->u_VSFogEnabled, on);
    if (p->u_PSFogEnabled >= 0) glUniform1i(p->u_PSFogEnabled, on);
    if (p->u_FogStart >= 0) glUniform1f(p->u_FogStart, g_FogStart);
    if (p->u_RcpFogRange >= 0) {
        const float range = g_FogEnd - g_FogStart;
        glUniform1f(p->u_RcpFogRange, range > 0.0f ? 1.0f / range : 1.0f);
    }
    if (p->u_FogColour >= 0) glUniform4fv(p->u_FogColour, 1, g_FogCol);
}

void SetAlphaTestUniforms(GLSLShader* p)
{
    if (p == nullptr) return;
    if (p->u_AlphaTestEnabled >= 0) glUniform1i(p->u_AlphaTestEnabled, g_AlphaTestEnable ? 1 : 0);
    // The reference is kept as a 0..255 number while the shader compares alpha in 0..1: 128
    // becomes about 0.502.
    if (p->u_AlphaRefValue >= 0) glUniform1f(p->u_AlphaRefValue, static_cast<float>(g_AlphaRef) * (1.0f / 255.0f));
}

void SetTransformUniforms(GLSLShader* p)
{
    // The upload reads MATRIX_MAX matrices through a pointer to the first one's floats, which
    // works only while they lie back to back without padding. GL_FALSE sends them as stored, not
    // transposed.
    static_assert(sizeof(m_CurrentMatrix) == sizeof(float) * 16 * MATRIX_MAX, "matrices are uploaded as one array");
    if (p != nullptr && p->u_Matrices >= 0)
        glUniformMatrix4fv(p->u_Matrices, MATRIX_MAX, GL_FALSE, m_CurrentMatrix[0].m);
}

void SetLightingUniforms(GLSLShader* p, int lightCount)
{
    if (p == nullptr || lightCount <= 0) return;
    // The local arrays hold eight entries, and lightCount is used below both as fill limit and as
    // upload count.
    if (lightCount > 8) lightCount = 8;
    // Directional entries (direction, range) and point entries (position,
    // range) of the lights that are on, each kind packed from its first
    // entry, with their colours; the entries past them are padded with a
    // harmless direction and no colour.
    float dirs[8][4];
    float dirColours[8][4] = {};
    float points[8][4];
    float pointColours[8][4] = {};
    for (int i = 0; i < 8; ++i) {
        dirs[i][0] = 0.0f;
        dirs[i][1] = 1.0f;
        dirs[i][2] = 0.0f;
        dirs[i][3] = 1.0f;
        points[i][0] = 0.0f;
        points[i][1] = 1.0f;
        points[i][2] = 0.0f;
        points[i][3] = 1.0f;
    }
    int numDirs = 0;
    int numPoints = 0;
    for (int i = 0; i < kMaxLights; ++i) {
        // Bit i of g_LightFlags switches light i on. With lights 0 and 5 directional and light 2 a
        // point light, the directional entries 0 and 1 take lights 0 and 5, and point entry 0
        // takes light 2. Lights beyond lightCount of their kind are dropped.
        if ((g_LightFlags & (1u << i)) == 0) continue;
        if (g_LightTypes[i] == 0 && numDirs < lightCount) {
            float* d = dirs[numDirs];
            d[0] = g_LightPos[i][0];
            d[1] = g_LightPos[i][1];
            d[2] = g_LightPos[i][2];
            d[3] = g_LightRange[i];
            std::copy(g_LightColour[i], g_LightColour[i] + 4, dirColours[numDirs++]);
        } else if (g_LightTypes[i] == 1 && numPoints < lightCount) {
            float* d = points[numPoints];
            d[0] = g_LightPos[i][0];
            d[1] = g_LightPos[i][1];
            d[2] = g_LightPos[i][2];
            d[3] = g_LightRange[i];
            std::copy(g_LightColour[i], g_LightColour[i] + 4, pointColours[numPoints++]);
        }
    }
    // Both kinds get lightCount entries, even if one kind has no light on, because the shader
    // loops over both arrays to the same compiled size.
    const float* ambient = g_LightAmbient;
    if (p->u_AmbientColour >= 0) glUniform4fv(p->u_AmbientColour, 1, ambient);
    if (p->u_DirLightDir >= 0) glUniform4fv(p->u_DirLightDir, lightCount, &dirs[0][0]);
    if (p->u_DirLightColour >= 0) glUniform4fv(p->u_DirLightColour, lightCount, &dirColours[0][0]);
    if (p->u_PointLightPosRange >= 0) glUniform4fv(p->u_PointLightPosRange, lightCount, &points[0][0]);
    if (p->u_PointLightColour >= 0) glUniform4fv(p->u_PointLightColour, lightCount, &pointColours[0][0]);
}

// The returned program is bound and has its attribute arrays enabled. The null returns come before
// an array is enabled, so nothing is left to undo then.
GLSLShader* StartShaderBlock(int format)
{
    g_numActiveAttribs = 0;
    const int mask = VertexUsageMask(format);

    GLSLShader* program = nullptr;
    GLSLShader* user = Shader_Get(g_ActiveUserShaderM);
    if (user != nullptr && user->program >= 0) {
        // The game's shader is bound already and gets its standard uniforms
        // when it becomes current.
        program = user;
    } else {
        // The low two bits of the variant number, as GenerateShaderVariation reads them: fog alone
        // is 1, alpha test alone 2, both 3.
        const int v = (g_FogState ? 1 : 0) + (g_AlphaTestEnable ? 2 : 0);
        int index = -1;
        int lightCount = 0;
        switch (mask) {
            case 15:
                if (g_LightingEnable) {
                    const int used = MaxUsedLights();
                    // Light variation sits above the two state bits, hence the factor 4. Five used
                    // lights with fog on give 4 * 3 + 1 = 13.
                    index = SVN_Lit_Shader[4 * g_LightShaderVariation[used] + v];
                    lightCount = g_NumLightsToSet[used];
                } else {
                    index = SVN_Shader[v];
                }
                break;
            case 7: index = SV_Shader[v]; break;
            case 3: index = SVS_Shader[v]; break;
            // Masks such as 1 (position alone) match no built-in family, so such a layout can be
            // drawn only with a user shader.
            default: return nullptr;
        }
        program = Shader_Get(index);
        if (program == nullptr || program->program < 0) return nullptr;
        glUseProgram(static_cast<GLuint>(program->program));
        // Uniforms belong to the bound program, so glUseProgram has to come first.
        SetTransformUniforms(program);
        if (lightCount > 0) SetLightingUniforms(program, lightCount);
    }
    if (g_FogState) SetFogUniforms(program);
    // Nothing is uploaded while alpha testing is off.
    if (g_AlphaTestEnable) SetAlphaTestUniforms(program);

    // With a custom format and an attribute list, arrays are enabled per attribute that finds a
    // matching element, which handles several texture coordinates. Otherwise the mask picks among
    // the four standard attributes, and EnableAttrib skips those the program lacks.
    const NativeVertexFormat* native = (format & VF_CustomBit) != 0 ? FindNativeVertexFormat(format) : nullptr;
    if (native != nullptr && program->HasAttribList()) {
        for (size_t i = 0; i < program->attribLocations.size(); ++i)
            if (MatchAttribElement(program, static_cast<int>(i), native) != nullptr)
                EnableAttrib(program->attribLocations[i]);
    } else {
        if ((mask & 1) != 0) EnableAttrib(program->posAttrib);
        if ((mask & 8) != 0) EnableAttrib(program->normalAttrib);
        if ((mask & 2) != 0) EnableAttrib(program->colourAttrib);
        if ((mask & 4) != 0) EnableAttrib(program->texCoordAttrib);
    }
    return program;
}

// Relies on the list left by StartShaderBlock; clearing the count makes a second call harmless.
void EndShaderBlock()
{
    for (int i = 0; i < g_numActiveAttribs; ++i) glDisableVertexAttribArray(static_cast<GLuint>(g_activeAttribs[i]));
    g_numActiveAttribs = 0;
}
