// The built-in programs on a real headless Mesa context: all variants build,
// the program each draw gets from its vertex layout and the fog, alpha-test
// and lighting states, the uniforms fed to it, and fog read back in pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gl_context.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/builtin_shaders.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/shader_manager.h"
#include "render/vertex_batch.h"

namespace {

using test_support::PackRGBA;

constexpr int kSize = 64;

// Opens a 64 x 64 device for each test. The tests share one pattern: set render states, flush so
// that they are applied, then either start a shader block by hand to inspect the chosen program or
// draw and read a pixel back.
class BuiltinShaders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_device.open()); }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave a shader block open, so it is closed here
        // before the vertex buffers are reset.
        EndShaderBlock();
        Graphics::ResetVBuffers();
    }

    // Tests count y from the top while ReadPixel counts from the bottom: y = 8 becomes row 64 - 1
    // - 8 = 55.
    uint32_t Pixel(int x, int y) { return m_device.gl().ReadPixel(x, kSize - 1 - y); }

    // Sets fog, alpha test and lighting and applies them.
    static void States(bool fog, bool alphaTest, bool lighting)
    {
        g_States.SetRenderState(RS_FogEnable, fog ? 1 : 0);
        g_States.SetRenderState(RS_AlphaTestEnable, alphaTest ? 1 : 0);
        g_States.SetRenderState(RS_Lighting, lighting ? 1 : 0);
        Graphics::Flush();
    }

    static float Uniform(const GLSLShader* p, const char* name, int component = 0)
    {
        // glGetUniformfv writes the whole uniform whatever component is wanted, so there is room
        // for the 16 floats of a 4 x 4 matrix. A name that is not an active uniform has location
        // -1; that fails the check, and 0 is returned.
        float values[16] = {};
        const GLint location = glGetUniformLocation(static_cast<GLuint>(p->program), name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0) glGetUniformfv(static_cast<GLuint>(p->program), location, values);
        return values[component];
    }

    test_support::RecordingConsole& Console() { return m_device.console(); }

    test_support::DeviceOn m_device{kSize, kSize};
};

TEST_F(BuiltinShaders, EveryVariantOfEveryFamilyIsBuilt)
{
    std::set<int> indexes;
    auto collect = [&](const int* table, int count) {
        for (int i = 0; i < count; ++i) {
            const GLSLShader* p = Shader_Get(table[i]);
            ASSERT_NE(p, nullptr) << i;
            EXPECT_GE(p->program, 0);
            indexes.insert(table[i]);
        }
    };
    collect(SV_Shader, 4);
    collect(SVN_Shader, 4);
    collect(SVN_Lit_Shader, 16);
    collect(SVS_Shader, 4);
    // A set drops repeats, so 4 + 4 + 16 + 4 = 28 also proves that no two table entries share a
    // shader.
    EXPECT_EQ(indexes.size(), 28u);
    EXPECT_FALSE(Console().Contains("Error compiling shader"));
}

TEST_F(BuiltinShaders, AVariantIsBuiltTheFirstTimeADrawAsksForIt)
{
    // A name that is no program makes the query fail.
    auto livePrograms = [] {
        int count = 0;
        for (GLuint name = 1; name < 1024; ++name) {
            GLint linked = 0;
            glGetProgramiv(name, GL_LINK_STATUS, &linked);
            // glGetError clears the error it returns, so a bad name does not spoil the query of
            // the next one. Names of shader objects fail as well, which leaves programs as the
            // ones counted.
            if (glGetError() == GL_NO_ERROR) ++count;
        }
        return count;
    };
    const int before = livePrograms();
    // Lit and fogged: a variant nothing drew with while the device opened.
    for (int draw = 0; draw < 2; ++draw) {
        States(true, false, true);
        ASSERT_NE(StartShaderBlock(VF_PosNormalColourTex), nullptr);
        EndShaderBlock();
        // The first draw adds one program and the second finds it already built, so both rounds
        // expect the same count.
        EXPECT_EQ(livePrograms(), before + 1) << "draw " << draw;
    }
}

TEST_F(BuiltinShaders, EachDrawGetsTheVariantOfItsLayoutAndStates)
{
    // The entry is 1 for fog plus 2 for alpha test, so both together give entry 3. Lighting moves
    // a draw to the lit table if the layout has a normal; the VF_PosColour row with lighting on
    // stays in SVS_Shader.
    struct Case {
        int format;
        bool fog, alphaTest, lighting;
        const int* table;
        int entry;
    };
    const Case cases[] = {
        {VF_PosColour, false, false, false, SVS_Shader, 0},
        {VF_PosColourTex, false, false, false, SV_Shader, 0},
        {VF_PosNormalColourTex, false, false, false, SVN_Shader, 0},
        {VF_PosNormalColourTex, false, false, true, SVN_Lit_Shader, 0},
        {VF_PosColourTex, true, false, false, SV_Shader, 1},
        {VF_PosColourTex, false, true, false, SV_Shader, 2},
        {VF_PosColourTex, true, true, false, SV_Shader, 3},
        {VF_PosColour, true, true, true, SVS_Shader, 3},
        {VF_PosNormalColourTex, true, false, true, SVN_Lit_Shader, 1},
    };
    for (const Case& c : cases) {
        States(c.fog, c.alphaTest, c.lighting);
        GLSLShader* p = StartShaderBlock(c.format);
        EXPECT_EQ(p, Shader_Get(c.table[c.entry])) << c.format << " fog " << c.fog << " alpha " << c.alphaTest
                                                     << " lit " << c.lighting;
        GLint bound = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
        // The EXPECT above does not stop the test, so a null shader still gets this far and must
        // not be dereferenced.
        if (p != nullptr) {
            EXPECT_EQ(bound, p->program);
        }
        // Position, colour, then texture coordinate and normal by layout.
        const int attribs = c.format == VF_PosColour ? 2 : c.format == VF_PosColourTex ? 3 : c.lighting ? 4 : 3;
        EXPECT_EQ(g_numActiveAttribs, attribs);
        EndShaderBlock();
        EXPECT_EQ(g_numActiveAttribs, 0);
    }
}

TEST_F(BuiltinShaders, FeedsTransformAlphaTestFogAndLightUniforms)
{
    GR_D3D_Set_Alpha_Test_Enable(true);
    GR_D3D_Set_Alpha_Test_Ref(128);
    GR_D3D_Set_Fog(true, 0x00FF00, 10, 10);
    Graphics::Flush();
    GLSLShader* p = StartShaderBlock(VF_PosColourTex);
    ASSERT_EQ(p, Shader_Get(SV_Shader[3]));
    // The alpha reference reaches the shader as a fraction of 255, so 128 arrives as about 0.502.
    EXPECT_FLOAT_EQ(Uniform(p, "zv_AlphaRefValue"), 128.0f / 255.0f);
    // Fog whose end equals its start.
    EXPECT_FLOAT_EQ(Uniform(p, "zv_RcpFogRange"), 1.0f);
    EXPECT_FLOAT_EQ(Uniform(p, "zv_FogStart"), 10.0f);
    EXPECT_FLOAT_EQ(Uniform(p, "zv_FogColour", 1), 1.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(Uniform(p, "zv_Matrices[4]", i), m_CurrentMatrix[MATRIX_WORLD_VIEW_PROJECTION].m[i]) << i;
    EndShaderBlock();

    GR_D3D_Set_Fog(true, 0x00FF00, 0, 4);
    Graphics::Flush();
    p = StartShaderBlock(VF_PosColourTex);
    ASSERT_NE(p, nullptr);
    // The shader is fed the reciprocal of the fog range: 1 / (4 - 0) = 0.25. The equal distances
    // 10 and 10 above would divide by zero, and 1 is used there instead.
    EXPECT_FLOAT_EQ(Uniform(p, "zv_RcpFogRange"), 0.25f);
    EndShaderBlock();

    // Lighting with no lights in use: the one-light variant, its entries
    // padded with direction (0, 1, 0, 1) and no colour.
    States(false, false, true);
    p = StartShaderBlock(VF_PosNormalColourTex);
    ASSERT_EQ(p, Shader_Get(SVN_Lit_Shader[0]));
    const float padding[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Uniform(p, "u_LightEnv.m_dirLights_dir[0]", i), padding[i]);
        EXPECT_FLOAT_EQ(Uniform(p, "u_LightEnv.m_pointLights_posrange[0]", i), padding[i]);
        EXPECT_FLOAT_EQ(Uniform(p, "u_LightEnv.m_dirLights_diffusecol[0]", i), 0.0f);
    }
    EndShaderBlock();
}

TEST_F(BuiltinShaders, FogMixesTheFogColourByDistance)
{
    // The 2D camera sits 16000 in front of the room: fog from 0 to 1 is
    // complete there, fog from 16000 on has not begun.
    struct Case {
        int start, end;
        uint32_t pixel;
    };
    for (const Case c : {Case{0, 1, PackRGBA(0, 0, 255, 255)}, Case{16000, 20000, PackRGBA(255, 0, 0, 255)}}) {
        // Fog colours keep red in the low byte, so 0xFF0000 is blue and complete fog reads back as
        // (0, 0, 255).
        GR_D3D_Set_Fog(true, 0xFF0000, c.start, c.end);
        Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PR_TRIANGLESTRIP, nullptr, VF_PosColour, 4));
        ASSERT_NE(v, nullptr);
        const uint32_t red = PackRGBA(255, 0, 0, 255);
        v[0] = {0, 0, 0, red};
        v[1] = {16, 0, 0, red};
        v[2] = {0, 16, 0, red};
        v[3] = {16, 16, 0, red};
        Graphics::Flush();
        EXPECT_EQ(Pixel(8, 8), c.pixel) << c.start << ".." << c.end;
    }
}

TEST_F(BuiltinShaders, CustomFormatsDrawOnlyWithPositionAndColour)
{
    // A usage of 1 marks the position and 2 the colour, as the fill loop below shows. The mask
    // joins the usages: 1 and 2 give 3, which is drawn; 1 and 4 give 5, which has no colour and is
    // refused.
    struct Case {
        int id;
        std::vector<NativeVertexElement> elements;
        int mask;
        bool drawn;
    };
    // Colour first, position after it: attributes follow usages, not order.
    const Case cases[] = {
        {VF_CustomBit | 1, {{2, 0, 4, GL_UNSIGNED_BYTE, true, 0}, {1, 4, 3, GL_FLOAT, false, 0}}, 3, true},
        {VF_CustomBit | 2, {{1, 0, 3, GL_FLOAT, false, 0}, {4, 12, 2, GL_FLOAT, false, 0}}, 5, false},
    };
    for (const Case& c : cases) {
        NativeVertexFormat format;
        format.stride = 20;
        format.elements = c.elements;
        RegisterNativeVertexFormat(c.id, format);
        EXPECT_EQ(VertexUsageMask(c.id), c.mask);

        // Six vertices of a quad over (0, 0)..(16, 16), red where a colour is.
        uint8_t bytes[6 * 20] = {};
        const float corners[6][2] = {{0, 0}, {16, 0}, {16, 16}, {16, 16}, {0, 16}, {0, 0}};
        for (int i = 0; i < 6; ++i) {
            uint8_t* vertex = bytes + i * 20;
            for (const NativeVertexElement& e : c.elements) {
                if (e.usage == 1) {
                    const float position[3] = {corners[i][0], corners[i][1], 0};
                    std::memcpy(vertex + e.offset, position, sizeof position);
                } else if (e.usage == 2) {
                    const uint32_t red = PackRGBA(255, 0, 0, 255);
                    std::memcpy(vertex + e.offset, &red, sizeof red);
                }
            }
        }
        Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
        Graphics::DrawArrayEx(PR_TRIANGLELIST, 6, bytes, c.id);
        EXPECT_EQ(Pixel(8, 8), c.drawn ? PackRGBA(255, 0, 0, 255) : PackRGBA(0, 0, 0, 255)) << c.mask;
        if (!c.drawn) {
            // A refused format gets no shader at all, which is why the window keeps its cleared
            // black.
            EXPECT_EQ(StartShaderBlock(c.id), nullptr);
        }
        UnregisterNativeVertexFormat(c.id);
    }
    EXPECT_EQ(VertexUsageMask(VF_CustomBit | 1), 0);
}

TEST_F(BuiltinShaders, VariantSourcesCarryTheirDefines)
{
    // Bit 0 of the variant stands for fog and bit 1 for alpha test. In lit variants the bits above
    // them give the light count as a power of two: 2 | (3 << 2) = 14 means alpha test, no fog and
    // 1 << 3 = 8 lights.
    struct Case {
        int variant;
        bool lit;
        bool fog, alphaTest;
        const char* lights;
    };
    const Case cases[] = {
        {0, false, false, false, nullptr},
        {1, false, true, false, nullptr},
        {3, true, true, true, "#define MAX_VS_LIGHTS 1\n"},
        {2 | (3 << 2), true, false, true, "#define MAX_VS_LIGHTS 8\n"},
        {1 << 2, true, false, false, "#define MAX_VS_LIGHTS 2\n"},
    };
    for (const Case& c : cases) {
        const std::string s = GenerateShaderVariation(c.variant, "PRE\n", "COMMON\n", "BODY\n", c.lit);
        // A define affects just the text after it, so the defines must stand ahead of the common
        // part and the body that test them.
        std::string expected = "PRE\n";
        if (c.fog) expected += "#define USE_FOG\n";
        if (c.alphaTest) expected += "#define USE_ALPHATEST\n";
        if (c.lights != nullptr) expected += c.lights;
        expected += "COMMON\nBODY\n";
        EXPECT_EQ(s, expected) << c.variant;
    }
}

}  // namespace
