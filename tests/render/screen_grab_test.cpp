// Reading pixels back on a real headless Mesa context: screen rectangles
// with the window's y flip, single pixels, screenshots clipped to the room
// extents, rectangles of textures (their CPU-side pixels or their GL image)
// and of render targets, writing pixels into a render target, and copying
// between textures by drawing. Rectangles partly outside what they read
// from are clipped.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "image/png_read.h"
#include "gl_context.h"
#include "graphics_device.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/graphics_window.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/screen_grab.h"
#include "value/memory_manager.h"

namespace {

using test_support::PackRGBA;

constexpr uint32_t kBlack = PackRGBA(0, 0, 0, 255);
constexpr uint32_t kRed = PackRGBA(255, 0, 0, 255);
constexpr uint32_t kGreen = PackRGBA(0, 255, 0, 255);
constexpr uint32_t kBlue = PackRGBA(0, 0, 255, 255);
constexpr uint32_t kWhite = PackRGBA(255, 255, 255, 255);
constexpr uint32_t kNothing = 0;  // outside what was read: zero bytes

// A returned block, freed when it goes.
struct Block {
    Block(uint8_t* p, int width) : pixels(p), w(width) {}
    ~Block() { MemoryManager::Free(pixels); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    uint32_t At(int x, int y) const
    {
        uint32_t value;
        std::memcpy(&value, pixels + (static_cast<size_t>(y) * w + x) * 4, 4);
        return value;
    }
    uint8_t* pixels;
    int w;
};

// A texture record, freed when it goes.
struct TextureHold {
    explicit TextureHold(Texture* t) : texture(t) {}
    ~TextureHold() { Graphics::FreeTexture(texture); }
    TextureHold(const TextureHold&) = delete;
    TextureHold& operator=(const TextureHold&) = delete;
    Texture* texture;
};

// A render target of w x h: a GL texture with a framebuffer of its own,
// cleared to a colour (0xAABBGGRR).
Texture* MakeTarget(int w, int h, uint32_t colour)
{
    Texture* t = Graphics::CreateTexture(w, h, 1, kCreateRenderTarget, kTextureFormatRGBA);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(t->m_glTexture),
                           0);
    t->m_framebuffer = static_cast<int32_t>(framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glClearColor((colour & 0xFF) / 255.0f, (colour >> 8 & 0xFF) / 255.0f, (colour >> 16 & 0xFF) / 255.0f,
                 (colour >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return t;
}

using test_support::GetInt;

// Pixels 0xFF0000nn, nn the pixel's index, w x h.
std::vector<uint32_t> Numbered(int w, int h)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i);
    return pixels;
}

// The pixels as a PNG file in memory; empty when libpng fails.
std::vector<uint8_t> EncodePNG(const std::vector<uint32_t>& pixels, int w, int h)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    return png;
}

// Clears the window black, then window rows top..top+rows-1 (counted from
// the top) to a colour.
void ClearBand(int top, int rows, uint32_t colour)
{
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    GR_D3D_Set_View_Port(0, top, g_DeviceWidth, rows);
    Graphics::Clear(colour, 1.0f, 0, CLEAR_COLOUR);
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
}

class ScreenGrab : public ::testing::Test {
protected:
    bool Open(int width = 64, int height = 64)
    {
        m_device = std::make_unique<test_support::DeviceOn>(width, height);
        return m_device->open();
    }
    std::unique_ptr<test_support::DeviceOn> m_device;
};

TEST_F(ScreenGrab, BandReadsBackTopRowFirst)
{
    ASSERT_TRUE(Open());
    ClearBand(10, 20, 0xFF0000FF);  // window rows 10..29 red

    int w = 64, h = 64;
    Block screen(Graphics::GrabScreenRect(0, 0, 0, 0, &w, &h), 64);
    ASSERT_NE(screen.pixels, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(screen.At(0, 9), kBlack);
    EXPECT_EQ(screen.At(0, 10), kRed);
    EXPECT_EQ(screen.At(63, 29), kRed);
    EXPECT_EQ(screen.At(63, 30), kBlack);

    // A rectangle within: its first row is window row 28.
    w = 3, h = 4;
    Block part(Graphics::GrabScreenRect(0, 0, 5, 28, &w, &h), 3);
    ASSERT_NE(part.pixels, nullptr);
    EXPECT_EQ(part.At(2, 1), kRed);    // row 29
    EXPECT_EQ(part.At(0, 2), kBlack);  // row 30

    // Single pixels, with the same rows.
    EXPECT_EQ(GR_D3D_GetPixel(5, 9), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(5, 10), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(5, 29), kRed);
    EXPECT_EQ(GR_D3D_GetPixel(5, 30), kBlack);
    EXPECT_EQ(GR_D3D_GetPixel(64, 0), 0u);
    EXPECT_EQ(GR_D3D_GetPixel(0, -1), 0u);
}

TEST_F(ScreenGrab, RectanglesPartlyOutsideAreClipped)
{
    ASSERT_TRUE(Open());
    ClearBand(56, 8, 0xFF0000FF);  // the bottom eight rows red

    // Two columns left of the window and four rows below it.
    int w = 4, h = 8;
    Block block(Graphics::GrabScreenRect(0, 0, -2, 60, &w, &h), 4);
    ASSERT_NE(block.pixels, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 2 && y < 4;
            EXPECT_EQ(block.At(x, y), inside ? kRed : kNothing) << x << "," << y;
        }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The pack state is left as it was, so a plain read after lands tightly.
    EXPECT_EQ(GetInt(GL_PACK_ROW_LENGTH), 0);
    EXPECT_EQ(GetInt(GL_PACK_SKIP_ROWS), 0);

    struct Case {
        const char* what;
        int x, y, w, h;
    };
    const Case nulls[] = {
        {"right of the window", 64, 0, 4, 4}, {"above the window", 0, -4, 4, 4},
        {"no width", 0, 0, 0, 4},             {"negative height", 0, 0, 4, -1},
        {"side too large", 0, 0, kMaxGrabSide + 1, 1},
    };
    for (const Case& c : nulls) {
        int cw = c.w, ch = c.h;
        EXPECT_EQ(Graphics::GrabScreenRect(0, 0, c.x, c.y, &cw, &ch), nullptr) << c.what;
    }
}

TEST_F(ScreenGrab, ScreenshotsAreClippedToTheRoomExtents)
{
    ASSERT_TRUE(Open());
    ClearBand(0, 1, 0xFF0000FF);  // the top row red
    const RoomExtents saved = g_roomExtents;

    // Extents 64 x 64: x is raised to 0 and the width cut to the extents.
    g_roomExtents = {0, 0, 64, 64};
    int w = -1, h = -1;
    Block all(GR_D3D_Screenshot_Part(-10, 0, 100, 100, &w, &h), 64);
    ASSERT_NE(all.pixels, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(all.At(0, 0), kRed);
    EXPECT_EQ(all.At(63, 1), kBlack);

    // Wide extents keep the width: the part beyond the window reads as zero.
    g_roomExtents = {0, 0, 200, 64};
    Block wide(GR_D3D_Screenshot_Part(-10, 0, 100, 2, &w, &h), 100);
    ASSERT_NE(wide.pixels, nullptr);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(wide.At(63, 0), kRed);
    EXPECT_EQ(wide.At(64, 0), kNothing);

    // Wholly right of the extents: nothing.
    g_roomExtents = {0, 0, 64, 64};
    EXPECT_EQ(GR_D3D_Screenshot_Part(70, 0, 10, 10, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    // The whole region.
    Block full(GR_D3D_Screenshot_Full(&w, &h), 64);
    ASSERT_NE(full.pixels, nullptr);
    EXPECT_EQ(w, region_width);
    EXPECT_EQ(h, region_height);
    EXPECT_EQ(full.At(10, 0), kRed);
    g_roomExtents = saved;
}

TEST_F(ScreenGrab, TextureRectFromItsCPUSidePixels)
{
    ASSERT_TRUE(Open());
    // A texture not used yet has no GL image: its pixel block is read.
    TextureHold hold(Graphics::CreateTexture(4, 4, 0, 0, kTextureFormatRGBA));
    Texture* t = hold.texture;
    ASSERT_EQ(t->m_glTexture, kNoGLName);
    const std::vector<uint32_t> pixels = Numbered(4, 4);
    std::memcpy(t->m_pPixels, pixels.data(), pixels.size() * 4);

    Block inside(Graphics::Texture_GrabRect(t, 1, 2, 2, 2), 2);
    ASSERT_NE(inside.pixels, nullptr);
    EXPECT_EQ(inside.At(0, 0), pixels[9]);  // (1, 2)
    EXPECT_EQ(inside.At(1, 1), pixels[14]);  // (2, 3): rows top first

    Block corner(Graphics::Texture_GrabRect(t, 3, -1, 2, 2), 2);
    ASSERT_NE(corner.pixels, nullptr);
    EXPECT_EQ(corner.At(0, 0), kNothing);
    EXPECT_EQ(corner.At(0, 1), pixels[3]);
    EXPECT_EQ(corner.At(1, 1), kNothing);
    EXPECT_EQ(Graphics::Texture_GrabRect(t, 4, 0, 2, 2), nullptr);
    EXPECT_EQ(Graphics::Texture_GrabRect(nullptr, 0, 0, 1, 1), nullptr);
}

TEST_F(ScreenGrab, ScaledPngTextureIsReadFromItsDecodedSource)
{
    ASSERT_TRUE(Open());
    const std::vector<uint32_t> pixels = Numbered(3, 3);
    const std::vector<uint8_t> png = EncodePNG(pixels, 3, 3);
    ASSERT_FALSE(png.empty());
    const auto size = static_cast<uint32_t>(png.size());

    // Under a texture scale of 2 the GL image holds the halved picture
    // (and the record an even size): the grab decodes the source instead.
    g_TextureScale = 2;
    TextureHold hold(Graphics::CreateTextureFromFile(png.data(), size, nullptr, kTextureFormatRGBA, true));
    Graphics::SetTexture(0, hold.texture);
    EXPECT_NE(hold.texture->m_glTexture, kNoGLName);
    Block all(Graphics::Texture_GrabRect(hold.texture, 0, 0, 3, 3), 3);
    g_TextureScale = 1;
    ASSERT_NE(all.pixels, nullptr);
    EXPECT_EQ(std::memcmp(all.pixels, pixels.data(), 36), 0);

    // The decode was released: another image can be decoded.
    const std::vector<uint8_t> other = EncodePNG({kRed}, 1, 1);
    int w = 0, h = 0;
    EXPECT_NE(ReadPNGFile(other.data(), other.size(), &w, &h, false), nullptr);
    FreePNGFile();
}

TEST_F(ScreenGrab, TextureRectFromItsGLImage)
{
    ASSERT_TRUE(Open());
    const std::vector<uint32_t> pixels = Numbered(4, 4);
    TextureHold hold(Graphics::CreateTextureFromData(pixels.data(), 4, 4, nullptr, kTextureFormatRGBA));
    Texture* t = hold.texture;
    ASSERT_GT(t->m_glTexture, 0);
    // Only the GL image is read now: a changed CPU copy does not show.
    std::memset(t->m_pPixels, 0, 64);

    Block all(Graphics::Texture_GrabRect(t, 0, 0, 4, 4), 4);
    ASSERT_NE(all.pixels, nullptr);
    EXPECT_EQ(std::memcmp(all.pixels, pixels.data(), 64), 0);  // texture row 0 first

    Block corner(Graphics::Texture_GrabRect(t, -1, 3, 2, 2), 2);
    ASSERT_NE(corner.pixels, nullptr);
    EXPECT_EQ(corner.At(0, 0), kNothing);
    EXPECT_EQ(corner.At(1, 0), pixels[12]);  // (0, 3)
    EXPECT_EQ(corner.At(1, 1), kNothing);
    // The window's framebuffer is bound again.
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ScreenGrab, SetRectWritesTheClippedPartIntoARenderTarget)
{
    ASSERT_TRUE(Open());
    TextureHold hold(MakeTarget(8, 4, kRed));
    Texture* t = hold.texture;
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);

    // A 4 x 2 block at x = -2: its columns 2 and 3 land at x = 0 and 1.
    const std::vector<uint32_t> block = Numbered(4, 2);
    Graphics::Surface_SetRect(reinterpret_cast<const uint8_t*>(block.data()), t, -2, 1, 4, 2);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(other));
    EXPECT_EQ(GetInt(GL_UNPACK_ROW_LENGTH), 0);
    // Wholly outside: nothing is written.
    Graphics::Surface_SetRect(reinterpret_cast<const uint8_t*>(block.data()), t, 8, 0, 4, 2);

    Block all(Graphics::Surface_GrabRect(t, 0, 0, 8, 4), 8);
    ASSERT_NE(all.pixels, nullptr);
    EXPECT_EQ(all.At(0, 0), kRed);
    EXPECT_EQ(all.At(0, 1), block[2]);
    EXPECT_EQ(all.At(1, 1), block[3]);
    EXPECT_EQ(all.At(0, 2), block[6]);
    EXPECT_EQ(all.At(1, 2), block[7]);
    EXPECT_EQ(all.At(2, 1), kRed);
    EXPECT_EQ(all.At(7, 3), kRed);

    Block corner(Graphics::Surface_GrabRect(t, 6, 3, 4, 2), 4);
    ASSERT_NE(corner.pixels, nullptr);
    EXPECT_EQ(corner.At(1, 0), kRed);
    EXPECT_EQ(corner.At(2, 0), kNothing);
    EXPECT_EQ(corner.At(0, 1), kNothing);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);

    // A texture without a framebuffer is no render target.
    TextureHold plain(Graphics::CreateTexture(4, 4, 0, 0, kTextureFormatRGBA));
    EXPECT_EQ(Graphics::Surface_GrabRect(plain.texture, 0, 0, 4, 4), nullptr);
    glDeleteTextures(1, &other);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ScreenGrab, SurfaceCopyDrawsTheSourcePartIntoTheTarget)
{
    ASSERT_TRUE(Open());
    g_States.SetSamplerState(0, SS_MagFilter, 0);
    g_States.SetSamplerState(0, SS_MinFilter, 0);
    const uint32_t source[4] = {kRed, kGreen, kBlue, kWhite};
    TextureHold from(Graphics::CreateTextureFromData(source, 2, 2, nullptr, kTextureFormatRGBA));
    TextureHold to(MakeTarget(8, 8, kBlack));
    ClearBand(0, 64, 0xFF00FFFF);  // the window yellow

    qxMatrix world;
    qxMatrix::SetTranslation(world, 5.0f, 5.0f, 0.0f);
    Graphics::SetMatrix(MATRIX_WORLD, world);
    qxMatrix view, projection;
    Graphics::GetMatrix(MATRIX_VIEW, view);
    Graphics::GetMatrix(MATRIX_PROJECTION, projection);
    const int viewport[4] = {old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h};

    Graphics::SurfaceCopy(to.texture, 3, 2, from.texture, 0, 0, 2, 2);
    Graphics::SurfaceCopy(to.texture, 0, 0, from.texture, 1, 1, 1, 1);

    Block target(Graphics::Surface_GrabRect(to.texture, 0, 0, 8, 8), 8);
    ASSERT_NE(target.pixels, nullptr);
    EXPECT_EQ(target.At(3, 2), kRed);  // source row 0 on target row 2
    EXPECT_EQ(target.At(4, 2), kGreen);
    EXPECT_EQ(target.At(3, 3), kBlue);
    EXPECT_EQ(target.At(4, 3), kWhite);
    EXPECT_EQ(target.At(0, 0), kWhite);  // the one-pixel part at (1, 1)
    EXPECT_EQ(target.At(5, 2), kBlack);
    EXPECT_EQ(target.At(3, 4), kBlack);
    EXPECT_EQ(target.At(1, 0), kBlack);

    // Matrices, viewport and framebuffer are as they were; the window was
    // not drawn on.
    qxMatrix after;
    Graphics::GetMatrix(MATRIX_WORLD, after);
    EXPECT_EQ(std::memcmp(after.m, world.m, sizeof after.m), 0);
    Graphics::GetMatrix(MATRIX_VIEW, after);
    EXPECT_EQ(std::memcmp(after.m, view.m, sizeof after.m), 0);
    Graphics::GetMatrix(MATRIX_PROJECTION, after);
    EXPECT_EQ(std::memcmp(after.m, projection.m, sizeof after.m), 0);
    GLint applied[4] = {};
    glGetIntegerv(GL_VIEWPORT, applied);
    EXPECT_EQ(applied[2], viewport[2]);
    EXPECT_EQ(applied[3], viewport[3]);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(m_device->gl().ReadPixel(3, 61), PackRGBA(255, 255, 0, 255));
}

TEST(ScreenGrabClosed, NothingIsReadWhileTheDeviceIsClosed)
{
    ASSERT_FALSE(g_GraphicsInitialised);
    int w = 1, h = 1;
    EXPECT_EQ(Graphics::GrabScreenRect(0, 0, 0, 0, &w, &h), nullptr);
    EXPECT_EQ(GR_D3D_GetPixel(0, 0), 0u);
}

}  // namespace
