// The dynamic vertex batch on a real headless Mesa context: how many batches
// reach OpenGL, the flush rules, strip joining with degenerate vertices, the
// storage limits, blending and alpha testing read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "gl_call_counter.h"
#include "gl_context.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/builtin_shaders.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/shader_manager.h"
#include "render/vertex_batch.h"

namespace {

using test_support::PackRGBA;

constexpr int kSize = 64;
constexpr uint32_t kRGB = 0x00FFFFFF;

// glDrawArrays calls, recorded while one lives.
class DrawCounter {
public:
    using Entry = test_support::CountedGLEntry<qxgl::p_glDrawArrays, qxgl::t_glDrawArrays>;
    DrawCounter()
    {
        test_support::RecordedGLCalls().clear();
        Entry::Install("glDrawArrays");
    }
    ~DrawCounter()
    {
        Entry::Restore();
        test_support::RecordedGLCalls().clear();
    }
    int Count() const { return static_cast<int>(test_support::RecordedGLCalls().size()); }
};

// The graphics device open on a 64x64 headless context, the view area
// covering it (room units are pixels, y down).
class VertexBatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_device.open()); }
    void TearDown() override
    {
        Graphics::ResetVBuffers();
    }

    // The pixel at room position (x, y).
    uint32_t Pixel(int x, int y) { return m_device.gl().ReadPixel(x, kSize - 1 - y); }

    test_support::RecordingConsole& Console() { return m_device.console(); }

    test_support::DeviceOn m_device{kSize, kSize};
};

// An untextured quad of two triangles (format 16).
void Quad16(float x1, float y1, float x2, float y2, uint32_t colour)
{
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, 6));
    ASSERT_NE(v, nullptr);
    v[0] = {x1, y1, 0, colour};
    v[1] = {x2, y1, 0, colour};
    v[2] = {x2, y2, 0, colour};
    v[3] = {x2, y2, 0, colour};
    v[4] = {x1, y2, 0, colour};
    v[5] = {x1, y1, 0, colour};
}

// A strip of `count` vertices numbered by their x coordinate from `first`.
void NumberedStrip(int count, float first)
{
    auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PR_TRIANGLESTRIP, nullptr, VF_PosColour, count));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < count; ++i) v[i] = {first + static_cast<float>(i), 0, 0, 0xFFFFFFFF};
}

float BatchX(int i)
{
    Vertex16 v;
    std::memcpy(&v, SrcVerts + i * sizeof(Vertex16), sizeof v);
    return v.x;
}

TEST_F(VertexBatch, QuadsOnOneTextureAreOneBatchAndAlternatingTexturesOneEach)
{
    Texture* a = Graphics::CreateTexture(1, 1, 0, 0, kTextureFormatRGBA);
    Texture* b = Graphics::CreateTexture(1, 1, 0, 0, kTextureFormatRGBA);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A batch of 6000 vertices reaches OpenGL in runs of kMaxVerticesPerDraw.
    struct Case {
        bool alternate;
        int batches;
        int draws;
    };
    const int runs = (6000 + kMaxVerticesPerDraw - 1) / kMaxVerticesPerDraw;
    for (const Case c : {Case{false, 1, runs}, Case{true, 1000, 1000}}) {
        Graphics::Flush();
        const int before = g_numVertexBatches;
        DrawCounter draws;
        for (int i = 0; i < 1000; ++i)
            Graphics::DrawQuad(c.alternate && i % 2 == 1 ? b : a, 0, 0, 8, 8, 0, 0, 1, 1, 0xFFFFFFFF);
        Graphics::Flush();
        EXPECT_EQ(g_numVertexBatches - before, c.batches) << "alternate " << c.alternate;
        EXPECT_EQ(draws.Count(), c.draws) << "alternate " << c.alternate;
    }
    Graphics::FreeTexture(a);
    Graphics::FreeTexture(b);
}

TEST_F(VertexBatch, StripsAreJoinedWithDegenerateVertices)
{
    struct Case {
        int first;
        int second;
        int total;
        // Vertex index -> index of the vertex it repeats.
        std::vector<std::pair<int, int>> repeats;
    };
    const Case cases[] = {
        {4, 4, 10, {{4, 3}, {5, 6}}},
        {3, 4, 10, {{3, 2}, {4, 6}, {5, 6}}},
    };
    for (const Case& c : cases) {
        Graphics::Flush();
        // Not-a-number everywhere: a joining vertex left unwritten shows.
        std::memset(SrcVerts, 0xFF, 64 * sizeof(Vertex16));
        NumberedStrip(c.first, 0);
        NumberedStrip(c.second, 100);
        EXPECT_EQ(g_CurrentVertexCount, c.total);
        Graphics::Flush();
        for (auto [at, from] : c.repeats)
            EXPECT_EQ(BatchX(at), BatchX(from)) << c.first << "+" << c.second << " @" << at;
        // The strips themselves are untouched.
        EXPECT_EQ(BatchX(0), 0.0f);
        EXPECT_EQ(BatchX(c.total - 1), 100.0f + static_cast<float>(c.second - 1));
    }
}

TEST_F(VertexBatch, JoinedStripsDrawNothingBetweenThem)
{
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    for (float x : {0.0f, 20.0f}) {
        auto* v = static_cast<Vertex16*>(Graphics::AllocVerts(PR_TRIANGLESTRIP, nullptr, VF_PosColour, 4));
        ASSERT_NE(v, nullptr);
        v[0] = {x, 0, 0, 0xFF0000FF};
        v[1] = {x + 10, 0, 0, 0xFF0000FF};
        v[2] = {x, 10, 0, 0xFF0000FF};
        v[3] = {x + 10, 10, 0, 0xFF0000FF};
    }
    Graphics::Flush();
    EXPECT_EQ(Pixel(5, 5), PackRGBA(255, 0, 0, 255));
    EXPECT_EQ(Pixel(25, 5), PackRGBA(255, 0, 0, 255));
    EXPECT_EQ(Pixel(15, 5), PackRGBA(0, 0, 0, 255));
    EXPECT_EQ(Pixel(15, 9), PackRGBA(0, 0, 0, 255));
}

TEST_F(VertexBatch, FlushesPastItsVertexLimit)
{
    struct Case {
        int second;
        bool flushed;
    };
    for (const Case c : {Case{382, true}, Case{381, false}}) {
        Graphics::Flush();
        ASSERT_NE(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, 16000), nullptr);
        const int before = g_numVertexBatches;
        ASSERT_NE(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, c.second), nullptr);
        EXPECT_EQ(g_numVertexBatches - before, c.flushed ? 1 : 0) << c.second;
        EXPECT_EQ(g_CurrentVertexCount, c.flushed ? c.second : 16000 + c.second) << c.second;
    }
    // Nothing can take more than the whole storage.
    Graphics::Flush();
    EXPECT_EQ(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, 16385), nullptr);
    EXPECT_EQ(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, -1), nullptr);
}

TEST_F(VertexBatch, WideCustomFormatsStayInsideTheStorage)
{
    // 64 bytes a vertex: two reservations of 4,000 fit the storage, a third
    // starts a new batch although 12,000 vertices are within the vertex
    // limit; more than 9,216 never fit.
    constexpr int kWide = VF_CustomBit | 0x77;
    NativeVertexFormat wide;
    wide.stride = 64;
    wide.elements.push_back({1, 0, 3, GL_FLOAT, false, 0});
    wide.elements.push_back({2, 12, 4, GL_UNSIGNED_BYTE, true, 0});
    RegisterNativeVertexFormat(kWide, wide);
    Graphics::Flush();
    for (int i = 0; i < 2; ++i) {
        auto* p = static_cast<uint8_t*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, kWide, 4000));
        ASSERT_NE(p, nullptr);
        EXPECT_LE(p + 4000 * 64, SrcVerts + sizeof SrcVerts);
    }
    auto* p = static_cast<uint8_t*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, kWide, 4000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, SrcVerts);  // a new batch
    EXPECT_EQ(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, kWide, 9217), nullptr);
    UnregisterNativeVertexFormat(kWide);

    // An unknown custom id is reported and taken as one byte a vertex.
    Graphics::Flush();
    EXPECT_NE(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_CustomBit | 0x55, 3), nullptr);
    EXPECT_EQ(g_LastVertexSize, 1);
    EXPECT_TRUE(Console().Has("Invalid vertex format: 0x1000055\n"));
}

TEST_F(VertexBatch, LineStripsFansStatesAndProgramsEndTheBatch)
{
    struct Case {
        const char* name;
        int prim;
        void (*between)();
    };
    const Case cases[] = {
        {"line strip", PR_LINESTRIP, [] {}},
        {"triangle fan", PR_TRIANGLEFAN, [] {}},
        {"blend change", PR_TRIANGLELIST, [] { GR_D3D_Set_Blend(1); }},
        {"sampler change", PR_TRIANGLELIST, [] { GR_D3D_Set_Texture_Repeat(false); }},
        {"program change", PR_TRIANGLELIST, [] { Shader_SetM(SVS_Shader[0]); }},
    };
    for (const Case& c : cases) {
        Graphics::Flush();
        const int before = g_numVertexBatches;
        ASSERT_NE(Graphics::AllocVerts(c.prim, nullptr, VF_PosColour, 3), nullptr);
        c.between();
        ASSERT_NE(Graphics::AllocVerts(c.prim, nullptr, VF_PosColour, 3), nullptr);
        EXPECT_EQ(g_numVertexBatches - before, 1) << c.name;
        Graphics::Flush();
        g_States.Reset();
        Shader_SetM(-1);
    }
    // A state changed and changed back before the next vertices costs nothing.
    Graphics::Flush();
    const int before = g_numVertexBatches;
    ASSERT_NE(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, 3), nullptr);
    GR_D3D_Set_Blend(1);
    GR_D3D_Set_Blend(0);
    ASSERT_NE(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, 3), nullptr);
    EXPECT_EQ(g_numVertexBatches, before);
}

TEST_F(VertexBatch, EmptyFlushesCountOnlyOpenBatches)
{
    Graphics::Flush();
    DrawCounter draws;
    const int before = g_numVertexBatches;
    Graphics::Flush();
    EXPECT_EQ(g_numVertexBatches, before);
    ASSERT_NE(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColour, 6), nullptr);
    Graphics::FreeVerts(6);
    Graphics::Flush();
    EXPECT_EQ(g_numVertexBatches, before + 1);
    EXPECT_EQ(draws.Count(), 0);
}

TEST_F(VertexBatch, DrawsFromMemoryAndFromVertexBuffers)
{
    const Vertex16 quad[6] = {{0, 0, 0, 0xFF00FF00},  {16, 0, 0, 0xFF00FF00},  {16, 16, 0, 0xFF00FF00},
                              {16, 16, 0, 0xFF00FF00}, {0, 16, 0, 0xFF00FF00}, {0, 0, 0, 0xFF00FF00}};
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    Graphics::DrawArrayEx(PR_TRIANGLELIST, 6, quad, VF_PosColour);
    EXPECT_EQ(Pixel(8, 8), PackRGBA(0, 255, 0, 255));
    EXPECT_EQ(Pixel(20, 8), PackRGBA(0, 0, 0, 255));

    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    VertexBuffer vb;
    ASSERT_TRUE(vb.Init(VF_PosColour, 6, 0));
    vb.UpdateFromBuffer(quad, sizeof quad);
    // More vertices asked than uploaded: only the uploaded ones are read.
    Graphics::DrawArrayFromVB(PR_TRIANGLELIST, 600, 0, VF_PosColour, nullptr, &vb);
    EXPECT_EQ(Pixel(8, 8), PackRGBA(0, 255, 0, 255));
    EXPECT_EQ(Pixel(20, 8), PackRGBA(0, 0, 0, 255));
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(VertexBatch, DrawQuadSamplesItsTexture)
{
    // 2x2 texels: red, green / blue, white; point sampling.
    const uint32_t texels[4] = {PackRGBA(255, 0, 0, 255), PackRGBA(0, 255, 0, 255), PackRGBA(0, 0, 255, 255),
                                PackRGBA(255, 255, 255, 255)};
    Texture* texture = Graphics::CreateTextureFromData(texels, 2, 2, nullptr, kTextureFormatRGBA);
    ASSERT_NE(texture, nullptr);
    GR_D3D_Set_Texture_Interpolation(false);
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    Graphics::DrawQuad(texture, 0, 0, 20, 20, 0, 0, 1, 1, 0xFFFFFFFF);
    Graphics::Flush();
    EXPECT_EQ(Pixel(5, 5), texels[0]);
    EXPECT_EQ(Pixel(15, 5), texels[1]);
    EXPECT_EQ(Pixel(5, 15), texels[2]);
    EXPECT_EQ(Pixel(15, 15), texels[3]);
    // A null texture draws with the blank (white) texture: the vertex colour.
    Graphics::DrawQuad(nullptr, 30, 0, 40, 10, 0, 0, 1, 1, PackRGBA(0, 0, 255, 255));
    Graphics::Flush();
    EXPECT_EQ(Pixel(35, 5), PackRGBA(0, 0, 255, 255));
    Graphics::FreeTexture(texture);
}

TEST_F(VertexBatch, BlendModesOverAKnownBackground)
{
    // Source red at alpha 51 (0.2) over grey 100: normal 0.2*255 + 0.8*100,
    // add 0.2*255 + 100, max (source alpha, one minus source colour)
    // 0.2*255 + 100*(1 - 1) in red and 100*(1 - 0) elsewhere, subtract
    // (zero, one minus source colour) 0 in red and 100 elsewhere.
    struct Case {
        int mode;
        uint32_t rgb;
    };
    const Case cases[] = {
        {0, PackRGBA(131, 80, 80, 0)},
        {1, PackRGBA(151, 100, 100, 0)},
        {2, PackRGBA(51, 100, 100, 0)},
        {3, PackRGBA(0, 100, 100, 0)},
    };
    for (const Case& c : cases) {
        GR_D3D_Set_Blend(0);
        Graphics::Clear(0xFF646464, 1.0f, 0, CLEAR_COLOUR);
        GR_D3D_Set_Blend(c.mode);
        Quad16(0, 0, 16, 16, PackRGBA(255, 0, 0, 51));
        Graphics::Flush();
        EXPECT_EQ(Pixel(8, 8) & kRGB, c.rgb) << "mode " << c.mode;
        EXPECT_EQ(Pixel(30, 8) & kRGB, PackRGBA(100, 100, 100, 0)) << "mode " << c.mode;
    }
}

TEST_F(VertexBatch, AlphaTestDiscardsAlphaAtOrBelowTheReference)
{
    GR_D3D_Set_Alpha_Test_Enable(true);
    GR_D3D_Set_Alpha_Test_Ref(128);
    GR_D3D_Set_Blend_Ext(BLEND_One, BLEND_Zero);
    struct Case {
        uint8_t alpha;
        uint32_t pixel;
    };
    for (const Case c : {Case{128, PackRGBA(0, 0, 0, 255)}, Case{129, PackRGBA(255, 0, 0, 129)},
                         Case{127, PackRGBA(0, 0, 0, 255)}}) {
        Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
        Quad16(0, 0, 16, 16, PackRGBA(255, 0, 0, c.alpha));
        Graphics::Flush();
        EXPECT_EQ(Pixel(8, 8), c.pixel) << "alpha " << int(c.alpha);
    }
}

}  // namespace
