// Immediate 3D drawing through the d3d_* built-ins on a real Mesa device:
// the vertex records each member writes, the splitting of long primitives
// and its seamless continuation, texture-page mapping, the geometry of the
// six solids (counted and placed through a recording), and each primitive
// type and solid drawn in perspective against reference pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "builtin_call.h"
#include "d3d_scene.h"

namespace {

using render_test::D3DScene;
using render_test::LooksLikeReference;

// Collects what the primitive functions hand on while it lives.
struct Capture {
    Capture() { g_pRecorder = &recorder; }
    ~Capture() { g_pRecorder = nullptr; }
    GraphicsRecorder recorder;
};

bool SamePosition(const Vertex36& v, float x, float y, float z)
{
    return std::fabs(v.x - x) < 1e-4f && std::fabs(v.y - y) < 1e-4f && std::fabs(v.z - z) < 1e-4f;
}

class Prim3D : public D3DScene {};

// The other tests call one spelling of each pair by name; the second
// spelling resolves to the same body.
TEST_F(Prim3D, BothSpellingsOfEachNameShareOneBody)
{
    const char* pairs[][2] = {
        {"d3d_vertex_color", "d3d_vertex_colour"},
        {"d3d_vertex_texture_color", "d3d_vertex_texture_colour"},
        {"d3d_vertex_normal_color", "d3d_vertex_normal_colour"},
        {"d3d_vertex_normal_texture_color", "d3d_vertex_normal_texture_colour"},
        {"d3d_model_vertex_color", "d3d_model_vertex_colour"},
        {"d3d_model_vertex_texture_color", "d3d_model_vertex_texture_colour"},
        {"d3d_model_vertex_normal_color", "d3d_model_vertex_normal_colour"},
        {"d3d_model_vertex_normal_texture_color", "d3d_model_vertex_normal_texture_colour"},
    };
    for (const auto& pair : pairs) {
        TRoutine routines[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i) routines[i] = test_support::BuiltinRoutine(pair[i]);
        EXPECT_NE(routines[0], nullptr) << pair[0];
        EXPECT_EQ(routines[0], routines[1]) << pair[0];
    }
}

TEST_F(Prim3D, EachVertexMemberWritesItsRecord)
{
    constexpr double red = 0x0000FF;
    Draw_Color = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        std::vector<render_test::Arg> args;
        Vertex36 expected;
    } cases[] = {
        // The draw colour with bit 0 cleared; no normal, no coordinate.
        {"d3d_vertex", {1.0, 2.0, 3.0}, {1, 2, 3, 0, 0, 0, 0xFFFFFFFEu, 0, 0}},
        // Red with bit 0 set (already set) and alpha 0.5 -> 127.
        {"d3d_vertex_color", {1.0, 2.0, 3.0, red, 0.5}, {1, 2, 3, 0, 0, 0, 0x7F0000FFu, 0, 0}},
        // Green 0x00FE00 gains bit 0: 0x00FE01.
        {"d3d_vertex_colour", {1.0, 2.0, 3.0, double(0x00FE00), 2.0}, {1, 2, 3, 0, 0, 0, 0xFF00FE01u, 0, 0}},
        {"d3d_vertex_texture", {1.0, 2.0, 3.0, 0.25, 0.75}, {1, 2, 3, 0, 0, 0, 0xFFFFFFFEu, 0.25f, 0.75f}},
        {"d3d_vertex_texture_color", {1.0, 2.0, 3.0, 0.25, 0.75, red, 1.0}, {1, 2, 3, 0, 0, 0, 0xFF0000FFu, 0.25f, 0.75f}},
        {"d3d_vertex_normal", {1.0, 2.0, 3.0, 0.0, 1.0, 0.0}, {1, 2, 3, 0, 1, 0, 0xFFFFFFFEu, 0, 0}},
        {"d3d_vertex_normal_color", {1.0, 2.0, 3.0, 0.0, 1.0, 0.0, red, 0.0}, {1, 2, 3, 0, 1, 0, 0x000000FFu, 0, 0}},
        {"d3d_vertex_normal_texture", {1.0, 2.0, 3.0, 0.0, 0.0, -1.0, 0.5, 1.0}, {1, 2, 3, 0, 0, -1, 0xFFFFFFFEu, 0.5f, 1}},
        {"d3d_vertex_normal_texture_colour",
         {1.0, 2.0, 3.0, 0.0, 0.0, -1.0, 0.5, 1.0, red, 1.0},
         {1, 2, 3, 0, 0, -1, 0xFF0000FFu, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        Call("d3d_primitive_begin", {double(PR_POINTLIST)});
        Call(c.name, c.args);
        ASSERT_EQ(g_Prim3D.count, 1) << c.name;
        const Vertex36& v = g_Prim3D.v[0];
        EXPECT_EQ(std::memcmp(&v, &c.expected, sizeof v), 0)
            << c.name << ": colour 0x" << std::hex << v.colour << " uv " << v.u << "," << v.v;
    }
}

TEST_F(Prim3D, LongPrimitivesAreSplitWhereTheyCanContinue)
{
    Capture capture;
    // A strip of 2500 vertices: strips of 1000, 1000 and 504, each after
    // the first opening with the last two vertices of the one before.
    Call("d3d_primitive_begin", {double(PR_TRIANGLESTRIP)});
    for (int i = 0; i < 2500; ++i) Call("d3d_vertex", {double(i), double(i % 2), 0.0});
    EXPECT_EQ(g_Prim3D.count, 504);
    EXPECT_TRUE(SamePosition(g_Prim3D.v[0], 1996, 0, 0));
    EXPECT_TRUE(SamePosition(g_Prim3D.v[1], 1997, 1, 0));
    Call("d3d_primitive_end");
    // Seamless: the recorded triangles are those of the one long strip,
    // each with the strip's winding.
    const std::vector<Vertex36>& t = capture.recorder.triangles;
    ASSERT_EQ(t.size(), 3u * 2498u);
    for (int k = 0; k < 2498; ++k) {
        const int a = k % 2 == 0 ? k : k + 2;
        const int c = k % 2 == 0 ? k + 2 : k;
        ASSERT_TRUE(SamePosition(t[3 * k], float(a), float(a % 2), 0)) << k;
        ASSERT_TRUE(SamePosition(t[3 * k + 1], float(k + 1), float((k + 1) % 2), 0)) << k;
        ASSERT_TRUE(SamePosition(t[3 * k + 2], float(c), float(c % 2), 0)) << k;
    }

    // A fan of 1500: 1000, then 502 opening with the centre and vertex 999.
    capture.recorder.triangles.clear();
    Call("d3d_primitive_begin", {double(PR_TRIANGLEFAN)});
    for (int i = 0; i < 1500; ++i) Call("d3d_vertex", {double(i), 0.0, 0.0});
    EXPECT_EQ(g_Prim3D.count, 502);
    EXPECT_TRUE(SamePosition(g_Prim3D.v[0], 0, 0, 0));
    EXPECT_TRUE(SamePosition(g_Prim3D.v[1], 999, 0, 0));
    Call("d3d_primitive_end");
    ASSERT_EQ(capture.recorder.triangles.size(), 3u * 1498u);
    for (int k = 0; k < 1498; ++k) ASSERT_TRUE(SamePosition(capture.recorder.triangles[3 * k + 2], float(k + 2), 0, 0));

    // A triangle list stops at 999 vertices; a line strip keeps its last.
    Call("d3d_primitive_begin", {double(PR_TRIANGLELIST)});
    for (int i = 0; i < 1000; ++i) Call("d3d_vertex", {double(i), 0.0, 0.0});
    EXPECT_EQ(g_Prim3D.count, 1);
    Call("d3d_primitive_begin", {double(PR_LINESTRIP)});
    for (int i = 0; i < 1001; ++i) Call("d3d_vertex", {double(i), 0.0, 0.0});
    EXPECT_EQ(g_Prim3D.count, 2);
    EXPECT_TRUE(SamePosition(g_Prim3D.v[0], 999, 0, 0));
}

TEST_F(Prim3D, EndingTwiceHandsTheSameVerticesOnTwice)
{
    Capture capture;
    Call("d3d_primitive_begin", {double(PR_LINELIST)});
    Call("d3d_vertex", {1.0, 0.0, 0.0});
    Call("d3d_vertex", {2.0, 0.0, 0.0});
    Call("d3d_primitive_end");
    Call("d3d_primitive_end");
    ASSERT_EQ(capture.recorder.lines.size(), 4u);
    EXPECT_TRUE(SamePosition(capture.recorder.lines[2], 1, 0, 0));
    // A type outside 1..6 collects but hands nothing on.
    Call("d3d_primitive_begin", {9.0});
    Call("d3d_vertex", {1.0, 0.0, 0.0});
    Call("d3d_primitive_end");
    EXPECT_EQ(capture.recorder.lines.size() + capture.recorder.points.size() + capture.recorder.triangles.size(), 4u);
}

TEST_F(Prim3D, PageEntriesMapTextureCoordinatesIntoTheirRectangle)
{
    std::vector<uint32_t> pixels(256 * 128, 0xFFFFFFFFu);
    const int page = GR_Texture_Create_And_Fill(256, 128, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                static_cast<uint32_t>(pixels.size() * 4));
    ASSERT_GE(page, 0);
    QXTPageEntry entry{};
    entry.x = 64;
    entry.y = 32;
    entry.width = entry.height = entry.cropWidth = entry.cropHeight = 16;
    entry.fullWidth = entry.fullHeight = 16;
    entry.texture = static_cast<int16_t>(page);
    const double handle = double(kPageEntryHandleBase) + TextureHandle::ForEntry(&entry).index;

    Call("d3d_primitive_begin_texture", {double(PR_TRIANGLELIST), handle});
    EXPECT_EQ(g_Prim3D.texture, page);
    Call("d3d_vertex_texture", {0.0, 0.0, 0.0, 1.0, 1.0});
    EXPECT_FLOAT_EQ(g_Prim3D.v[0].u, 80.0f / 256.0f);
    EXPECT_FLOAT_EQ(g_Prim3D.v[0].v, 48.0f / 128.0f);
    // The primitive keeps the entry as it was when it was opened: its
    // resource may be freed while the primitive is still open.
    entry.x = 200;
    Call("d3d_vertex_texture", {0.0, 0.0, 0.0, 1.0, 1.0});
    EXPECT_FLOAT_EQ(g_Prim3D.v[1].u, 80.0f / 256.0f);
    entry.x = 64;
    // A plain id keeps the coordinates as given; a handle naming nothing
    // draws untextured.
    Call("d3d_primitive_begin_texture", {double(PR_TRIANGLELIST), double(page)});
    Call("d3d_vertex_texture", {0.0, 0.0, 0.0, 1.0, 1.0});
    EXPECT_EQ(g_Prim3D.v[0].u, 1.0f);
    Call("d3d_primitive_begin_texture", {double(PR_TRIANGLELIST), double(kPageEntryHandleBase) + 5000});
    EXPECT_EQ(g_Prim3D.texture, -1);

    // With hrepeat 2 a solid's far edge reaches past the entry: 96/256.
    Capture capture;
    Call("d3d_draw_wall", {0.0, 0.0, 0.0, 10.0, 0.0, 10.0, handle, 2.0, 1.0});
    float most = 0;
    for (const Vertex36& v : capture.recorder.triangles) most = std::max(most, v.u);
    EXPECT_FLOAT_EQ(most, 96.0f / 256.0f);
    GR_PageEntry_Forget(&entry);
    GR_Texture_Free(page);
}

TEST_F(Prim3D, SolidsHaveTheirCountsAndPlaces)
{
    // Triangles recorded: fans and strips of n vertices give n - 2.
    struct Case {
        const char* name;
        std::vector<render_test::Arg> args;
        size_t triangles;
    } cases[] = {
        {"d3d_draw_block", {0.0, 0.0, 0.0, 1.0, 2.0, 3.0, -1.0, 1.0, 1.0}, 12},
        // Fan of 6, strip of 10, fan of 6.
        {"d3d_draw_cylinder", {0.0, 0.0, 0.0, 4.0, 6.0, 10.0, -1.0, 2.0, 3.0, 1.0, 4.0}, 4 + 8 + 4},
        {"d3d_draw_cylinder", {0.0, 0.0, 0.0, 4.0, 6.0, 10.0, -1.0, 2.0, 3.0, 0.0, 4.0}, 8},
        // Steps of 1 draw as 3, of 200 as 128 (a strip of 258).
        {"d3d_draw_cylinder", {0.0, 0.0, 0.0, 4.0, 6.0, 10.0, -1.0, 1.0, 1.0, 0.0, 1.0}, 6},
        {"d3d_draw_cylinder", {0.0, 0.0, 0.0, 4.0, 6.0, 10.0, -1.0, 1.0, 1.0, 0.0, 200.0}, 256},
        {"d3d_draw_cone", {0.0, 0.0, 0.0, 4.0, 6.0, 10.0, -1.0, 1.0, 1.0, 1.0, 4.0}, 8 + 4},
        // Steps 5: 3 bands of 12 vertices; steps 6: 3 bands of 14.
        {"d3d_draw_ellipsoid", {0.0, 0.0, 0.0, 4.0, 4.0, 4.0, -1.0, 1.0, 1.0, 5.0}, 3 * 10},
        {"d3d_draw_ellipsoid", {0.0, 0.0, 0.0, 4.0, 4.0, 4.0, -1.0, 1.0, 1.0, 6.0}, 3 * 12},
        {"d3d_draw_wall", {0.0, 0.0, 0.0, 4.0, 0.0, 4.0, -1.0, 1.0, 1.0}, 2},
        {"d3d_draw_floor", {0.0, 0.0, 0.0, 4.0, 4.0, 1.0, -1.0, 1.0, 1.0}, 2},
        // Degenerate: the two points coincide.
        {"d3d_draw_wall", {1.0, 2.0, 3.0, 1.0, 2.0, 11.0, -1.0, 1.0, 1.0}, 0},
        {"d3d_draw_floor", {1.0, 2.0, 3.0, 1.0, 9.0, 3.0, -1.0, 1.0, 1.0}, 0},
    };
    for (const Case& c : cases) {
        Capture capture;
        Call(c.name, c.args);
        EXPECT_EQ(capture.recorder.triangles.size(), 3 * c.triangles) << c.name;
    }

    // The cylinder's rim starts at (4, 3) and passes (2, 6), (0, 3), (2, 0);
    // the top cap's first triangle is the centre and the first two rim points.
    Capture capture;
    Call("d3d_draw_cylinder", {0.0, 0.0, 0.0, 4.0, 6.0, 10.0, -1.0, 2.0, 3.0, 1.0, 4.0});
    const std::vector<Vertex36>& t = capture.recorder.triangles;
    EXPECT_TRUE(SamePosition(t[0], 2, 3, 10));
    EXPECT_TRUE(SamePosition(t[1], 4, 3, 10));
    EXPECT_TRUE(SamePosition(t[2], 2, 6, 10));
    EXPECT_TRUE(SamePosition(t[5], 0, 3, 10));
    EXPECT_TRUE(SamePosition(t[8], 2, 0, 10));
    EXPECT_TRUE(SamePosition(t[11], 4, 3, 10));
    EXPECT_EQ(t[0].nz, 1.0f);
    EXPECT_EQ(t[0].v, 3.0f);
    // The bottom cap turns the other way: its second rim point is (2, 0).
    const Vertex36* bottom = &t[3 * 12];
    EXPECT_TRUE(SamePosition(bottom[0], 2, 3, 0));
    EXPECT_TRUE(SamePosition(bottom[2], 2, 0, 0));
    EXPECT_EQ(bottom[0].nz, -1.0f);

    // The wall's normal is (dy, -dx) / L; the floor's (-dz, 0, dx) / L.
    capture.recorder.triangles.clear();
    Call("d3d_draw_wall", {0.0, 0.0, 0.0, 3.0, 4.0, 5.0, -1.0, 1.0, 1.0});
    EXPECT_FLOAT_EQ(t[0].nx, 0.8f);
    EXPECT_FLOAT_EQ(t[0].ny, -0.6f);
    capture.recorder.triangles.clear();
    Call("d3d_draw_floor", {0.0, 0.0, 0.0, 3.0, 5.0, 4.0, -1.0, 1.0, 1.0});
    EXPECT_FLOAT_EQ(t[0].nx, -0.8f);
    EXPECT_FLOAT_EQ(t[0].nz, 0.6f);
}

TEST_F(Prim3D, SolidsPutTextureRepeatBackOnEveryPath)
{
    for (bool before : {false, true}) {
        GR_D3D_Set_Texture_Repeat(before);
        Call("d3d_draw_wall", {1.0, 2.0, 3.0, 1.0, 2.0, 11.0, -1.0, 1.0, 1.0});
        EXPECT_EQ(GR_D3D_Get_Texture_Repeat(), before);
        Call("d3d_draw_block", {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, -1.0, 1.0, 1.0});
        EXPECT_EQ(GR_D3D_Get_Texture_Repeat(), before);
    }
}

// --- Pictures ---------------------------------------------------------------------

// Each primitive type, with colours per vertex, in perspective.
TEST_F(Prim3D, EachPrimitiveTypeDrawsInPerspective)
{
    const double colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    const char* names[] = {"", "prim3d_points", "prim3d_lines", "prim3d_linestrip",
                           "prim3d_triangles", "prim3d_trianglestrip", "prim3d_trianglefan"};
    // Points and lines are a few pixels each: every one of them must match.
    const int slack[] = {0, 0, 0, 0, 8, 8, 8};
    for (int type = PR_POINTLIST; type <= PR_TRIANGLEFAN; ++type) {
        BeginScene();
        Call("d3d_primitive_begin", {double(type)});
        // A ring of six points on the floor plane round the origin, with a
        // centre first for the fan.
        if (type == PR_TRIANGLEFAN) Call("d3d_vertex_color", {0.0, 0.0, 0.0, double(0xFFFFFF), 1.0});
        for (int i = 0; i < 6; ++i) {
            const double a = 6.2831853 * i / (type == PR_TRIANGLEFAN ? 5 : 6);
            const double r = type == PR_TRIANGLESTRIP ? (i % 2 ? 6.0 : 16.0) : 16.0;
            Call("d3d_vertex_color", {r * std::cos(a), r * std::sin(a), 0.0, colours[i], 1.0});
        }
        Call("d3d_primitive_end");
        EXPECT_TRUE(LooksLikeReference(Frame(), names[type], 12, slack[type]));
    }
}

TEST_F(Prim3D, ALongStripLooksLikeOneStrip)
{
    // 2500 vertices zigzagging across the view, through the builder (split
    // three times) and drawn at once from memory.
    std::vector<Vertex36> strip(2500);
    for (int i = 0; i < 2500; ++i) {
        const float x = -20.0f + 40.0f * float(i) / 2499.0f;
        strip[size_t(i)] = Vertex36{x, i % 2 ? 8.0f : -8.0f, std::sin(x * 0.3f) * 4.0f, 0, 0, 0,
                                    0xFF000000u | uint32_t(i * 97 % 256) << 8 | 0xFFu, 0, 0};
    }
    BeginScene();
    Call("d3d_primitive_begin", {double(PR_TRIANGLESTRIP)});
    for (const Vertex36& v : strip)
        GR_3D_Vertex_Color(v.x, v.y, v.z, v.colour & 0xFFFFFF, 1.0f);
    Call("d3d_primitive_end");
    const render_test::Picture split = Frame();
    BeginScene();
    for (Vertex36& v : strip) v.colour |= 1u;
    Graphics::DrawArrayEx(PR_TRIANGLESTRIP, 2500, strip.data(), VF_PosNormalColourTex);
    const render_test::Picture whole = Frame();
    EXPECT_EQ(render_test::DifferingPixels(split, whole, 0), 0);
}

// The six solids in perspective on a tiled texture.
TEST_F(Prim3D, EachSolidDrawsInPerspective)
{
    const int tex = MakeTileTexture(0xFF2080FFu);
    ASSERT_GE(tex, 0);
    GR_D3D_Set_Texture_Interpolation(false);
    // Wall and floor are single quads, drawn from both sides; the closed
    // solids are drawn with culling on, which must take only the faces
    // turned away (the frame equals the one drawn without culling, but for
    // a pixel or two where edges meet).
    struct Case {
        const char* picture;
        const char* name;
        std::vector<render_test::Arg> args;
        bool closed;
    } cases[] = {
        {"solid_block", "d3d_draw_block", {-10.0, -8.0, -6.0, 10.0, 8.0, 6.0, double(tex), 1.0, 1.0}, true},
        {"solid_cylinder", "d3d_draw_cylinder", {-10.0, -10.0, -8.0, 10.0, 10.0, 8.0, double(tex), 2.0, 1.0, 1.0, 24.0}, true},
        {"solid_cone", "d3d_draw_cone", {-10.0, -10.0, -8.0, 10.0, 10.0, 10.0, double(tex), 2.0, 1.0, 1.0, 24.0}, true},
        {"solid_ellipsoid", "d3d_draw_ellipsoid", {-12.0, -10.0, -8.0, 12.0, 10.0, 8.0, double(tex), 2.0, 1.0, 24.0}, true},
        {"solid_wall", "d3d_draw_wall", {-12.0, 8.0, -8.0, 12.0, -8.0, 8.0, double(tex), 2.0, 1.0}, false},
        {"solid_floor", "d3d_draw_floor", {-12.0, -12.0, 6.0, 12.0, 12.0, -6.0, double(tex), 2.0, 2.0}, false},
    };
    for (const Case& c : cases) {
        BeginScene(0);
        Call(c.name, c.args);
        const render_test::Picture open = Frame();
        EXPECT_TRUE(LooksLikeReference(open, c.picture));
        if (!c.closed) continue;
        BeginScene(1);
        Call(c.name, c.args);
        EXPECT_LE(render_test::DifferingPixels(Frame(), open, 0), 2) << c.picture;
    }
    GR_D3D_Set_Texture_Interpolation(true);
    GR_Texture_Free(tex);
}

TEST_F(Prim3D, LightsAndFogShadeASolid)
{
    // A white ellipsoid lit by an orange light shining along -y (its +y
    // side lit, the terminator in view) and a dim ambient; then the same under blue fog that starts in front of it.
    BeginScene(1);
    Call("d3d_light_define_direction", {0.0, 0.2, -1.0, 0.3, double(0x60A0FF)});
    Call("d3d_light_enable", {0.0, 1.0});
    Call("d3d_light_define_ambient", {double(0x202020)});
    Call("d3d_set_lighting", {1.0});
    Call("d3d_draw_ellipsoid", {-14.0, -14.0, -14.0, 14.0, 14.0, 14.0, -1.0, 1.0, 1.0, 32.0});
    EXPECT_TRUE(LooksLikeReference(Frame(), "solid_lit"));

    BeginScene(1);
    Call("d3d_set_fog", {1.0, double(0xC08040), 40.0, 65.0});
    Call("d3d_draw_ellipsoid", {-14.0, -14.0, -14.0, 14.0, 14.0, 14.0, -1.0, 1.0, 1.0, 32.0});
    EXPECT_TRUE(LooksLikeReference(Frame(), "solid_lit_fog"));
    for (int i = 0; i < kMaxLights; ++i) Call("d3d_light_enable", {double(i), 0.0});
    Call("d3d_light_define_ambient", {double(0xFFFFFF)});
}

}  // namespace
