// One frame of the sprite benchmark's scene (bench/bench_sprite_scene.cpp)
// on a real Mesa device: thousands of 32 x 32 soft-edged sprites, each
// drawn by the draw_sprite built-in, reach OpenGL through the vertex batch
// with exactly the pixels of the same quads drawn one OpenGL draw each, and
// the batch still ends only where its rules say (the vertex limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "device_frame.h"
#include "draw/builtins_sprite_draw.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "graphics_device.h"
#include "real_value.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "value/rvalue.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kSprite = 32;
constexpr int kSprites = 6000;

// The scene's generator and frame, as the benchmark makes them.
struct Lcg {
    uint32_t state = 12345;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state) / 4294967296.0;
    }
};

std::vector<uint32_t> SoftDisc()
{
    std::vector<uint32_t> pixels(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const double dx = x + 0.5 - kSprite / 2.0, dy = y + 0.5 - kSprite / 2.0;
            const double a = std::clamp((kSprite / 2.0 - std::sqrt(dx * dx + dy * dy)) / 4.0, 0.0, 1.0);
            const auto alpha = static_cast<uint32_t>(std::lround(a * 255.0));
            pixels[static_cast<size_t>(y * kSprite + x)] = 0xFFu | 200u << 8 | 80u << 16 | alpha << 24;
        }
    }
    return pixels;
}

struct Place {
    double x, y;
};

std::vector<Place> Places()
{
    Lcg rng;
    std::vector<Place> places(kSprites);
    for (Place& p : places) {
        p.x = rng.Next() * (kWidth - kSprite);
        p.y = rng.Next() * (kHeight - kSprite);
        rng.Next();  // the velocities the benchmark moves them with
        rng.Next();
    }
    return places;
}

class SpriteScene : public test_support::DeviceFrame {
protected:
    SpriteScene() : DeviceFrame(kWidth, kHeight) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DeviceFrame::SetUp());
        GR_D3D_Set_Texture_Interpolation(false);
        QXZVL_draw_set_alpha(1.0f);
        Sprite_Init();
        const std::vector<uint32_t> pixels = SoftDisc();
        m_texture = GR_Texture_Create_And_Fill(kSprite, kSprite, reinterpret_cast<const uint8_t*>(pixels.data()),
                                               static_cast<uint32_t>(pixels.size() * 4));
        m_entry = {0, 0, kSprite, kSprite, 0, 0, kSprite, kSprite, kSprite, kSprite, static_cast<int16_t>(m_texture)};
        m_sprite = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Data(m_sprite);
        sprite->m_width = kSprite;
        sprite->m_height = kSprite;
        sprite->m_radius = 23;
        sprite->m_numb = 1;
        sprite->m_frames.push_back(&m_entry);
    }
    void TearDown() override
    {
        DeviceFrame::TearDown();
        Sprite_Init();
    }

    std::vector<uint8_t> Frame()
    {
        Graphics::Flush();
        return m_device.gl().ReadRGBA(0, 0, kWidth, kHeight);
    }

    int m_texture = -1;
    int m_sprite = -1;
    QXTPageEntry m_entry{};
};

TEST_F(SpriteScene, BatchedFrameMatchesOneDrawPerSprite)
{
    const std::vector<Place> places = Places();

    // Through the built-in and the batch.
    GR_Draw_Clear(0xFF000000);
    Graphics::Flush();
    const int batchesBefore = g_numVertexBatches;
    const int drawnBefore = g_TrianglesDrawn;
    RValue args[4] = {Real(m_sprite), Real(0), Real(0),
                      Real(0)};
    RValue result = Real(0);
    for (const Place& p : places) {
        args[2] = Real(p.x);
        args[3] = Real(p.y);
        F_DrawSprite(result, nullptr, nullptr, 4, args);
    }
    const std::vector<uint8_t> batched = Frame();
    // 2730 quads fill a batch (16,380 of its 16,381 vertices): 6000 sprites
    // are three batches, and every vertex was drawn.
    EXPECT_EQ(g_numVertexBatches - batchesBefore, 3);
    EXPECT_EQ(g_TrianglesDrawn - drawnBefore, 6 * kSprites);

    // The same quads, computed here and drawn one OpenGL draw each.
    GR_Draw_Clear(0xFF000000);
    Graphics::Flush();
    Texture* texture = GR_Texture_Get_Surface(m_texture);
    ASSERT_NE(texture, nullptr);
    for (const Place& p : places) {
        const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y);
        const float r = x + kSprite, b = y + kSprite;
        const Vertex24 quad[6] = {{x, y, 0, 0xFFFFFFFF, 0, 0}, {r, y, 0, 0xFFFFFFFF, 1, 0},
                                  {r, b, 0, 0xFFFFFFFF, 1, 1}, {r, b, 0, 0xFFFFFFFF, 1, 1},
                                  {x, b, 0, 0xFFFFFFFF, 0, 1}, {x, y, 0, 0xFFFFFFFF, 0, 0}};
        Graphics::SetTexture(g_DefaultTextureStage, texture);
        Graphics::DrawArrayEx(PR_TRIANGLELIST, 6, quad, VF_PosColourTex);
    }
    const std::vector<uint8_t> separate = Frame();

    ASSERT_EQ(batched.size(), separate.size());
    size_t differing = 0;
    for (size_t i = 0; i < batched.size(); ++i) differing += batched[i] != separate[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);

    // The last sprite lies on top: its middle is the frame's solid colour.
    const Place& last = places.back();
    const int px = static_cast<int>(last.x) + kSprite / 2;
    const int py = kHeight - 1 - (static_cast<int>(last.y) + kSprite / 2);
    const uint8_t* middle = &batched[4 * (static_cast<size_t>(py) * kWidth + static_cast<size_t>(px))];
    EXPECT_EQ(middle[0], 255);
    EXPECT_EQ(middle[1], 200);
    EXPECT_EQ(middle[2], 80);
}

}  // namespace
