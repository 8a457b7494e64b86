// Texture drawing on a real headless Mesa context, read back pixel by pixel:
// a 2x2 PNG (red, green / blue, white) drawn point-sampled, trimmed
// texture-page entries at their offsets, a flushed texture made again when
// drawn, tiling from a wrapped start; and the vertices the quad members
// write (rotation thresholds, cropping, corner ids).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics_device.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"

namespace {

using test_support::PackRGBA;

constexpr uint32_t kBlack = PackRGBA(0, 0, 0, 255);
constexpr uint32_t kRed = PackRGBA(255, 0, 0, 255);
constexpr uint32_t kGreen = PackRGBA(0, 255, 0, 255);
constexpr uint32_t kBlue = PackRGBA(0, 0, 255, 255);
constexpr uint32_t kWhite = PackRGBA(255, 255, 255, 255);

class TextureDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(std::string(TEST_DATA_DIR) + "/quad_2x2.png", std::ios::binary);
        m_png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(m_png.empty());
        m_device = std::make_unique<test_support::DeviceOn>(64, 64);
        ASSERT_TRUE(m_device->open());
        GR_D3D_Set_Texture_Interpolation(false);
        Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
        m_id = GR_Texture_Create(m_png.data(), static_cast<uint32_t>(m_png.size()), false, false);
    }
    void TearDown() override
    {
        FINALIZE_Graphics_Texture();
        g_CornerIdsEnabled = false;
        GR_Depth = 0.0f;
    }

    // The pixel at a room position (room y grows down, OpenGL rows up).
    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device->gl().ReadPixel(x, 63 - y);
    }
    // The last quad written into the open batch: its four corners,
    // top-left, top-right, bottom-right, bottom-left.
    const Vertex24* LastQuad() const
    {
        EXPECT_EQ(g_LastPrimType, PR_QUADLIST);
        return reinterpret_cast<const Vertex24*>(SrcVerts) + (g_CurrentVertexCount - 4);
    }
    QXTPageEntry Entry(int16_t x, int16_t y, int16_t xOffset, int16_t yOffset, int16_t crop) const
    {
        QXTPageEntry e{};
        e.x = x;
        e.y = y;
        e.width = 1;
        e.height = 1;
        e.xOffset = xOffset;
        e.yOffset = yOffset;
        e.cropWidth = crop;
        e.cropHeight = crop;
        e.fullWidth = 32;
        e.fullHeight = 32;
        e.texture = static_cast<int16_t>(m_id);
        return e;
    }

    std::vector<uint8_t> m_png;
    std::unique_ptr<test_support::DeviceOn> m_device;
    int m_id = -1;
};

TEST_F(TextureDraw, TheFourTexelsLandInTheirQuadrants)
{
    ASSERT_TRUE(GR_Texture_Draw(m_id, 0, 0, 0, 0, 32, 32, 0, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(31, 31), kRed);
    EXPECT_EQ(Pixel(32, 0), kGreen);
    EXPECT_EQ(Pixel(63, 31), kGreen);
    EXPECT_EQ(Pixel(0, 32), kBlue);
    EXPECT_EQ(Pixel(31, 63), kBlue);
    EXPECT_EQ(Pixel(32, 32), kWhite);
    EXPECT_EQ(Pixel(63, 63), kWhite);
}

TEST_F(TextureDraw, TrimmedEntriesLandAtTheirOffsets)
{
    // The green texel, trimmed to 8x8 at (10, 20) inside its 32x32 frame.
    QXTPageEntry green = Entry(1, 0, 10, 20, 8);
    ASSERT_TRUE(GR_Texture_Draw(&green, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(10, 20), kGreen);
    EXPECT_EQ(Pixel(17, 27), kGreen);
    EXPECT_EQ(Pixel(9, 20), kBlack);
    EXPECT_EQ(Pixel(10, 19), kBlack);
    EXPECT_EQ(Pixel(18, 27), kBlack);
    EXPECT_EQ(Pixel(17, 28), kBlack);

    // At x scale 2 the left edge lies 10 x 2 to the right of x.
    ASSERT_TRUE(GR_Texture_Draw(&green, 0, 0, 32, 40, 2, 1, 0, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(51, 60), kBlack);
    EXPECT_EQ(Pixel(52, 60), kGreen);

    // A trimmed size of 0 is drawn 1 pixel wide and kept as 1.
    QXTPageEntry blue = Entry(0, 1, 0, 0, 0);
    ASSERT_TRUE(GR_Texture_Draw(&blue, 0, 0, 40, 5, 1, 1, 0, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(40, 5), kBlue);
    EXPECT_EQ(Pixel(41, 5), kBlack);
    EXPECT_EQ(Pixel(40, 6), kBlack);
    EXPECT_EQ(blue.cropWidth, 1);
    EXPECT_EQ(blue.cropHeight, 1);

    // An entry whose texture is not in the table draws nothing.
    QXTPageEntry orphan = Entry(0, 0, 0, 0, 8);
    orphan.texture = 99;
    EXPECT_FALSE(GR_Texture_Draw(&orphan, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
}

TEST_F(TextureDraw, AFlushedTextureIsMadeAgainWhenDrawn)
{
    ASSERT_TRUE(GR_Texture_Draw_Stretched(m_id, 0, 0, 64, 64, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(48, 48), kWhite);
    Texture* t = GR_Texture_Get_Surface(m_id);
    ASSERT_NE(t->m_glTexture, kNoGLName);

    Graphics::TextureFlush(true);
    EXPECT_EQ(t->m_glTexture, kNoGLName);
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    ASSERT_TRUE(GR_Texture_Draw_Stretched(m_id, 0, 0, 64, 64, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(16, 16), kRed);
    EXPECT_EQ(Pixel(48, 16), kGreen);
    EXPECT_EQ(Pixel(16, 48), kBlue);
    EXPECT_NE(t->m_glTexture, kNoGLName);
}

TEST_F(TextureDraw, TilingStartsFromTheWrappedTileThatReachesTheRegion)
{
    // 32-pixel tiles across from x = 10: 10 wraps to -22, so the region's
    // left edge shows the right half (green) of the first tile.
    ASSERT_TRUE(GR_Texture_Draw_Tiled(m_id, 0, 0, 10, 0, 16, 16, true, false, 0, 0, 64, 64, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(0, 8), kGreen);
    EXPECT_EQ(Pixel(9, 8), kGreen);
    EXPECT_EQ(Pixel(10, 8), kRed);
    EXPECT_EQ(Pixel(25, 8), kRed);
    EXPECT_EQ(Pixel(26, 8), kGreen);
    EXPECT_EQ(Pixel(42, 24), kBlue);
    // One row only: nothing below the tile.
    EXPECT_EQ(Pixel(8, 40), kBlack);

    // The entry form covers the visible room (the whole 64x64 view).
    Graphics::Clear(0xFF000000, 1.0f, 0, CLEAR_COLOUR);
    QXTPageEntry red = Entry(0, 0, 0, 0, 8);
    red.fullWidth = 16;
    red.fullHeight = 16;
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&red, 0, 0, 3, 5, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1.0f));
    EXPECT_EQ(Pixel(3, 5), kRed);
    EXPECT_EQ(Pixel(11, 5), kBlack);
    EXPECT_EQ(Pixel(19, 21), kRed);
    EXPECT_EQ(Pixel(51, 53), kRed);
    EXPECT_EQ(Pixel(2, 4), kBlack);
}

TEST_F(TextureDraw, QuadVerticesFollowTheRotationThresholdsAndCropping)
{
    GR_Depth = 7.0f;
    // Below 0.001 radians the scaled member does not rotate.
    ASSERT_TRUE(GR_Texture_Draw(m_id, 1, 1, 20, 20, 2, 3, 0.0005f, 0x0000FF, 0.5f));
    const Vertex24* v = LastQuad();
    EXPECT_EQ(v[0].x, 18.0f);
    EXPECT_EQ(v[0].y, 17.0f);
    EXPECT_EQ(v[1].x, 22.0f);
    EXPECT_EQ(v[1].y, 17.0f);
    EXPECT_EQ(v[2].y, 23.0f);
    EXPECT_EQ(v[0].z, 7.0f);
    // Red in the low byte, the alpha 0.5 truncated to 127 in the top one.
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);
    EXPECT_EQ(v[2].u, 1.0f);

    // The part member with colours rotates from 0.0001 on.
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(m_id, 0, 0, 2, 2, 20, 20, 10, 10, 0.0005f, 1, 2, 3, 4, 1.0f));
    v = LastQuad();
    EXPECT_NE(v[0].y, v[1].y);
    EXPECT_EQ(v[0].colour, 0xFF000001u);
    EXPECT_EQ(v[1].colour, 0xFF000002u);
    EXPECT_EQ(v[2].colour, 0xFF000003u);
    EXPECT_EQ(v[3].colour, 0xFF000004u);

    // A part wholly inside the trimmed-away border draws nothing.
    QXTPageEntry trimmed = Entry(0, 0, 10, 10, 8);
    const int before = g_CurrentVertexCount;
    EXPECT_TRUE(GR_Texture_Draw_Part(&trimmed, 0, 0, 5, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f));
    EXPECT_EQ(g_CurrentVertexCount, before);

    // Corner ids: top-left none, top-right red, bottom-right blue,
    // bottom-left both; the rest of the colour kept.
    g_CornerIdsEnabled = true;
    ASSERT_TRUE(GR_Texture_Draw(&trimmed, 0, 0, 0, 0, 1, 1, 0, 0x010101, 1.0f));
    v = LastQuad();
    EXPECT_EQ(v[0].colour, 0xFF000100u);
    EXPECT_EQ(v[1].colour, 0xFF000101u);
    EXPECT_EQ(v[2].colour, 0xFF010100u);
    EXPECT_EQ(v[3].colour, 0xFF010101u);
    Graphics::Flush();
}

}  // namespace
