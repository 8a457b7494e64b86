// The graphics device on a real headless Mesa context: clears read back
// pixel by pixel, viewports with the window's y flip, the matrices of the
// view area, room extents, the frame bracket and the driver facts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "gl_context.h"
#include "graphics_device.h"
#include "recording_console.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/vertex_batch.h"
#include "config/run_config.h"

namespace {

using test_support::PackRGBA;

constexpr uint32_t kBlack = PackRGBA(0, 0, 0, 255);
constexpr uint32_t kRed = PackRGBA(255, 0, 0, 255);

qxMatrix Translation(float x, float y, float z)
{
    qxMatrix m;
    qxMatrix::SetTranslation(m, x, y, z);
    return m;
}

using test_support::DeviceOn;

// Every test of the suite; those that need the device open it first.
class GraphicsDevice : public ::testing::Test {
protected:
    bool Open(int width = 64, int height = 64)
    {
        m_device = std::make_unique<DeviceOn>(width, height);
        return m_device->open();
    }
    uint32_t Pixel(int x, int y) { return m_device->gl().ReadPixel(x, y); }

    std::unique_ptr<DeviceOn> m_device;
};

TEST_F(GraphicsDevice, ClearReadsBackItsColour)
{
    ASSERT_TRUE(Open());
    const int clears = g_col;
    Graphics::Clear(0xFF332211, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(Pixel(0, 0), PackRGBA(0x11, 0x22, 0x33, 0xFF));
    EXPECT_EQ(Pixel(63, 63), PackRGBA(0x11, 0x22, 0x33, 0xFF));
    EXPECT_EQ(g_LastColour, 0xFF332211u);
    EXPECT_EQ(g_col, clears + 1);

    // The clear leaves the render states as they were.
    EXPECT_EQ(g_States.GetRenderState(RS_AlphaBlendEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(RS_StencilEnable), 0u);
    EXPECT_EQ(g_States.StackDepth(), 0);
}

TEST_F(GraphicsDevice, ViewportBandClearsOnlyTheBand)
{
    ASSERT_TRUE(Open());
    struct Case {
        const char* name;
        int x, y, w, h;              // viewport, room rows counted from the top
        int insideX, insideY;        // pixels (bottom-left origin) in the band
        int outsideX, outsideY;      // and just outside it
    };
    const Case cases[] = {
        {"columns 10..29", 10, 0, 20, 64, 10, 0, 9, 0},
        {"columns 10..29, right edge", 10, 0, 20, 64, 29, 63, 30, 63},
        // Rows 10..29 from the top are rows 34..53 from the bottom.
        {"rows 10..29, bottom edge", 0, 10, 64, 20, 5, 34, 5, 33},
        {"rows 10..29, top edge", 0, 10, 64, 20, 5, 53, 5, 54},
    };
    for (const Case& c : cases) {
        GR_D3D_Set_View_Port(0, 0, 64, 64);
        Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
        GR_D3D_Set_View_Port(c.x, c.y, c.w, c.h);
        Graphics::Clear(0xFF0000FF, 1.0f, 0, CLEAR_COLOUR);
        EXPECT_EQ(Pixel(c.insideX, c.insideY), kRed) << c.name;
        EXPECT_EQ(Pixel(c.outsideX, c.outsideY), kBlack) << c.name;
    }
}

TEST_F(GraphicsDevice, ViewportCoveringTheFramebufferClearsAllOfIt)
{
    ASSERT_TRUE(Open());
    // The window's framebuffer, bound at its size.
    bindFBO(0, 64, 64);
    GR_D3D_Set_View_Port(0, 0, 64, 64);
    // Even with a stale scissor box, the whole framebuffer is cleared.
    glScissor(0, 0, 1, 1);
    Graphics::Clear(0xFF0000FF, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(Pixel(40, 40), kRed);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GraphicsDevice, SwappedViewportOnAWideFramebufferIsStillABand)
{
    // An 80x60 framebuffer with a 60x80 viewport: only columns 0..59 are the
    // viewport's, whatever its height.
    ASSERT_TRUE(Open(80, 60));
    bindFBO(0, 80, 60);
    GR_D3D_Set_View_Port(0, 0, 80, 60);
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    GR_D3D_Set_View_Port(0, 0, 60, 80);
    Graphics::Clear(0xFF0000FF, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(Pixel(59, 0), kRed);
    EXPECT_EQ(Pixel(59, 59), kRed);
    EXPECT_EQ(Pixel(60, 30), kBlack);
    EXPECT_EQ(Pixel(79, 59), kBlack);
}

TEST_F(GraphicsDevice, ClearByDrawingFillsTheViewportAndKeepsTheMatrices)
{
    ASSERT_TRUE(Open());
    g_bManualClear = true;
    GR_D3D_Set_View_Area(0, 0, 64, 64, 0);
    qxMatrix before[MATRIX_MAX];
    std::memcpy(before, m_CurrentMatrix, sizeof before);

    GR_D3D_Set_View_Port(0, 0, 64, 64);
    // A textured draw first leaves a built-in program bound; the clear
    // must still cover its area in the clear colour.
    auto* quad = static_cast<Vertex24*>(Graphics::AllocVerts(PR_TRIANGLELIST, nullptr, VF_PosColourTex, 6));
    ASSERT_NE(quad, nullptr);
    const float corners[6][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 0}, {64, 64}, {0, 64}};
    for (int i = 0; i < 6; ++i) quad[i] = {corners[i][0], corners[i][1], 0.0f, 0xFF00FF00u, 0.0f, 0.0f};
    Graphics::Flush();
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH);
    GR_D3D_Set_View_Port(10, 0, 20, 64);
    Graphics::Clear(0xFF0000FF, 1.0f, 0, CLEAR_COLOUR);
    EXPECT_EQ(Pixel(10, 0), kRed);
    EXPECT_EQ(Pixel(29, 63), kRed);
    EXPECT_EQ(Pixel(9, 0), kBlack);
    EXPECT_EQ(Pixel(30, 63), kBlack);

    EXPECT_EQ(std::memcmp(before, m_CurrentMatrix, sizeof before), 0);
    EXPECT_EQ(g_States.GetRenderState(RS_AlphaBlendEnable), 1u);
    EXPECT_EQ(g_States.StackDepth(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsDevice, SetMatrixBeforeOpeningChangesNothing)
{
    ASSERT_FALSE(g_GraphicsInitialised);
    qxMatrix before[MATRIX_MAX];
    std::memcpy(before, m_CurrentMatrix, sizeof before);
    for (int slot = 0; slot < 3; ++slot) Graphics::SetMatrix(slot, Translation(5, 6, 7));
    EXPECT_EQ(std::memcmp(before, m_CurrentMatrix, sizeof before), 0);
    EXPECT_FALSE(GR_D3D_Start_Frame());
    EXPECT_FALSE(GR_D3D_Finish_Frame(true));
}

TEST_F(GraphicsDevice, InitWithoutAContextRunsWithoutDrawing)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(rel_csol, console);
    ASSERT_FALSE(qxgl::Loaded());
    EXPECT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0));
    EXPECT_FALSE(g_GraphicsInitialised);
    EXPECT_TRUE(console.Contains("no OpenGL context"));
    int w = 0;
    int h = 0;
    GR_D3D_Get_Region(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(GraphicsDevice, MatrixProductsFollowEachSet)
{
    ASSERT_TRUE(Open());
    qxMatrix scale;
    qxMatrix::SetScale(scale, 2, 2, 2);
    Graphics::SetMatrix(MATRIX_WORLD, Translation(1, 2, 3));
    Graphics::SetMatrix(MATRIX_VIEW, scale);
    Graphics::SetMatrix(MATRIX_PROJECTION, Translation(0, 0, 10));

    qxMatrix worldView;
    qxMatrix all;
    Graphics::GetMatrix(MATRIX_WORLD_VIEW, worldView);
    Graphics::GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, all);
    // The world's translation is scaled by the view, then the projection's added.
    EXPECT_EQ((std::vector<float>{worldView.m[12], worldView.m[13], worldView.m[14]}), (std::vector<float>{2, 4, 6}));
    EXPECT_EQ((std::vector<float>{all.m[12], all.m[13], all.m[14]}), (std::vector<float>{2, 4, 16}));
}

TEST_F(GraphicsDevice, ViewAreaMapsTheRoomOntoTheWindow)
{
    ASSERT_TRUE(Open());
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    qxMatrix projection;
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_FLOAT_EQ(projection.m[0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(projection.m[5], -2.0f / 480.0f);

    // The room's top-left corner goes to the top-left of clip space, its
    // bottom-right corner to the bottom-right.
    qxMatrix all;
    Graphics::GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, all);
    auto clip = [&](float x, float y) {
        return std::vector<float>{x * all.m[0] + y * all.m[4] + all.m[12], x * all.m[1] + y * all.m[5] + all.m[13]};
    };
    const std::vector<float> topLeft = clip(0, 0);
    const std::vector<float> bottomRight = clip(640, 480);
    EXPECT_NEAR(topLeft[0], -1.0f, 1e-5f);
    EXPECT_NEAR(topLeft[1], 1.0f, 1e-5f);
    EXPECT_NEAR(bottomRight[0], 1.0f, 1e-5f);
    EXPECT_NEAR(bottomRight[1], -1.0f, 1e-5f);

    // Into a surface the height keeps its sign.
    g_RenderTargetActive = -1;
    GR_D3D_Set_View_Area(0, 0, 640, 480, 0);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_FLOAT_EQ(projection.m[5], 2.0f / 480.0f);
}

TEST_F(GraphicsDevice, RoomExtentsOfViews)
{
    struct Case {
        const char* name;
        float x, y, w, h, angle;
        RoomExtents expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"640x480 unrotated", 0, 0, 640, 480, 0, {0, 0, 640, 480}},
        {"640x480 at 180 degrees", 0, 0, 640, 480, 180, {0, 0, 640, 480}},
        {"400x400 at 90 degrees", 0, 0, 400, 400, 90, {0, 0, 400, 400}},
        {"100x50 at (10, 20) at 45 degrees", 10, 20, 100, 50, 45, {6, -8, 113, 98}},
        {"half-pixel origin", 0.5f, 0.5f, 10, 10, 0, {0, 0, 11, 11}},
        {"not-a-number angle counts as unrotated", 0, 0, 640, 480, nan, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        SetViewExtents(c.x, c.y, c.w, c.h, c.angle);
        EXPECT_EQ(g_roomExtents.left, c.expected.left) << c.name;
        EXPECT_EQ(g_roomExtents.top, c.expected.top) << c.name;
        EXPECT_EQ(g_roomExtents.right, c.expected.right) << c.name;
        EXPECT_EQ(g_roomExtents.bottom, c.expected.bottom) << c.name;
    }
    // Not-a-number sizes give numbers, never undefined conversions.
    SetViewExtents(nan, nan, nan, nan, 30);
    EXPECT_EQ(g_roomExtents.left, 0);
}

TEST_F(GraphicsDevice, RegionOfTheSameSizeDoesNothing)
{
    ASSERT_TRUE(Open());
    GR_D3D_Set_Region(200, 100);
    int w = 0;
    int h = 0;
    GR_D3D_Get_Region(&w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(g_ViewPortW, 200);
    EXPECT_EQ(g_ViewAreaH, 100.0f);

    GR_D3D_Set_View_Area(5, 5, 10, 10, 0);
    GR_D3D_Set_View_Port(1, 2, 3, 4);
    GR_D3D_Set_Region(200, 100);
    EXPECT_EQ(g_ViewAreaX, 5.0f);
    EXPECT_EQ(g_ViewPortX, 1);

    // Limited to the display.
    GR_D3D_Set_Region(5000, 100);
    GR_D3D_Get_Region(&w, &h);
    EXPECT_EQ(w, g_DisplayWidth);
}

TEST_F(GraphicsDevice, TransformedRoomExtents)
{
    ASSERT_TRUE(Open());
    g_roomExtents = {3, 4, 50, 60};
    Graphics::SetMatrix(MATRIX_WORLD, Translation(0, 0, 0));
    DirtyRoomExtents();
    UpdateTransRoomExtents();
    EXPECT_EQ(g_transRoomExtents.left, 3);
    EXPECT_EQ(g_transRoomExtents.top, 4);
    EXPECT_EQ(g_transRoomExtents.right, 50);
    EXPECT_EQ(g_transRoomExtents.bottom, 60);
    EXPECT_FALSE(g_transRoomExtentsDirty);

    // In the local space of a world moved by (10, 20).
    Graphics::SetMatrix(MATRIX_WORLD, Translation(10, 20, 0));
    DirtyRoomExtents();
    UpdateTransRoomExtents();
    EXPECT_EQ(g_transRoomExtents.left, -7);
    EXPECT_EQ(g_transRoomExtents.top, -16);
    EXPECT_EQ(g_transRoomExtents.right, 40);
    EXPECT_EQ(g_transRoomExtents.bottom, 40);

    // Without the dirty mark nothing is worked out again.
    g_roomExtents = {0, 0, 1, 1};
    UpdateTransRoomExtents();
    EXPECT_EQ(g_transRoomExtents.right, 40);
}

TEST_F(GraphicsDevice, SceneBeginAndEndAreIdempotent)
{
    ASSERT_TRUE(Open());
    const int scenes = g_SceneBegin;
    ASSERT_TRUE(GR_D3D_Start_Frame());
    EXPECT_EQ(begin_end, 1);
    EXPECT_FALSE(g_fFlip);
    const bool toggle = FrameToggle;
    ASSERT_TRUE(GR_D3D_Start_Frame());
    EXPECT_EQ(g_SceneBegin, scenes + 1);
    EXPECT_EQ(FrameToggle, toggle);

    ASSERT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_EQ(begin_end, 0);
    EXPECT_TRUE(g_fFlip);

    // An end without a begin does nothing; a frame that is not shown leaves
    // the flip request off.
    ASSERT_TRUE(GR_D3D_Finish_Frame(false));
    EXPECT_TRUE(g_fFlip);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    ASSERT_TRUE(GR_D3D_Finish_Frame(false));
    EXPECT_FALSE(g_fFlip);
    EXPECT_EQ(g_SceneBegin, scenes + 2);
}

TEST_F(GraphicsDevice, VersionTextsParse)
{
    struct Case {
        const char* text;
        bool parses;
        int major, minor;
    };
    const Case cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
        {"3.3.0 NVIDIA 535.54.03", true, 3, 3},
        {"2.1", true, 2, 1},
        {"OpenGL ES 2.0 Mesa 22.3.6", true, 2, 0},
        {"OpenGL ES-CM 1.1", true, 1, 1},
        {"10.12", true, 10, 12},
        {"", false, 0, 0},
        {nullptr, false, 0, 0},
        {"no version", false, 0, 0},
        {"4.", false, 0, 0},
        {"99999999999.1", false, 0, 0},
    };
    for (const Case& c : cases) {
        int major = -1;
        int minor = -1;
        EXPECT_EQ(ParseGLVersion(c.text, &major, &minor), c.parses) << (c.text ? c.text : "(null)");
        EXPECT_EQ(major, c.parses ? c.major : -1) << (c.text ? c.text : "(null)");
        EXPECT_EQ(minor, c.parses ? c.minor : -1) << (c.text ? c.text : "(null)");
    }
}

TEST_F(GraphicsDevice, ExtensionNamesMatchWhole)
{
    EXPECT_TRUE(HasExtension("GL_A GL_AB GL_C", "GL_AB"));
    EXPECT_TRUE(HasExtension("GL_A GL_AB GL_C", "GL_C"));
    EXPECT_TRUE(HasExtension("GL_AB GL_A", "GL_A"));
    EXPECT_FALSE(HasExtension("GL_AB GL_C", "GL_A"));
    EXPECT_FALSE(HasExtension("GL_XGL_A", "GL_A"));
    EXPECT_FALSE(HasExtension(nullptr, "GL_A"));
    EXPECT_FALSE(HasExtension("GL_A", nullptr));
}

TEST_F(GraphicsDevice, DriverVersionIsTheContextsOwn)
{
    ASSERT_TRUE(Open());
    int major = 0;
    int minor = 0;
    ASSERT_TRUE(ParseGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), &major, &minor));
    EXPECT_EQ(g_GLVersionMajor, major);
    EXPECT_EQ(g_GLVersionMinor, minor);
    EXPECT_TRUE(CheckGLVersion(2, 0));  // this runtime needs GL 2.0 programs
    EXPECT_TRUE(CheckGLVersion(major, minor));
    EXPECT_FALSE(CheckGLVersion(major, minor + 1));
    EXPECT_FALSE(CheckGLVersion(major + 1, 0));
    EXPECT_NE(std::string(g_GLSLVersionString), "0");
}

TEST_F(GraphicsDevice, GLErrorReportsThePendingError)
{
    ASSERT_TRUE(Open());
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    GLError("quiet");
    EXPECT_TRUE(console.lines.empty());
    glEnable(0x1234);  // not a capability: GL_INVALID_ENUM
    GLError("after enable");
    EXPECT_EQ(console.lines, std::vector<std::string>{"OpenGL Error: after enable  -  0x0500\n"});
}

}  // namespace
