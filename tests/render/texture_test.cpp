// The texture table: ids are indexes that stay stable, and a new texture
// takes the lowest free id.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/texture.h"

namespace {

TEST(TextureTable, NewTexturesTakeTheLowestFreeId)
{
    const uint8_t image[4] = {1, 2, 3, 4};
    EXPECT_EQ(GR_Texture_Create(image, 4, false, true), 0);
    EXPECT_EQ(GR_Texture_Create(nullptr, 0, false, false), 1);
    EXPECT_EQ(GR_Texture_Create(image, 4, false, false), 2);

    EXPECT_TRUE(GR_Texture_Free(1));
    EXPECT_TRUE(GR_Texture_Free(0));
    EXPECT_FALSE(GR_Texture_Free(0));
    EXPECT_FALSE(GR_Texture_Exists(1));
    EXPECT_EQ(GR_Texture_Create(image, 3, false, false), 0);
    EXPECT_EQ(GR_Texture_Create(image, 2, false, false), 1);
    EXPECT_EQ(GR_Texture_Create(image, 1, false, false), 3);

    // The texture with id 2 was left alone.
    const Texture* kept = GR_Texture_Get(2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_pData, image);
    EXPECT_EQ(kept->m_dataSize, 4u);
    EXPECT_EQ(GR_Texture_Get(1)->m_dataSize, 2u);
    EXPECT_EQ(GR_Texture_Get(4), nullptr);
    EXPECT_EQ(GR_Texture_Get(-1), nullptr);

    FINALIZE_Graphics_Texture();
    EXPECT_TRUE(tex_textures.empty());
    EXPECT_EQ(GR_Texture_Create(nullptr, 0, false, false), 0);
    FINALIZE_Graphics_Texture();
}

}  // namespace
