// The game's shaders on a real headless Mesa context: shaders packed into a
// SHDR chunk by the packer, compiled, selected and fed through the shader_*
// built-ins called by name as game code calls them; uniform values read back
// from OpenGL and drawn pixels read back from the framebuffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "graphics_device.h"
#include "real_value.h"
#include "recording_console.h"
#include "render/builtins_shader.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/shader.h"
#include "render/shader_manager.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "code/game_data.h"
#include "value/array.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

using test_support::PackRGBA;

// A JSON string of GLSL text.
std::string Json(const std::string& text)
{
    // Escapes newlines and double quotes and copies other characters as they are, so a shader text
    // with a backslash or a tab would not survive as valid JSON. The text a"b followed by a
    // newline becomes "a\"b\n", outer quotes included.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

// Shared by the four shaders that have GLSL sources. Colour and texture coordinate are declared
// but not passed on, so a drawn pixel depends on the fragment shader alone, and the position goes
// through element 4 of zv_Matrices.
const char kVertex[] = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 zv_Matrices[5];
void main()
{
    gl_Position = zv_Matrices[4] * vec4(in_Position, 1.0);
}
)";

// Ignores the vertex colour, so a pixel in u_colour shows that this program drew it and not a
// built-in one.
const char kColourFragment[] = R"(#version 120
uniform vec4 u_colour;
void main()
{
    gl_FragColor = u_colour;
}
)";

// Two samplers, the ordinary one declared first, and uniforms of the shapes
// the setters treat differently.
const char kSamplerFragment[] = R"(#version 120
uniform sampler2D s_extra;
uniform sampler2D zv_BaseTexture;
uniform vec2 u_pair;
uniform vec3 u_triples[4];
uniform mat2 u_twoByTwo[2];
uniform mat4 u_world;
uniform mat4 u_many[2];
uniform int u_count;
uniform vec4 zv_AmbientColour;
uniform bool zv_LightingEnabled;
void main()
{
    vec4 c = texture2D(s_extra, u_pair) + texture2D(zv_BaseTexture, u_pair);
    c.xyz += u_triples[0] + u_triples[1] + u_triples[2] + u_triples[3];
    c.xy += u_twoByTwo[0][0] + u_twoByTwo[1][1] + (u_world * u_many[0] * u_many[1])[3].xy;
    c.x += float(u_count);
    c += zv_AmbientColour;
    if (zv_LightingEnabled) c.y += 1.0;
    gl_FragColor = c;
}
)";

// Samples at a fixed point, so the texture coordinates of the quad, all zero in DrawLeftHalf, have
// no effect.
const char kOneSamplerFragment[] = R"(#version 120
uniform sampler2D s_only;
void main()
{
    gl_FragColor = texture2D(s_only, vec2(0.5));
}
)";

// The undeclared name makes compilation fail, and the test looks for that name in the stored error
// text.
const char kBrokenFragment[] = R"(#version 120
void main()
{
    gl_FragColor = not_declared;
}
)";

// Shader ids in the packed chunk; the last has no GLSL sources.
enum { kColour = 0, kSamplers = 1, kOneSampler = 2, kBroken = 3, kNoSources = 4, kShaderCount = 5 };

// Gives each test its own device, function table and loaded shaders, because the renderer, the
// table and the error hooks are globals that would otherwise carry state from one test to the
// next.
class UserShader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An error that asks to end the process is recorded as an exit status instead, so a test
        // can go on and assert that none was asked for.
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        aborterror = false;
        test_support::ExitStatuses().clear();
        // The context has to exist before LoadShaders, which compiles GLSL. If opening fails, the
        // assertion leaves SetUp and googletest skips the test body but still runs TearDown.
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        InitShaderFunctions();
        LoadShaders();
    }

    void TearDown() override
    {
        // The values handed out by Text and Array are copies of the ones kept here. Only the kept
        // copy is released, once, so callers must not free theirs.
        for (RValue& v : m_keep) FREE_RValue(&v);
        // The built-in programs are back in force before the device closes.
        Shader_FreeAll();
        // Vertices still waiting in the batch are drawn while the context exists; after the reset
        // below there is nothing to draw them with.
        Graphics::Flush();
        m_device.reset();
        FINALIZE_Code_Function();
        test_support::ForgetGameData();
        // These globals outlive the fixture, so other tests in the same binary get the ordinary
        // exit behaviour back.
        g_pfnErrorExit = std::exit;
        g_fNoErrorWindow = false;
        aborterror = false;
    }

    // Packs the JSON into m_file and loads it through the chunk reader, so the tests depend on the
    // packer as well as on the loader.
    void LoadShaders()
    {
        const std::string vertex = Json(kVertex);
        // The order of the objects gives the shader ids, so it must match the enum above:
        // sh_colour is kColour (0), sh_no_sources is kNoSources (4).
        const std::string json = R"({"shaders": [
            {"name": "sh_colour", "vertex": )" + vertex + R"(, "fragment": )" + Json(kColourFragment) + R"(},
            {"name": "sh_samplers", "vertex": )" + vertex + R"(, "fragment": )" + Json(kSamplerFragment) + R"(},
            {"name": "sh_one_sampler", "vertex": )" + vertex + R"(, "fragment": )" + Json(kOneSamplerFragment) + R"(},
            {"name": "sh_broken", "vertex": )" + vertex + R"(, "fragment": )" + Json(kBrokenFragment) + R"(},
            {"name": "sh_no_sources", "other_sources": ["void main() {}"]}]})";
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(json, ".", m_file, error)) << error;
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "SHDR", Shader_Load));
        // A shader that fails to compile or has no GLSL still takes its id, so the total is 5 and
        // not 3.
        ASSERT_EQ(g_ShaderTotal, kShaderCount);
    }

    // Arguments: numbers, and texts and arrays kept until the test ends.
    RValue Number(double d) { return Real(d); }
    // Returns a string value that stays valid until TearDown, so it can be written straight into
    // an argument list.
    RValue Text(const char* text)
    {
        RValue v;
        SET_Undefined(&v);
        QXCreateString(&v, text);
        m_keep.push_back(v);
        return v;
    }
    // Storing at index i turns v into an array and grows it one element at a time, with the
    // numbers in their given order.
    RValue Array(const std::vector<double>& numbers)
    {
        RValue v;
        SET_Undefined(&v);
        for (size_t i = 0; i < numbers.size(); ++i) {
            RValue n = Number(numbers[i]);
            SET_RValue(&v, &n, static_cast<int>(i));
        }
        // With no numbers the loop above never runs and v would still be undefined. The array is
        // made by hand, so that a built-in sees an array of length 0 and complains about the
        // count, not about the type.
        if (numbers.empty()) {
            v.pRefArray = ARRAY_RefAlloc(&v);
            v.flags = 0;
            v.kind = VALUE_ARRAY;
        }
        m_keep.push_back(v);
        return v;
    }

    // Calls a registered built-in by name, as game code does; its result as
    // a number.
    double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue result;
        SET_Undefined(&result);
        test_support::RunBuiltin(result, name, args);
        // Built-ins answer -1 and 0 as real results, so a result that is not a number becomes
        // -12345, which no expectation here uses. The number is read before the result is freed.
        const double value = KIND_RValue(&result) == VALUE_REAL ? result.val : -12345.0;
        FREE_RValue(&result);
        return value;
    }

    // Goes through the built-in, so the handle is the one a script would get: -1 for an unknown
    // name, a sampler or a shader without a program.
    int Uniform(int shader, const char* name)
    {
        return static_cast<int>(Call("shader_get_uniform", {Number(shader), Text(name)}));
    }

    // The values of a uniform of the shader in force, read back from OpenGL.
    std::vector<float> Floats(const char* name, int count)
    {
        // Needs a user shader with a linked program in force; the id is used as an index without a
        // check.
        const GLSLShader* program = Shader_Get(GetShader(g_ActiveUserShader)->program);
        // Filled with -1 so that a value OpenGL did not write cannot pass for a uniform that is 0.
        // The count must cover the whole uniform, 3 for a vec3 or 16 for a mat4, because
        // glGetUniformfv takes no buffer size.
        std::vector<float> values(static_cast<size_t>(count), -1.0f);
        const GLint location = glGetUniformLocation(static_cast<GLuint>(program->program), name);
        EXPECT_GE(location, 0) << name;
        glGetUniformfv(static_cast<GLuint>(program->program), location, values.data());
        return values;
    }

    // A quad over the left half of the target in one vertex colour, drawn
    // through the batch with the program in force.
    void DrawLeftHalf(uint32_t colour)
    {
        // Two triangles cover x from 0 to 32 and the full height of the 64 x 64 target. Tests read
        // x = 10 as inside and x = 50 as outside.
        auto* v = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColourTex, 6));
        ASSERT_NE(v, nullptr);
        const float corners[6][2] = {{0, 0}, {32, 0}, {0, 64}, {32, 0}, {32, 64}, {0, 64}};
        for (int i = 0; i < 6; ++i) v[i] = {corners[i][0], corners[i][1], 0.0f, colour, 0.0f, 0.0f};
        // Flushed at once, so that a Pixel call right after it sees the quad and later state
        // changes cannot affect it.
        Graphics::Flush();
    }

    // Passes y on unflipped, which makes no difference here because the quads span the full
    // height.
    uint32_t Pixel(int x, int y) { return m_device->gl().ReadPixel(x, y); }
    std::vector<std::string> Errors() const
    {
        return test_support::ErrorMessages(m_device->console().lines);
    }

    // Reset by hand in TearDown, since the clean-up before it still needs the context.
    std::unique_ptr<test_support::DeviceOn> m_device;
    std::vector<uint8_t> m_file;
    std::vector<RValue> m_keep;
};

TEST_F(UserShader, ColourSetByTheBuiltinIsDrawn)
{
    EXPECT_EQ(Call("shader_is_compiled", {Number(kColour)}), 1.0);
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    Call("shader_set", {Number(kColour)});
    EXPECT_EQ(Call("shader_current"), kColour);
    const int colour = Uniform(kColour, "u_colour");
    ASSERT_GE(colour, 0);
    Call("shader_set_uniform_f", {Number(colour), Number(0.0), Number(1.0), Number(0.0), Number(1.0)});
    // White vertices under a green uniform: had the built-in program drawn this, the pixel would
    // be white.
    DrawLeftHalf(0xFFFFFFFF);
    EXPECT_EQ(Pixel(10, 30), PackRGBA(0, 255, 0, 255));
    EXPECT_EQ(Pixel(50, 30), PackRGBA(0, 0, 0, 255));

    // Back to the built-in programs: the vertex colour is drawn.
    Call("shader_reset");
    EXPECT_EQ(Call("shader_current"), -1);
    // Colours hold red in the lowest byte, so 0xFF0000FF is opaque red and reads back as (255, 0,
    // 0, 255).
    DrawLeftHalf(0xFF0000FF);
    EXPECT_EQ(Pixel(10, 30), PackRGBA(255, 0, 0, 255));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UserShader, BrokenShaderFallsBackToTheBuiltInPrograms)
{
    // A failed build leaves program at -1 and keeps the compiler's text in error, with
    // fragmentFailed telling which stage it was.
    const Shader* broken = GetShader(kBroken);
    EXPECT_EQ(Call("shader_is_compiled", {Number(kBroken)}), 0.0);
    EXPECT_EQ(broken->program, -1);
    ASSERT_TRUE(broken->error.has_value());
    EXPECT_NE(broken->error->find("not_declared"), std::string::npos) << *broken->error;
    EXPECT_TRUE(broken->fragmentFailed);
    EXPECT_EQ(Uniform(kBroken, "u_colour"), -1);

    // A shader without GLSL sources is not built, and says so.
    EXPECT_EQ(Call("shader_is_compiled", {Number(kNoSources)}), 0.0);
    EXPECT_EQ(GetShader(kNoSources)->error, "Invalid shader");
    EXPECT_TRUE(m_device->console().Has(
        "Invalid shader (is it marked as incompatible type for this target?) \"sh_no_sources\":\n"));

    // Selecting it still selects it; drawing uses the built-in programs.
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    Call("shader_set", {Number(kBroken)});
    EXPECT_EQ(Call("shader_current"), kBroken);
    // 0xFFFF0000 is opaque blue in this byte order. Getting it back shows that the vertex colour
    // was used, so a built-in program drew the quad although the broken shader is the current one.
    DrawLeftHalf(0xFFFF0000);
    EXPECT_EQ(Pixel(10, 30), PackRGBA(0, 0, 255, 255));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UserShader, UniformAndSamplerLookups)
{
    EXPECT_GE(Uniform(kSamplers, "u_pair"), 0);
    EXPECT_GE(Uniform(kSamplers, "u_triples"), 0);
    // An array answers to its bare name and to its first element with the same handle.
    EXPECT_EQ(Uniform(kSamplers, "u_triples"), Uniform(kSamplers, "u_triples[0]"));
    EXPECT_EQ(Uniform(kSamplers, "u_absent"), -1);
    // Samplers are not uniforms to the scripts.
    EXPECT_EQ(Uniform(kSamplers, "s_extra"), -1);

    const auto sampler = [this](int shader, const char* name) {
        return Call("shader_get_sampler_index", {Number(shader), Text(name)});
    };
    // zv_BaseTexture gets stage 0 although s_extra is declared before it; the other sampler moves
    // to 1.
    EXPECT_EQ(sampler(kSamplers, "zv_BaseTexture"), 0);
    EXPECT_EQ(sampler(kSamplers, "s_extra"), 1);
    EXPECT_EQ(sampler(kSamplers, "u_pair"), -1);
    EXPECT_EQ(sampler(kOneSampler, "s_only"), 0);
    EXPECT_EQ(sampler(kBroken, "s_only"), -1);

    EXPECT_EQ(GetShader(kSamplers)->baseTextureStage, 0);
    // The sampler s_only sits on stage 0, but under another name it does not count as the base
    // texture, hence -1.
    EXPECT_EQ(GetShader(kOneSampler)->baseTextureStage, -1);
    // The standard uniforms a program has get handles.
    const auto& standard = GetShader(kSamplers)->standardUniforms;
    // The entries are the same handles that scripts get by name, and a standard uniform that the
    // program lacks, such as the one in the LightsColour slot, holds -1.
    EXPECT_EQ(standard[SHADER_U_AmbientColour], Uniform(kSamplers, "zv_AmbientColour"));
    EXPECT_GE(standard[SHADER_U_LightingEnabled], 0);
    EXPECT_EQ(standard[SHADER_U_Matrices], Uniform(kSamplers, "zv_Matrices"));
    EXPECT_EQ(standard[SHADER_U_LightsColour], -1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UserShader, SettersFollowTheUniformsShape)
{
    Call("shader_set", {Number(kSamplers)});
    const auto set = [this](const char* builtin, const char* uniform, std::vector<RValue> values) {
        // The handle goes in front of the values, which is the argument order the setters expect.
        values.insert(values.begin(), Number(Uniform(kSamplers, uniform)));
        Call(builtin, values);
    };

    // A vec2 takes the first two of three values.
    set("shader_set_uniform_f", "u_pair", {Number(1), Number(2), Number(3)});
    EXPECT_EQ(Floats("u_pair", 2), (std::vector<float>{1, 2}));
    // Ten values on a vec3[4]: three whole vectors.
    std::vector<double> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(i);
    set("shader_set_uniform_f_array", "u_triples", {Array(ten)});
    // Element 2 starts after two vectors of three, at the seventh value. The tenth value has no
    // full vector, so element 3 keeps the zeros OpenGL gives a uniform at link time; a partial
    // upload would show 10 there.
    EXPECT_EQ(Floats("u_triples[2]", 3), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(Floats("u_triples[3]", 3), (std::vector<float>{0, 0, 0}));
    // Eight ints on a mat2[2]: two matrices.
    set("shader_set_uniform_i_array", "u_twoByTwo", {Array({1, 2, 3, 4, 5, 6, 7, 8})});
    // The uniform is a float matrix although the setter takes ints. Each mat2 uses four values, so
    // the second begins at 5.
    EXPECT_EQ(Floats("u_twoByTwo[1]", 4), (std::vector<float>{5, 6, 7, 8}));
    // Twenty values: one matrix, the rest dropped.
    std::vector<double> twenty;
    // The values run from 0.5 to 19.5. The first matrix ends with 15.5, and had the leftover four
    // been uploaded, the second would begin with 16.5 instead of 0.
    for (int i = 0; i < 20; ++i) twenty.push_back(i + 0.5);
    set("shader_set_uniform_matrix_array", "u_many", {Array(twenty)});
    EXPECT_EQ(Floats("u_many[0]", 16)[15], 15.5f);
    EXPECT_EQ(Floats("u_many[1]", 16)[0], 0.0f);
    // The world matrix.
    qxMatrix world;
    qxMatrix::SetTranslation(world, 3, 4, 5);
    Graphics::SetMatrix(MATRIX_WORLD, world);
    set("shader_set_uniform_matrix", "u_world", {});
    // The call passes only the handle; the values come from the current world matrix. Its
    // translation lies at indexes 12 to 14, so index 13 holds the y offset 4.
    EXPECT_EQ(Floats("u_world", 16)[13], 4.0f);
    // Ints truncate toward zero.
    set("shader_set_uniform_i", "u_count", {Number(-2.7)});
    GLint count = 0;
    glGetUniformiv(static_cast<GLuint>(Shader_Get(GetShader(kSamplers)->program)->program),
                   glGetUniformLocation(static_cast<GLuint>(Shader_Get(GetShader(kSamplers)->program)->program),
                                        "u_count"),
                   &count);
    // Rounding down would have given -3.
    EXPECT_EQ(count, -2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UserShader, BecomingCurrentFeedsTheStandardUniforms)
{
    Call("shader_set", {Number(kSamplers)});
    EXPECT_EQ(g_DefaultTextureStage, 0);
    EXPECT_EQ(Floats("zv_AmbientColour", 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Floats("zv_LightingEnabled", 1)[0], 0.0f);

    // Selecting the shader in force again uploads nothing.
    Call("shader_set_uniform_f", {Number(Uniform(kSamplers, "zv_AmbientColour")), Number(0.25), Number(0.5),
                                  Number(0.75), Number(1)});
    // The custom ambient colour works as a marker: a second upload of the standard uniforms would
    // put back 1, 1, 1, 1.
    Call("shader_set", {Number(kSamplers)});
    EXPECT_EQ(Floats("zv_AmbientColour", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));

    // A shader without zv_BaseTexture leaves no default texture stage;
    // the built-in programs bring stage 0 back.
    Call("shader_set", {Number(kOneSampler)});
    EXPECT_EQ(g_DefaultTextureStage, -1);
    // -1 is accepted as a way to leave user shaders, just as shader_reset does, while -2 is an
    // illegal handle.
    Call("shader_set", {Number(-1)});
    EXPECT_EQ(g_DefaultTextureStage, 0);
    EXPECT_EQ(Call("shader_current"), -1);
    // Nothing is set while no shader is in force.
    EXPECT_FALSE(Shader_Set_Uniform_F(0, 1, 1.0, 0.0, 0.0, 0.0));
}

TEST_F(UserShader, MatricesSetWhileTheShaderIsInForceReachIt)
{
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    Call("shader_set", {Number(kColour)});
    const int colour = Uniform(kColour, "u_colour");
    ASSERT_GE(colour, 0);
    Call("shader_set_uniform_f", {Number(colour), Number(0.0), Number(1.0), Number(0.0), Number(1.0)});
    DrawLeftHalf(0xFFFFFFFF);  // makes the program current
    // The view now shows the room from x = 32: the same quad lands off the
    // left edge, so only a shader that got the new matrices leaves the
    // left half black.
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    GR_D3D_Set_View_Area(32.0f, 0.0f, 64.0f, 64.0f, 0.0f);
    DrawLeftHalf(0xFFFFFFFF);
    EXPECT_EQ(Pixel(10, 30), PackRGBA(0, 0, 0, 255));
    // The view now runs from x = -32 to 32, so the quad at 0 to 32 lands on the right half and
    // pixel 50 shows room x = 18. No clear is needed, since the draw before left the target black.
    GR_D3D_Set_View_Area(-32.0f, 0.0f, 64.0f, 64.0f, 0.0f);
    DrawLeftHalf(0xFFFFFFFF);
    EXPECT_EQ(Pixel(50, 30), PackRGBA(0, 255, 0, 255));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UserShader, TextureOnAStageReachesTheSampler)
{
    // A 2 x 4 texture of one colour; the shader samples stage 0 and has no
    // zv_BaseTexture, so the batch binds nothing over it.
    const std::vector<uint32_t> pixels(8, PackRGBA(0x20, 0x90, 0xE0, 0xFF));
    const int texture = GR_Texture_Create_And_Fill(2, 4, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                   static_cast<uint32_t>(pixels.size() * 4));
    ASSERT_TRUE(GR_Texture_Exists(texture));
    // A texel is one over the size: 1/2 across and 1/4 down. An id without a texture gives 1.
    EXPECT_EQ(Call("texture_get_texel_width", {Number(texture)}), 0.5);
    EXPECT_EQ(Call("texture_get_texel_height", {Number(texture)}), 0.25);
    EXPECT_EQ(Call("texture_get_texel_width", {Number(-1)}), 1.0);
    EXPECT_EQ(Call("texture_get_texel_height", {Number(texture + 1000)}), 1.0);

    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    Call("shader_set", {Number(kOneSampler)});
    // Stage 0 is the index that shader_get_sampler_index reports for s_only.
    Call("texture_set_stage", {Number(0), Number(texture)});
    DrawLeftHalf(0xFFFFFFFF);
    EXPECT_EQ(Pixel(10, 30), PackRGBA(0x20, 0x90, 0xE0, 0xFF));

    // -1 puts the blank (white) texture on the stage.
    Call("texture_set_stage", {Number(0), Number(-1)});
    DrawLeftHalf(0xFFFFFFFF);
    EXPECT_EQ(Pixel(10, 30), PackRGBA(0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_TRUE(Errors().empty());
    // Freed only after the blank texture has taken its place on the stage.
    GR_Texture_Free(texture);
}

TEST_F(UserShader, BadArgumentsReportTheirTexts)
{
    // A valid shader is in force throughout, so each row fails for its own bad argument, and the
    // check at the end can show that the selection survived.
    Call("shader_set", {Number(kColour)});
    const double colour = Uniform(kColour, "u_colour");
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        double result;
        const char* message;
    };
    // The array rows separate two failures: a plain number is the wrong type, while an empty
    // array, or 15 values where a matrix needs 16, is the wrong count. A shader_reset with an
    // argument reports under the name shader_set.
    const Case cases[] = {
        {"shader_set", {Number(kShaderCount)}, -1, "Illegal shader handle"},
        {"shader_set", {Number(-2)}, -1, "Illegal shader handle"},
        {"shader_get_uniform", {Number(9), Text("u_colour")}, -1, "Illegal shader handle"},
        {"shader_get_sampler_index", {Number(-3), Text("s_only")}, -1, "Illegal shader handle"},
        {"shader_is_compiled", {Number(kShaderCount)}, 0, "Illegal shader handle"},
        {"shader_reset", {Number(0)}, -1, "shader_set: Illegal argument count"},
        {"shader_set_uniform_f_array", {Number(colour), Number(3)}, -1, "Illegal argument type"},
        {"shader_set_uniform_i_array", {Number(colour), Array({})}, -1, "Illegal array count"},
        {"shader_set_uniform_matrix_array", {Number(colour), Array(std::vector<double>(15, 1.0))}, -1,
         "Illegal array count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        // Emptied for each row, so the comparison demands exactly one message and a stray second
        // one fails.
        m_device->console().lines.clear();
        EXPECT_EQ(Call(c.builtin, c.args), c.result);
        EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
    }
    // None of them changed the selection.
    EXPECT_EQ(Call("shader_current"), kColour);
    // The errors are reported without asking the process to end.
    EXPECT_TRUE(test_support::ExitStatuses().empty());
}

// Every name of the shader area, in registration order with its count and
// flag, reaches through the table a body that does its work.
TEST_F(UserShader, EveryNameReachesABodyThatRuns)
{
    const std::vector<uint32_t> pixels(8, PackRGBA(0x20, 0x90, 0xE0, 0xFF));
    const int texture = GR_Texture_Create_And_Fill(2, 4, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                   static_cast<uint32_t>(pixels.size() * 4));
    ASSERT_TRUE(GR_Texture_Exists(texture));
    // Handles are looked up before any row runs, so the expected answers do not depend on the
    // calls under test.
    const int count = Uniform(kSamplers, "u_count");
    const int world = Uniform(kSamplers, "u_world");
    qxMatrix moved;
    qxMatrix::SetTranslation(moved, 3, 4, 5);
    Graphics::SetMatrix(MATRIX_WORLD, moved);
    std::vector<double> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(i + 0.5);

    using Check = std::function<void(double)>;
    auto answers = [](double expected) { return [expected](double r) { EXPECT_EQ(r, expected); }; };
    // The setters answer -1 and change what OpenGL holds.
    auto sets = [](std::function<void()> effect) {
        // The effect is captured by value because the returned check outlives this call. It runs
        // after the built-in, when OpenGL already holds the new value.
        return [effect](double r) {
            EXPECT_EQ(r, -1.0);
            effect();
        };
    };
    struct Case {
        const char* name;
        int argCount;
        std::vector<RValue> args;
        Check check;
    };
    // The order matters twice. A row's position is the id its name must have in the table, and
    // shader_set comes first because the uniform setters further down act on the shader in force.
    const Case cases[] = {
        {"shader_set", 1, {Number(kSamplers)}, sets([] { EXPECT_EQ(g_NextActiveUserShader, kSamplers); })},
        // Called with the registered count: refused, the shader stays.
        {"shader_reset", 1, {Number(0)}, sets([] { EXPECT_EQ(g_NextActiveUserShader, kSamplers); })},
        {"shader_current", 0, {}, answers(kSamplers)},
        {"shader_get_uniform", 2, {Number(kSamplers), Text("u_count")}, answers(count)},
        {"shader_get_sampler_index", 2, {Number(kOneSampler), Text("s_only")}, answers(0)},
        {"shader_set_uniform_i", -1, {Number(count), Number(7)},
         sets([&] {
             GLint value = 0;
             const GLuint program = static_cast<GLuint>(Shader_Get(GetShader(kSamplers)->program)->program);
             glGetUniformiv(program, glGetUniformLocation(program, "u_count"), &value);
             EXPECT_EQ(value, 7);
         })},
        {"shader_set_uniform_i_array", 2, {Number(Uniform(kSamplers, "u_twoByTwo")), Array({1, 2, 3, 4, 5, 6, 7, 8})},
         sets([&] { EXPECT_EQ(Floats("u_twoByTwo[1]", 4), (std::vector<float>{5, 6, 7, 8})); })},
        {"shader_set_uniform_f", -1, {Number(Uniform(kSamplers, "u_pair")), Number(1), Number(2)},
         sets([&] { EXPECT_EQ(Floats("u_pair", 2), (std::vector<float>{1, 2})); })},
        {"shader_set_uniform_f_array", 2, {Number(Uniform(kSamplers, "u_triples")), Array({1, 2, 3, 4, 5, 6})},
         sets([&] { EXPECT_EQ(Floats("u_triples[1]", 3), (std::vector<float>{4, 5, 6})); })},
        {"shader_set_uniform_matrix", 1, {Number(world)}, sets([&] { EXPECT_EQ(Floats("u_world", 16)[13], 4.0f); })},
        {"shader_set_uniform_matrix_array", 2, {Number(Uniform(kSamplers, "u_many")), Array(sixteen)},
         sets([&] { EXPECT_EQ(Floats("u_many[0]", 16)[15], 15.5f); })},
        {"shader_is_compiled", 1, {Number(kBroken)}, answers(0)},
        {"shaders_are_supported", 0, {}, answers(1)},
        {"texture_set_stage", 2, {Number(1), Number(texture)},
         sets([&] { EXPECT_EQ(_pLastTexture[1], GR_Texture_Get(texture)); })},
        {"texture_get_texel_width", 1, {Number(texture)}, answers(0.5)},
        {"texture_get_texel_height", 1, {Number(texture)}, answers(0.25)},
    };
    // A built-in registered without a row here, or a row without a registration, fails at once.
    ASSERT_EQ(the_numb, static_cast<int>(std::size(cases)));
    m_device->console().lines.clear();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id));
        EXPECT_EQ(id, static_cast<int>(i));
        // -1 is a genuine count, used by the setters that take a varying number of values, so the
        // start value is -100 and an unwritten count cannot pass.
        int argCount = -100, flag = -1;
        Code_Function_GET_the_function(id, nullptr, nullptr, &argCount, &flag);
        EXPECT_EQ(argCount, c.argCount);
        EXPECT_EQ(flag, 1);
        c.check(Call(c.name, c.args));
    }
    // The refused shader_reset is the one expected error; a message from any other row would make
    // the list longer.
    EXPECT_EQ(Errors(), std::vector<std::string>{"shader_set: Illegal argument count"});
    // Stage 1 still refers to the texture after its row, so the blank one replaces it before the
    // texture is freed.
    Call("texture_set_stage", {Number(1), Number(-1)});
    GR_Texture_Free(texture);
}

}  // namespace
