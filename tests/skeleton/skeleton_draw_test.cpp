// Skeleton sprites packed into game data and drawn on a real Mesa device:
// the walker at half size, its slots in order with their colours, the
// additive glow over the body, the skins' heads and the cape mesh deformed
// by its animation. The pixel positions are worked out from the fixture.
//
// At half size with its feet at (32, 62): the hip is at (32, 50); the body
// (green) covers x 28..36, y 34..50; the additive glow (grey 64 at half
// alpha) x 24..40, y 34..50; the head (red or blue by skin) x 28..36, y
// 22..30; the legs (white) x 27..31 and 33..37, y 50..62; the cape mesh
// (yellow) x 36..44, y 42..50.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../draw/drawn_frame_fixture.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "code/game_data.h"
#include "value/game_format.h"

namespace {

using draw_test::DrawnFrame;
using test_support::PackRGBA;

constexpr uint32_t kWhite = 0xFFFFFF;

class SkeletonDraw : public DrawnFrame {
protected:
    void SetUp() override
    {
        DrawnFrame::SetUp();
        m_orvex = g_isOrvex;
        const std::string json = R"({"header": {"generation": 2}, "sprites": [
            {"name": "spr_walker", "skeleton": "walker.json"},
            {"name": "spr_arm", "skeleton": "arm.json"}]})";
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(json, TEST_DATA_DIR, m_file, error)) << error;
        Sprite_Init();
        g_isOrvex = true;
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "SPRT", Sprite_Load));
        g_isOrvex = false;  // frames at the speed of no room: 30
        m_walker = Sprite_Data(0)->m_skeleton.get();
        ASSERT_NE(m_walker, nullptr);
        ASSERT_TRUE(m_walker->HasData());
    }
    void TearDown() override
    {
        Sprite_Init();
        g_isOrvex = m_orvex;
        test_support::ForgetGameData();
        DrawnFrame::TearDown();
    }

    std::vector<uint8_t> m_file;
    CSkeletonSprite* m_walker = nullptr;
    bool m_orvex = false;
};

TEST_F(SkeletonDraw, PackedSkeletonKeepsItsTextsAndPageSize)
{
    const CSprite* walker = Sprite_Data(0);
    EXPECT_EQ(walker->m_kind, kSpriteSkeleton);
    EXPECT_EQ(walker->m_numb, kSkeletonFrameCount);
    const skel::SkeletonData& data = *m_walker->Data();
    EXPECT_EQ(data.skins.size(), 3u);
    EXPECT_EQ(data.events.size(), 2u);
    const skel::AtlasRegion* leg = data.skins[0]->Get(0, "leg")->region;
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->x, 48);
    EXPECT_NE(data.skins[0]->Get(0, "leg")->texture, -1);  // the page image became a texture
    EXPECT_TRUE(Sprite_Data(1)->m_skeleton->HasData());
}

TEST_F(SkeletonDraw, SlotsDrawInOrderWithColoursAndAdditiveBlend)
{
    m_walker->Draw("idle", "red", 0, 32, 62, 0.5f, 0.5f, 0, kWhite, 1.0f, nullptr);
    const struct {
        int x, y;
        uint32_t rgba;
        const char* what;
    } pixels[] = {
        {32, 26, PackRGBA(255, 0, 0, 255), "head of the red skin"},
        {30, 44, PackRGBA(32, 255, 32, 255), "body with the glow added"},
        {26, 44, PackRGBA(32, 32, 32, 255), "glow alone"},
        {29, 56, PackRGBA(255, 255, 255, 255), "left leg"},
        {35, 56, PackRGBA(255, 255, 255, 255), "right leg"},
        {42, 46, PackRGBA(255, 255, 0, 255), "cape mesh"},
        {38, 46, PackRGBA(255, 255, 32, 255), "cape under the glow"},
        {48, 46, PackRGBA(0, 0, 0, 255), "past the cape"},
        {32, 18, PackRGBA(0, 0, 0, 255), "above the head"},
    };
    for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgba) << p.what;
}

TEST_F(SkeletonDraw, SkinDrawColourAndMeshDeformation)
{
    // The blue skin; the draw colour keeps only red and green.
    m_walker->Draw("idle", "blue", 0, 32, 62, 0.5f, 0.5f, 0, 0x00FFFF, 1.0f, nullptr);
    EXPECT_EQ(Pixel(32, 26), PackRGBA(0, 0, 0, 255));  // blue times no blue
    EXPECT_EQ(Pixel(29, 56), PackRGBA(255, 255, 0, 255));
    GR_Draw_Clear(0xFF000000);
    // Half way through the flap the cape's outer vertices have moved 8 of
    // their 16: on screen the cape reaches x 48.
    m_walker->DrawTime("flap", "blue", 0.5f, 32, 62, 0.5f, 0.5f, 0, kWhite, 1.0f);
    EXPECT_EQ(Pixel(32, 26), PackRGBA(0, 0, 255, 255));
    EXPECT_EQ(Pixel(46, 46), PackRGBA(255, 255, 0, 255));
    EXPECT_EQ(Pixel(50, 46), PackRGBA(0, 0, 0, 255));
}

TEST_F(SkeletonDraw, CollisionPolygonsDrawInTheDrawColour)
{
    m_walker->DrawCollision("idle", 0, 32, 62, 0.5f, 0.5f, 0);
    // The hitbox, 12 wide and 36 tall above the feet: x 26..38, y 26..62;
    // a line on a pixel edge lights the column (row) on one side of it.
    const uint32_t white = PackRGBA(255, 255, 255, 255);
    EXPECT_TRUE(Pixel(25, 40) == white || Pixel(26, 40) == white);
    EXPECT_TRUE(Pixel(32, 25) == white || Pixel(32, 26) == white);
    EXPECT_EQ(Pixel(32, 40), PackRGBA(0, 0, 0, 255));
    EXPECT_EQ(Pixel(20, 40), PackRGBA(0, 0, 0, 255));
}

}  // namespace
