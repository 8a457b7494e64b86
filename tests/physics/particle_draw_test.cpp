// Soft particles drawn as sprite frames on a real Mesa device and read back:
// the picture of a few particles in their own colours and in one colour,
// scaled and turned; which particles the type flags and category select;
// frames that wrap; and how many vertices a large draw reserves per batch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../draw/drawn_frame_fixture.h"
#include "draw/sprite.h"
#include "physics/particles/physics_particles.h"
#include "render/vertex_batch.h"

namespace {

using draw_test::kSize;

class ParticleDraw : public draw_test::DrawnFrame {
protected:
    void SetUp() override
    {
        DrawnFrame::SetUp();
        Sprite_Init();
    }
    void TearDown() override
    {
        Sprite_Init();
        DrawnFrame::TearDown();
    }

    // A sprite of `frames` solid white frames of w x h with the origin
    // (xo, yo); frame k is lit only in its top-left k x k pixels when
    // marked (k > 0), so frames can be told apart.
    CSprite* AddSprite(int frames, int w, int h, int xo, int yo, bool marked = false)
    {
        CSprite* sprite = Sprite_Data(Sprite_AddEmpty());
        sprite->m_width = w;
        sprite->m_height = h;
        sprite->m_xorigin = xo;
        sprite->m_yorigin = yo;
        sprite->m_numb = frames;
        for (int k = 0; k < frames; ++k) {
            std::vector<uint32_t> pixels(static_cast<size_t>(w * h), 0xFFFFFFFFu);
            if (marked) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (x >= k + 1 || y >= k + 1) pixels[static_cast<size_t>(y * w + x)] = 0xFF000000u;
            }
            const int texture = GR_Texture_Create_And_Fill(w, h, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                           static_cast<uint32_t>(pixels.size() * 4));
            const int16_t sw = static_cast<int16_t>(w), sh = static_cast<int16_t>(h);
            m_entries.push_back(std::make_unique<QXTPageEntry>(
                QXTPageEntry{0, 0, sw, sh, 0, 0, sw, sh, sw, sh, static_cast<int16_t>(texture)}));
            sprite->m_frames.push_back(m_entries.back().get());
        }
        return sprite;
    }

    // The room's top-left 24 x 12 pixels as text: '.' black, R, G, B, W,
    // '?' anything else.
    std::vector<std::string> Picture()
    {
        std::vector<std::string> rows;
        for (int y = 0; y < 12; ++y) {
            std::string row;
            for (int x = 0; x < 24; ++x) {
                const uint32_t p = Pixel(x, y) & 0xFFFFFFu;
                row += p == 0 ? '.' : p == 0x0000FF ? 'R' : p == 0x00FF00 ? 'G' : p == 0xFF0000 ? 'B'
                     : p == 0xFFFFFF ? 'W' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    b2World m_world{b2Vec2(0.0f, 10.0f)};
    float m_scale = 0.5f;
    CPhysicsParticles m_particles{&m_world, &m_scale};
    std::vector<std::unique_ptr<QXTPageEntry>> m_entries;

    // Vertices the drawing leaves in the batch.
    static int VerticesOf(const std::function<void()>& draw)
    {
        Graphics::Flush();
        draw();
        const int count = g_CurrentVertexCount;
        Graphics::Flush();
        return count;
    }
};

// The reference picture: 4 x 4 frames with the origin (2, 2) at three
// particles in their own colours, then one frame scaled 2 x 1 and turned by
// 90 degrees (anticlockwise on the screen) in one colour, whatever the
// particle's own.
TEST_F(ParticleDraw, ParticlesDrawTheFrameInTheirColoursOrInOne)
{
    CSprite* sprite = AddSprite(1, 4, 4, 2, 2);
    m_particles.CreateParticle(0, 4, 4, 0, 0, 0x0000FF, 1, 1);   // red
    m_particles.CreateParticle(0, 10, 4, 0, 0, 0x00FF00, 1, 1);  // green
    m_particles.CreateParticle(0, 16, 6, 0, 0, 0xFF0000, 1, 1);  // blue
    m_particles.CreateParticle(0, 21, 6, 0, 0, 0x0000FF, 1, 2);  // red, drawn blue
    m_particles.DrawParticles(0, 1, sprite, 0);
    m_particles.DrawParticlesExt(0, 2, sprite, 0, 2, 1, 90 * kDegToRad, 0xFF0000, 1);
    EXPECT_EQ(Picture(), (std::vector<std::string>{
                             "........................",
                             "........................",
                             "..RRRR..GGGG.......BBBB.",
                             "..RRRR..GGGG.......BBBB.",
                             "..RRRR..GGGG..BBBB.BBBB.",
                             "..RRRR..GGGG..BBBB.BBBB.",
                             "..............BBBB.BBBB.",
                             "..............BBBB.BBBB.",
                             "...................BBBB.",
                             "...................BBBB.",
                             "........................",
                             "........................",
                         }));
}

TEST_F(ParticleDraw, TypeFlagsAndCategorySelectParticles)
{
    CSprite* sprite = AddSprite(1, 2, 2, 0, 0);
    m_particles.CreateParticle(0, 1, 1, 0, 0, 0xFFFFFF, 1, 0);
    m_particles.CreateParticle(1, 1, 1, 0, 0, 0xFFFFFF, 1, 3);
    m_particles.CreateParticle(2, 1, 1, 0, 0, 0xFFFFFF, 1, 3);
    struct Case {
        unsigned typeFlags;
        int category;
        int drawn;
    };
    for (const Case c : {Case{0, 0, 1}, Case{1, 0, 2}, Case{3, 0, 3}, Case{3, 3, 2}, Case{2, 3, 1}, Case{0, 3, 0},
                         Case{8, 7, 0}}) {
        EXPECT_EQ(VerticesOf([&] { m_particles.DrawParticles(c.typeFlags, c.category, sprite, 0); }), 6 * c.drawn)
            << c.typeFlags << " " << c.category;
    }
}

TEST_F(ParticleDraw, SubimagesWrapAndMissingFramesDrawNothing)
{
    CSprite* sprite = AddSprite(4, 4, 4, 0, 0, true);
    m_particles.CreateParticle(0, 2, 2, 0, 0, 0xFFFFFF, 1, 0);
    m_particles.DrawParticles(0, 0, sprite, -1);  // the last frame: 4 x 4 lit
    EXPECT_EQ(Lit(), Box(2, 2, 5, 5));
    GR_Draw_Clear(0xFF000000);
    m_particles.DrawParticles(0, 0, sprite, 5);  // frame 1: 2 x 2 lit
    EXPECT_EQ(Lit(), Box(2, 2, 3, 3));
    CSprite* empty = Sprite_Data(Sprite_AddEmpty());
    EXPECT_EQ(VerticesOf([&] { m_particles.DrawParticles(0, 0, empty, 0); }), 0);
    m_entries.back()->texture = 999;  // the last frame's texture is gone
    EXPECT_EQ(VerticesOf([&] { m_particles.DrawParticles(0, 0, sprite, 3); }), 0);
}

TEST_F(ParticleDraw, ALargeDrawIsSplitIntoWholeParticlesPerBatch)
{
    CSprite* sprite = AddSprite(1, 1, 1, 0, 0);
    for (int i = 0; i < 3000; ++i) m_particles.CreateParticle(0, 1, 1, 0, 0, 0xFFFFFF, 1, 0);
    ASSERT_EQ(Graphics::GetMaxDynamicVertexCount(), 16384);
    // 2730 particles fill the first request; the batch then holds the
    // other 270.
    EXPECT_EQ(VerticesOf([&] { m_particles.DrawParticles(0, 0, sprite, 0); }), 270 * 6);
    int total = 0;
    for (const draw_test::Draw& d : DrawsOf([&] { m_particles.DrawParticles(0, 0, sprite, 0); })) total += d.second;
    EXPECT_EQ(total, 3000 * 6);
}

}  // namespace
