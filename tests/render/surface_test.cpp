// Surfaces on a real headless Mesa device, called through the function
// table as game code calls them: drawing into a surface and drawing it to
// the window scaled and translucent, the nested target levels and their
// limits, extra colour slots, the surface table's ids and sizes, pixel
// read-back, and the refusals (missing surface, bad sizes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/error.h"
#include "code/function_table.h"
#include "draw/builtins_graphics.h"
#include "runtime/graphics_registration.h"
#include "draw/builtins_surface.h"
#include "graphics_device.h"
#include "real_value.h"
#include "recording_console.h"
#include "image/png_read.h"
#include "render/gl_api.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/rvalue.h"

namespace {

using test_support::PackRGBA;

constexpr uint32_t kRed = PackRGBA(255, 0, 0, 255);
constexpr uint32_t kBlue = PackRGBA(0, 0, 255, 255);
constexpr uint32_t kBlack = PackRGBA(0, 0, 0, 255);
// Clear colours: red in the low byte, alpha in the top one.
constexpr uint32_t kClearRed = 0xFF0000FFu;
constexpr uint32_t kClearBlack = 0xFF000000u;

class Surfaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &test_support::RecordExit;
        g_fNoErrorWindow = true;
        aborterror = false;
        test_support::ExitStatuses().clear();
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open()) << m_device->console().Text();
        InitGraphicFunctions();
        GR_D3D_Set_Texture_Interpolation(false);
        GR_D3D_Set_View_Port(0, 0, 64, 64);
        GR_D3D_Set_View_Area(0, 0, 64, 64, 0);
        Graphics::Clear(kClearBlack, 1.0f, 0, CLEAR_COLOUR);
        // A 1 x 1 opaque blue texture for quads of any size.
        const uint32_t blue = 0xFFFF0000u;
        m_blue = GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&blue), 4);
    }

    void TearDown() override
    {
        while (Surface_StackDepth() > 0) Surface_ResetTarget();
        FINALIZE_Graphics_Texture();
        m_device.reset();
        FINALIZE_Code_Function();
        g_pfnErrorExit = std::exit;
        g_fNoErrorWindow = false;
        aborterror = false;
    }

    static RValue Number(double d) { return Real(d); }

    // Calls a registered built-in by name; its result as a number
    // (-12345 when it left no number).
    double Call(const char* name, const std::vector<double>& numbers = {})
    {
        std::vector<RValue> args;
        for (double n : numbers) args.push_back(Number(n));
        RValue result;
        SET_Undefined(&result);
        test_support::RunBuiltin(result, name, args);
        double value = -12345.0;
        if (KIND_RValue(&result) == VALUE_REAL) value = result.val;
        if (KIND_RValue(&result) == VALUE_PTR) value = static_cast<double>(result.v64);
        FREE_RValue(&result);
        return value;
    }

    // The window pixel at a room position (room y grows down).
    uint32_t WindowPixel(int x, int y)
    {
        Graphics::Flush();
        return m_device->gl().ReadPixel(x, 63 - y);
    }

    bool Said(const std::string& text) { return m_device->console().Contains(text); }

    // texture_get_uvs of a texture value.
    std::vector<double> Uvs(double value)
    {
        RValue arg = Number(value);
        RValue result;
        SET_Undefined(&result);
        test_support::RunBuiltin(result, "texture_get_uvs", 1, &arg);
        std::vector<double> out;
        if (KIND_RValue(&result) == VALUE_ARRAY)
            for (int i = 0; i < result.pRefArray->rows[0].length; ++i) out.push_back(result.pRefArray->rows[0].cells[i].val);
        FREE_RValue(&result);
        return out;
    }

    std::unique_ptr<test_support::DeviceOn> m_device;
    int m_blue = -1;
};

TEST_F(Surfaces, DrawnIntoThenDrawnToTheWindowScaledAndTranslucent)
{
    const int s = static_cast<int>(Call("surface_create", {4, 4}));
    ASSERT_GE(s, 0);
    ASSERT_EQ(Call("surface_set_target", {double(s)}), 1.0);
    // Red everywhere, then a blue right half (room x 2..3 of the surface).
    Graphics::Clear(kClearRed, 1.0f, 0, CLEAR_COLOUR);
    GR_Texture_Draw_Stretched(m_blue, 2, 0, 2, 4, 0xFFFFFF, 1.0f);
    ASSERT_EQ(Call("surface_reset_target"), 1.0);
    EXPECT_EQ(Call("surface_getpixel_ext", {double(s), 0, 0}), double(kRed));
    EXPECT_EQ(Call("surface_getpixel_ext", {double(s), 3, 3}), double(kBlue));

    // Four times larger at (8, 8), at half alpha over black: 255 x 127/255.
    Call("draw_surface_ext", {double(s), 8, 8, 4, 4, 0, double(0xFFFFFF), 127.0 / 255.0});
    const uint32_t left = WindowPixel(8, 8);
    const uint32_t right = WindowPixel(23, 23);
    EXPECT_NEAR(left & 0xFF, 127, 1);
    EXPECT_EQ((left >> 8) & 0xFFFF, 0u);
    EXPECT_NEAR((right >> 16) & 0xFF, 127, 1);
    EXPECT_EQ(right & 0xFFFF, 0u);
    // The surface's left half covers window x 8..15, the right half 16..23,
    // each all the way down; outside stays black.
    EXPECT_EQ(WindowPixel(15, 23) & 0xFFFFFF, left & 0xFFFFFF);
    EXPECT_EQ(WindowPixel(16, 8) & 0xFFFFFF, right & 0xFFFFFF);
    EXPECT_EQ(WindowPixel(7, 8), kBlack);
    EXPECT_EQ(WindowPixel(24, 8), kBlack);
    EXPECT_EQ(WindowPixel(8, 24), kBlack);

    // Stretched, opaque: the window's 16 x 8 rectangle at (40, 0).
    Call("draw_surface_stretched_ext", {double(s), 40, 0, 16, 8, double(0xFFFFFF), 1});
    EXPECT_EQ(WindowPixel(40, 7), kRed);
    EXPECT_EQ(WindowPixel(55, 0), kBlue);
    EXPECT_EQ(WindowPixel(56, 0), kBlack);
}

TEST_F(Surfaces, TargetsNestThirtySixDeepAndUnwindInOrder)
{
    std::vector<int> ids;
    for (int i = 0; i < kSurfaceStackDepth + 1; ++i) ids.push_back(static_cast<int>(Call("surface_create", {2, 2})));
    const int bufferEntries = countRenderBufferStack();
    for (int i = 0; i < kSurfaceStackDepth; ++i) {
        ASSERT_EQ(Call("surface_set_target", {double(ids[static_cast<size_t>(i)])}), 1.0) << i;
        // Each level clears its own surface to a colour of its own.
        Graphics::Clear(0xFF000000u | static_cast<uint32_t>(i + 1), 1.0f, 0, CLEAR_COLOUR);
    }
    EXPECT_EQ(countRenderBufferStack(), bufferEntries + kSurfaceStackDepth);
    // The 37th fails without a message and changes nothing.
    const size_t lines = m_device->console().lines.size();
    EXPECT_EQ(Call("surface_set_target", {double(ids.back())}), 0.0);
    EXPECT_EQ(m_device->console().lines.size(), lines);
    EXPECT_EQ(Surface_StackDepth(), kSurfaceStackDepth);
    EXPECT_EQ(currenttargets[0], ids[kSurfaceStackDepth - 1]);

    for (int i = kSurfaceStackDepth - 1; i >= 0; --i) {
        ASSERT_EQ(Call("surface_reset_target"), 1.0) << i;
        EXPECT_EQ(currenttargets[0], i > 0 ? ids[static_cast<size_t>(i - 1)] : -1);
    }
    EXPECT_EQ(countRenderBufferStack(), bufferEntries);
    EXPECT_EQ(g_RenderTargetActive, 1);
    EXPECT_EQ(g_ViewPortW, 64);
    // Every level drew into its own surface only.
    for (int i = 0; i < kSurfaceStackDepth; ++i)
        EXPECT_EQ(Call("surface_getpixel", {double(ids[static_cast<size_t>(i)]), 1, 1}), double(i + 1)) << i;
}

TEST_F(Surfaces, AFullRenderBufferStackIsReportedAndLeavesBothStacks)
{
    const int s = static_cast<int>(Call("surface_create", {2, 2}));
    while (pushRenderBufferStack()) {
    }
    const int entries = countRenderBufferStack();
    EXPECT_EQ(Call("surface_set_target", {double(s)}), 0.0);
    EXPECT_TRUE(Said("surface stack is full - ensure surface_reset_target() is called for each "
                     "surface_set_target()."));
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(countRenderBufferStack(), entries);
    EXPECT_EQ(currenttargets[0], -1);
    while (countRenderBufferStack() > 0) popRenderBufferStack();
}

TEST_F(Surfaces, AResetWithoutASetKeepsTheFramesEntry)
{
    // The frame's own entry, pushed as the shell's view does.
    const int start = countRenderBufferStack();
    ASSERT_TRUE(pushRenderBufferStack());
    EXPECT_EQ(Call("surface_reset_target"), 0.0);
    EXPECT_EQ(countRenderBufferStack(), start + 1);
    // A balanced pair still works on top of it.
    const int s = static_cast<int>(Call("surface_create", {2, 2}));
    EXPECT_EQ(Call("surface_set_target", {double(s)}), 1.0);
    EXPECT_EQ(Call("surface_reset_target"), 1.0);
    EXPECT_EQ(countRenderBufferStack(), start + 1);
    popRenderBufferStack();
}

TEST_F(Surfaces, ExtraSlotsNeedASurfaceTargetAndDrawIntoBoth)
{
    const int main = static_cast<int>(Call("surface_create", {4, 4}));
    const int extra = static_cast<int>(Call("surface_create", {4, 4}));
    // With the window as target there is nothing to attach a slot to.
    EXPECT_EQ(Call("surface_set_target_ext", {2, double(extra)}), 0.0);
    EXPECT_EQ(currenttargets[2], -1);

    ASSERT_EQ(Call("surface_set_target", {double(main)}), 1.0);
    ASSERT_EQ(Call("surface_set_target_ext", {2, double(extra)}), 1.0);
    EXPECT_EQ(currenttargets[2], extra);
    GR_Texture_Draw_Stretched(m_blue, 0, 0, 4, 4, 0xFFFFFF, 1.0f);
    ASSERT_EQ(Call("surface_reset_target"), 1.0);
    EXPECT_EQ(currenttargets[2], -1);
    EXPECT_EQ(Call("surface_getpixel_ext", {double(main), 2, 2}), double(kBlue));
    EXPECT_EQ(Call("surface_getpixel_ext", {double(extra), 2, 2}), double(kBlue));

    // Reset detached the slot: the next level draws into its own surface only.
    ASSERT_EQ(Call("surface_set_target", {double(main)}), 1.0);
    Graphics::Clear(kClearRed, 1.0f, 0, CLEAR_COLOUR);
    ASSERT_EQ(Call("surface_reset_target"), 1.0);
    EXPECT_EQ(Call("surface_getpixel_ext", {double(extra), 2, 2}), double(kBlue));
}

TEST_F(Surfaces, SizesThatAreNotPositiveMakeNoSurface)
{
    const int before = GR_Surface_Count();
    struct Case {
        double w, h;
        const char* message;
        bool fatal;
    } cases[] = {
        {-4, 4, "Can't create a surface with a negative width or height", false},
        {4, -1, "Can't create a surface with a negative width or height", false},
        {0, 10, "Can't create a surface with either a width or height of 0", true},
    };
    for (const Case& c : cases) {
        aborterror = false;
        EXPECT_EQ(Call("surface_create", {c.w, c.h}), -1.0) << c.w << " x " << c.h;
        EXPECT_EQ(Call("surface_create_special", {c.w, c.h, 1}), -1.0) << c.w << " x " << c.h;
        EXPECT_TRUE(Said(c.message)) << c.message;
        EXPECT_EQ(aborterror, c.fatal) << c.w << " x " << c.h;
    }
    EXPECT_EQ(GR_Surface_Count(), before);
}

// A surface is never made smaller than asked: sizes beyond the device's
// largest render target (its texture, renderbuffer and viewport limits,
// asked of the driver here) are refused with a message and make no surface.
TEST_F(Surfaces, SizesBeyondTheDeviceAreRefused)
{
    int largest = test_support::GetInt(GL_MAX_TEXTURE_SIZE);
    int viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    for (int limit : {test_support::GetInt(GL_MAX_RENDERBUFFER_SIZE), viewport[0], viewport[1]})
        largest = std::min(largest, limit);
    ASSERT_GT(largest, 64);
    EXPECT_EQ(g_MaxSurfaceSize, largest);

    const int before = GR_Surface_Count();
    const double cases[][2] = {{100000, 100000}, {2147483647, 2}, {2, 2147483647}, {largest + 1.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[0]) + " x " + std::to_string(c[1]));
        m_device->console().lines.clear();
        EXPECT_EQ(Call("surface_create", {c[0], c[1]}), -1.0);
        EXPECT_EQ(Call("surface_create_special", {c[0], c[1], 1}), -1.0);
        EXPECT_TRUE(Said("this device's largest is " + std::to_string(largest))) << m_device->console().Text();
        EXPECT_FALSE(aborterror);
    }
    EXPECT_EQ(GR_Surface_Count(), before);

    // The largest side itself is made at the size asked.
    const int wide = static_cast<int>(Call("surface_create", {double(largest), 1}));
    ASSERT_GE(wide, 0);
    EXPECT_EQ(Call("surface_get_width", {double(wide)}), double(largest));
    EXPECT_EQ(GR_Texture_Get(GR_Surface_Get_Texture(wide))->m_width, largest);

    // A resize beyond the limit is refused and leaves the surface as it was.
    const int limit = g_MaxSurfaceSize;
    g_MaxSurfaceSize = 4;
    const int small = static_cast<int>(Call("surface_create", {2, 2}));
    const double texture = Call("surface_get_texture", {double(small)});
    m_device->console().lines.clear();
    EXPECT_EQ(Call("surface_resize", {double(small), 8, 2}), -12345.0);
    EXPECT_TRUE(Said("Can't resize a surface of 8x2: this device's largest is 4x4")) << m_device->console().Text();
    EXPECT_EQ(Call("surface_get_width", {double(small)}), 2.0);
    EXPECT_EQ(Call("surface_get_texture", {double(small)}), texture);
    EXPECT_FALSE(GR_Surface_Resize(small, 2, 5));
    EXPECT_EQ(Call("surface_exists", {double(small)}), 1.0);
    EXPECT_EQ(Call("surface_create", {5, 1}), -1.0);
    g_MaxSurfaceSize = limit;
}

TEST_F(Surfaces, IdsSizesAndResizing)
{
    const int a = static_cast<int>(Call("surface_create", {8, 6}));
    const int b = static_cast<int>(Call("surface_create", {2, 2}));
    EXPECT_EQ(b, a + 1);
    Call("surface_free", {double(a)});
    EXPECT_EQ(Call("surface_exists", {double(a)}), 0.0);
    EXPECT_EQ(Call("surface_create", {2, 2}), double(b + 1));

    EXPECT_EQ(Call("surface_get_width", {double(b)}), 2.0);
    EXPECT_EQ(Call("surface_get_width", {double(a)}), -1.0);
    EXPECT_EQ(Call("surface_resize", {double(b), 16, 12}), 1.0);
    EXPECT_EQ(Call("surface_get_height", {double(b)}), 12.0);
    EXPECT_NE(Call("surface_get_texture", {double(b)}), -1.0);
    EXPECT_EQ(Call("surface_exists", {double(b)}), 1.0);

    EXPECT_EQ(Call("surface_resize", {double(b), 8193, 10}), -12345.0);
    EXPECT_TRUE(Said("Invalid surface dimensions"));
    EXPECT_EQ(Call("surface_resize", {double(a), 10, 10}), -12345.0);
    EXPECT_TRUE(Said("Surface does not exist"));

    // The application surface's resize waits for the next room frame.
    g_ApplicationSurface = b;
    ASSERT_TRUE(GR_Surface_Resize(b, 16, 12));
    EXPECT_EQ(g_ApplicationWidth, 16);
    EXPECT_EQ(Call("surface_resize", {double(b), 800, 600}), 1.0);
    EXPECT_TRUE(g_NewApplicationSize);
    EXPECT_EQ(g_NewApplicationWidth, 800);
    EXPECT_EQ(Call("surface_get_width", {double(b)}), 16.0);
    // Freeing it without force does nothing.
    Call("surface_free", {double(b)});
    EXPECT_EQ(Call("surface_exists", {double(b)}), 1.0);
    GR_Surface_FreeAll();
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
    EXPECT_EQ(GR_Surface_Count(), 0);
    g_NewApplicationSize = false;
}

TEST_F(Surfaces, PixelsAndCopies)
{
    const int s = static_cast<int>(Call("surface_create", {4, 4}));
    const int d = static_cast<int>(Call("surface_create", {4, 4}));
    ASSERT_EQ(Call("surface_set_target", {double(s)}), 1.0);
    Graphics::Clear(kClearRed, 1.0f, 0, CLEAR_COLOUR);
    Call("surface_reset_target");
    EXPECT_EQ(Call("surface_getpixel", {double(s), 1, 1}), 255.0);
    EXPECT_EQ(Call("surface_getpixel_ext", {double(s), 1, 1}), 4278190335.0);

    // A copy replaces what was there, without blending.
    Call("surface_copy_part", {double(d), 2, 0, double(s), 0, 0, 2, 4});
    EXPECT_EQ(Call("surface_getpixel_ext", {double(d), 3, 3}), double(kRed));
    EXPECT_EQ(Call("surface_getpixel_ext", {double(d), 1, 3}), 0.0);
    Call("surface_copy", {double(d), 0, 0, double(s)});
    EXPECT_EQ(Call("surface_getpixel_ext", {double(d), 0, 0}), double(kRed));
    EXPECT_EQ(Surface_StackDepth(), 0);
}

TEST_F(Surfaces, AMissingSurfaceIsReportedAndDrawsNothing)
{
    const struct {
        const char* name;
        size_t args;
    } calls[] = {{"draw_surface_part", 7}, {"draw_surface", 3}, {"surface_getpixel", 3}, {"surface_copy", 4}};
    for (const auto& c : calls) {
        m_device->console().lines.clear();
        std::vector<double> args(c.args, 0.0);
        args[0] = 999;
        Call(c.name, args);
        EXPECT_EQ(test_support::ErrorMessages(m_device->console().lines),
                  std::vector<std::string>{"Trying to use non-existing surface."})
            << c.name;
    }
    EXPECT_EQ(g_CurrentVertexCount, 0);
}

TEST_F(Surfaces, AnOpenLevelAtTheFramesEndIsReported)
{
    const int s = static_cast<int>(Call("surface_create", {2, 2}));
    EXPECT_TRUE(Surface_CheckStackBalanced());
    ASSERT_EQ(Call("surface_set_target", {double(s)}), 1.0);
    EXPECT_FALSE(Surface_CheckStackBalanced());
    EXPECT_TRUE(Said("Unbalanced surface stack. You MUST use surface_reset_target() for each set."));
    EXPECT_FALSE(aborterror);
}

TEST_F(Surfaces, TextureValuesAreHandlesNeverAddresses)
{
    // A 64 x 64 page with a frame trimmed from 64 x 64 to 32 x 16, lying at
    // (16, 32) on the page and at (8, 24) in its frame.
    const int page = GR_Texture_Create_Empty(64, 64, false, false, 4);
    QXTPageEntry entry{16, 32, 32, 16, 8, 24, 32, 16, 64, 64, static_cast<int16_t>(page)};
    const double handle = kPageEntryHandleBase + TextureHandle::ForEntry(&entry).index;
    EXPECT_EQ(Uvs(handle), (std::vector<double>{0.25, 0.5, 0.75, 0.75, 8, 24, 0.5, 0.25}));
    // A texture id, and numbers that name nothing, give the whole texture.
    const std::vector<double> whole = {0, 0, 1, 1, 0, 0, 1, 1};
    for (double value : {double(page), 123456789.0, double(kPageEntryHandleBase + 100000), -1.0})
        EXPECT_EQ(Uvs(value), whole) << value;
    EXPECT_EQ(Call("texture_exists", {double(page)}), 1.0);
    EXPECT_EQ(Call("texture_get_width", {double(page)}), 1.0);

    Call("texture_global_scale", {4});
    EXPECT_EQ(g_TextureScale, 4);
    for (double bad : {3.0, 0.0}) {
        aborterror = false;
        Call("texture_global_scale", {bad});
        EXPECT_TRUE(aborterror) << bad;
    }
    EXPECT_TRUE(Said("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)"));
    EXPECT_EQ(g_TextureScale, 4);
    g_TextureScale = 1;
    Call("shader_enable_corner_id", {1});
    EXPECT_TRUE(g_CornerIdsEnabled);
    Call("shader_enable_corner_id", {0});
    EXPECT_FALSE(g_CornerIdsEnabled);
}

TEST_F(Surfaces, EveryNameReachesItsBody)
{
    const struct {
        const char* name;
        TRoutine body;
    } bodies[] = {
        {"surface_create", F_SurfaceCreate},
        {"surface_create_ext", F_SurfaceCreateExt},
        {"surface_create_special", F_SurfaceCreateSpecial},
        {"surface_resize", F_SurfaceResize},
        {"surface_free", F_SurfaceFree},
        {"surface_exists", F_SurfaceExists},
        {"surface_get_width", F_SurfaceGetWidth},
        {"surface_get_height", F_SurfaceGetHeight},
        {"surface_get_texture", F_SurfaceGetTexture},
        {"surface_set_target", F_SurfaceSetTarget},
        {"surface_set_target_ext", F_SurfaceSetTargetExt},
        {"surface_reset_target", F_SurfaceResetTarget},
        {"surface_depth_disable", F_SurfaceDepthDisable},
        {"surface_get_depth_disable", F_SurfaceGetDepthDisable},
        {"draw_surface", F_DrawSurface},
        {"draw_surface_ext", F_DrawSurfaceExt},
        {"draw_surface_stretched", F_DrawSurfaceStretched},
        {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt},
        {"draw_surface_part", F_DrawSurfacePart},
        {"draw_surface_part_ext", F_DrawSurfacePartExt},
        {"draw_surface_general", F_DrawSurfaceGeneral},
        {"draw_surface_tiled", F_DrawSurfaceTiled},
        {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt},
        {"surface_save", F_SurfaceSave},
        {"surface_save_part", F_SurfaceSavePart},
        {"surface_getpixel", F_SurfaceGetpixel},
        {"surface_getpixel_ext", F_SurfaceGetpixelExt},
        {"surface_copy", F_SurfaceCopy},
        {"surface_copy_part", F_SurfaceCopyPart},
    };
    for (const auto& b : bodies) {
        int id = -1;
        TRoutine routine = nullptr;
        ASSERT_TRUE(Code_Function_Find(b.name, &id)) << b.name;
        Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
        EXPECT_EQ(routine, b.body) << b.name;
    }
    EXPECT_EQ(Call("surface_get_depth_disable"), 0.0);
    Call("surface_depth_disable", {1});
    EXPECT_EQ(Call("surface_get_depth_disable"), 1.0);
    Call("surface_depth_disable", {0});
    EXPECT_EQ(Call("surface_create_ext", {4, 4, 0}), -1.0);
    EXPECT_TRUE(Said("surface_create_ext() not supported"));
}

}  // namespace
