// Sprites drawn on a real Mesa device and read back: where the origin,
// scales (a negative one mirrors), rotation, stretching and part drawing put
// the frame; colour blend and alpha; frame indexes that wrap; sprites culled
// against the visible room emit no vertices; and the drawing built-ins'
// reading of their sprite and subimage arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/error.h"
#include "draw/builtins_sprite_draw.h"
#include "draw/draw_color.h"
#include "draw/sprite.h"
#include "drawn_frame_fixture.h"
#include "graphics_device.h"
#include "real_value.h"
#include "render/graphics.h"
#include "render/mode_3d.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "config/room_change.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

constexpr int kSize = 64;

constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes packed as 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// An 8 x 8 frame in four quadrants: red top-left, green top-right, blue
// bottom-left, white bottom-right.
std::vector<uint32_t> Quadrants()
{
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
    return pixels;
}

// A frame of one colour.
std::vector<uint32_t> Solid(int width, int height, uint32_t colour)
{
    return std::vector<uint32_t>(static_cast<size_t>(width * height), colour);
}

// A frame on a 64 x 64 device cleared to black whose view shows room pixels
// one to one (y down), with point sampling; sprites are added to the table
// with their frames on textures of their own, named by page entries.
class SpriteDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(draw_test::StartClearedFrame(m_device, kBlack));
        Sprite_Init();
        m_device.console().lines.clear();
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        Sprite_Init();
        CSprite::ms_ignoreCull = false;
        GR_3DMode = false;
        QXZVL_draw_set_alpha(1.0f);
    }

    // Adds a sprite of these frames (each width x height RGBA pixels packed
    // as 0xAABBGGRR) with the origin; returns its id.
    int AddSprite(const std::vector<std::vector<uint32_t>>& frames, int width, int height, int xo = 0, int yo = 0)
    {
        const int id = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Data(id);
        sprite->m_width = width;
        sprite->m_height = height;
        sprite->m_xorigin = xo;
        sprite->m_yorigin = yo;
        sprite->m_numb = static_cast<int>(frames.size());
        const int far = std::max(xo, width - xo), down = std::max(yo, height - yo);
        sprite->m_radius = static_cast<int>(std::ceil(std::hypot(far, down)));
        for (const std::vector<uint32_t>& pixels : frames) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
            const int texture =
                GR_Texture_Create_And_Fill(width, height, bytes, static_cast<uint32_t>(pixels.size() * 4));
            const int16_t w = static_cast<int16_t>(width), h = static_cast<int16_t>(height);
            m_entries.push_back(std::make_unique<QXTPageEntry>(
                QXTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture)}));
            sprite->m_frames.push_back(m_entries.back().get());
        }
        return id;
    }

    // The pixel at room position (x, y), RGB with alpha 255.
    uint32_t Pixel(int x, int y)
    {
        Graphics::Flush();
        return m_device.gl().ReadPixel(x, kSize - 1 - y) | 0xFF000000u;
    }

    // Vertices the drawing reserves in the batch.
    static int VerticesOf(const std::function<void()>& draw)
    {
        Graphics::Flush();
        draw();
        const int count = g_CurrentVertexCount;
        Graphics::Flush();
        return count;
    }

    std::vector<std::string> Errors() { return test_support::ErrorMessages(m_device.console().lines); }

    test_support::DeviceOn m_device{kSize, kSize};
    std::vector<std::unique_ptr<QXTPageEntry>> m_entries;
};

// Where each transform puts the quadrants: the pixels listed (room
// coordinates) read back as given.
TEST_F(SpriteDraw, TransformsPlaceTheFrame)
{
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        const char* name;
        int xo, yo;
        std::function<void(CSprite*)> draw;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"origin (2, 3) unscaled", 2, 3, [](CSprite* s) { s->DrawSimple(0, 20, 20); },
         {{18, 17, kRed}, {17, 17, kBlack}, {18, 16, kBlack}, {25, 24, kWhite}, {26, 24, kBlack}, {25, 25, kBlack}}},
        {"origin (2, 3) through Draw", 2, 3, [](CSprite* s) { s->Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1); },
         {{18, 17, kRed}, {17, 17, kBlack}, {25, 24, kWhite}, {26, 24, kBlack}}},
        {"scale 2 about the origin (4, 4)", 4, 4, [](CSprite* s) { s->Draw(0, 30, 30, 2, 2, 0, 0xFFFFFF, 1); },
         {{22, 22, kRed}, {21, 22, kBlack}, {29, 29, kRed}, {30, 22, kGreen}, {37, 22, kGreen}, {38, 22, kBlack},
          {22, 37, kBlue}, {37, 37, kWhite}, {37, 38, kBlack}}},
        {"x scale -1 mirrors about the origin", 0, 0, [](CSprite* s) { s->Draw(0, 40, 20, -1, 1, 0, 0xFFFFFF, 1); },
         {{39, 20, kRed}, {36, 20, kRed}, {35, 20, kGreen}, {32, 20, kGreen}, {31, 20, kBlack}, {40, 20, kBlack},
          {39, 27, kBlue}, {32, 27, kWhite}}},
        {"y scale -1 flips", 0, 0, [](CSprite* s) { s->Draw(0, 20, 40, 1, -1, 0, 0xFFFFFF, 1); },
         {{20, 39, kRed}, {27, 39, kGreen}, {20, 32, kBlue}, {27, 32, kWhite}, {20, 40, kBlack}, {20, 31, kBlack}}},
        {"90 degrees turns counter-clockwise", 0, 0, [](CSprite* s) { s->Draw(0, 20, 40, 1, 1, 90, 0xFFFFFF, 1); },
         {{20, 39, kRed}, {23, 36, kRed}, {20, 32, kGreen}, {27, 39, kBlue}, {27, 32, kWhite}, {28, 36, kBlack},
          {20, 40, kBlack}, {20, 31, kBlack}}},
        // A turned frame turns about its origin, which stays at (x, y).
        {"90 degrees about the origin (2, 6)", 2, 6, [](CSprite* s) { s->Draw(0, 30, 30, 1, 1, 90, 0xFFFFFF, 1); },
         {{24, 31, kRed}, {27, 28, kRed}, {24, 24, kGreen}, {31, 31, kBlue}, {31, 24, kWhite}, {23, 28, kBlack},
          {32, 28, kBlack}, {28, 23, kBlack}, {28, 32, kBlack}}},
        {"180 degrees about the origin (6, 2), x scale 2", 6, 2,
         [](CSprite* s) { s->Draw(0, 30, 30, 2, 1, 180, 0xFFFFFF, 1); },
         {{41, 31, kRed}, {34, 28, kRed}, {33, 28, kGreen}, {26, 31, kGreen}, {41, 24, kBlue}, {26, 24, kWhite},
          {42, 28, kBlack}, {25, 28, kBlack}, {30, 23, kBlack}, {30, 32, kBlack}}},
        {"stretched to 16 x 8, origin ignored", 3, 3,
         [](CSprite* s) { s->DrawStretched(0, 10, 10, 16, 8, 0xFFFFFF, 1); },
         {{10, 10, kRed}, {17, 13, kRed}, {18, 13, kGreen}, {25, 10, kGreen}, {26, 10, kBlack}, {25, 17, kWhite},
          {25, 18, kBlack}, {9, 10, kBlack}}},
        {"part: the top-right quadrant at (5, 6), scaled 2", 3, 3,
         [](CSprite* s) { s->DrawPart(0, 4, 0, 4, 4, 5, 6, 2, 2, 0xFFFFFF, 1); },
         {{5, 6, kGreen}, {12, 13, kGreen}, {13, 13, kBlack}, {12, 14, kBlack}, {4, 6, kBlack}}},
        {"general: the lower half with one colour per corner", 0, 0,
         [](CSprite* s) { s->DrawGeneral(0, 0, 4, 8, 4, 10, 50, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1); },
         {{10, 50, kBlue}, {17, 53, kWhite}, {10, 49, kBlack}, {10, 54, kBlack}}},
        {"pos: four corners", 0, 0,
         [](CSprite* s) { s->DrawPos(0, 40, 40, 56, 40, 56, 56, 40, 56, 0xFFFFFFFF, 1); },
         {{40, 40, kRed}, {47, 47, kRed}, {48, 40, kGreen}, {40, 55, kBlue}, {55, 55, kWhite}, {56, 56, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GR_Draw_Clear(kBlack);
        CSprite* sprite = Sprite_Data(AddSprite({Quadrants()}, 8, 8, c.xo, c.yo));
        c.draw(sprite);
        for (const Probe& p : c.probes)
            EXPECT_EQ(Pixel(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
    }
    EXPECT_FALSE(m_device.console().Contains("Error attempting to draw sprite")) << m_device.console().Text();
}

// The blend colour multiplies the frame's colour and the alpha mixes it with
// what is below (normal blending over black).
TEST_F(SpriteDraw, ColourBlendAndAlphaMixIn)
{
    struct Case {
        uint32_t blend;
        float alpha;
        int r, g, b;
    };
    // The alpha becomes a byte by truncation: 0.5 is 127, 0.25 is 63.
    const Case cases[] = {
        {0xFFFFFF, 1.0f, 255, 255, 255}, {0x0000FF, 1.0f, 255, 0, 0},   {0x00FF00, 1.0f, 0, 255, 0},
        {0x800000, 1.0f, 0, 0, 128},     {0xFFFFFF, 0.5f, 127, 127, 127}, {0x00FFFF, 0.25f, 63, 63, 0},
        {0xFFFFFF, 0.0f, 0, 0, 0},
    };
    const int id = AddSprite({Solid(4, 4, kWhite)}, 4, 4);
    int x = 2;
    for (const Case& c : cases) {
        Sprite_Data(id)->Draw(0, static_cast<float>(x), 10, 1, 1, 0, c.blend, c.alpha);
        const uint32_t p = Pixel(x + 1, 11);
        SCOPED_TRACE("blend " + std::to_string(c.blend) + " alpha " + std::to_string(c.alpha));
        EXPECT_NEAR(static_cast<int>(p & 0xFF), c.r, 1);
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), c.g, 1);
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), c.b, 1);
        x += 6;
    }
    // DrawSimple draws white with the current draw alpha.
    QXZVL_draw_set_alpha(0.5f);
    Sprite_Data(id)->DrawSimple(0, 50, 50);
    EXPECT_NEAR(static_cast<int>(Pixel(51, 51) & 0xFF), 127, 1);
}

// Every drawing operation wraps the frame index into the sprite's frames:
// a negative remainder counts from the end.
TEST_F(SpriteDraw, FrameIndexWraps)
{
    const uint32_t colours[5] = {kRed, kGreen, kBlue, kWhite, 0xFF00FFFFu};
    std::vector<std::vector<uint32_t>> frames;
    for (uint32_t c : colours) frames.push_back(Solid(2, 2, c));
    CSprite* sprite = Sprite_Data(AddSprite(frames, 2, 2));
    struct Case {
        int frame;
        int shown;
    };
    const Case cases[] = {{0, 0}, {4, 4}, {5, 0}, {12, 2}, {-1, 4}, {-5, 0}, {-6, 4}, {-12, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        sprite->DrawSimple(c.frame, 10, 10);
        EXPECT_EQ(Pixel(10, 10), colours[c.shown]);
        sprite->Draw(c.frame, 20, 10, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(Pixel(20, 10), colours[c.shown]);
        sprite->DrawStretched(c.frame, 30, 10, 2, 2, 0xFFFFFF, 1);
        EXPECT_EQ(Pixel(30, 10), colours[c.shown]);
        sprite->DrawPart(c.frame, 0, 0, 2, 2, 40, 10, 1, 1, 0xFFFFFF, 1);
        EXPECT_EQ(Pixel(40, 10), colours[c.shown]);
    }
    // A sprite without frames draws nothing and says nothing.
    CSprite* empty = Sprite_Data(Sprite_AddEmpty());
    EXPECT_EQ(VerticesOf([&] { empty->Draw(0, 10, 10, 1, 1, 0, 0xFFFFFF, 1); }), 0);
    EXPECT_FALSE(m_device.console().Contains("Error attempting to draw sprite")) << m_device.console().Text();
}

// Sprites whose square around the position lies outside the visible room
// (0, 0) .. (64, 64) are skipped before anything reaches the batch.
TEST_F(SpriteDraw, CulledSpritesEmitNoVertices)
{
    CSprite* sprite = Sprite_Data(AddSprite({Solid(4, 4, kWhite)}, 4, 4, 2, 2));
    sprite->m_radius = 10;
    struct Case {
        const char* name;
        std::function<void()> draw;
        int vertices;
    };
    const Case cases[] = {
        {"inside", [&] { sprite->DrawSimple(0, 32, 32); }, 4},
        {"half-size 10 away on the left", [&] { sprite->DrawSimple(0, -10, 32); }, 4},
        {"10.5 away on the left", [&] { sprite->DrawSimple(0, -10.5f, 32); }, 0},
        {"10.5 away, x scale 2", [&] { sprite->Draw(0, -10.5f, 32, 2, 1, 0, 0xFFFFFF, 1); }, 4},
        {"10.5 away, y scale -2", [&] { sprite->Draw(0, -10.5f, 32, 1, -2, 0, 0xFFFFFF, 1); }, 4},
        {"10.5 away, unscaled Draw", [&] { sprite->Draw(0, -10.5f, 32, 1, 1, 0, 0xFFFFFF, 1); }, 0},
        {"right", [&] { sprite->DrawSimple(0, 74.5f, 32); }, 0},
        {"above", [&] { sprite->Draw(0, 32, -11, 1, 1, 0, 0xFFFFFF, 1); }, 0},
        {"below", [&] { sprite->Draw(0, 32, 75, 1, 1, 0, 0xFFFFFF, 1); }, 0},
        {"general far off", [&] { sprite->DrawGeneral(0, 0, 0, 4, 4, 200, 200, 1, 1, 0, 0, 0, 0, 0, 1); }, 0},
        {"general inside", [&] { sprite->DrawGeneral(0, 0, 0, 4, 4, 20, 20, 1, 1, 0, 0, 0, 0, 0, 1); }, 4},
        // The rectangle turns about its top-left corner: 40 x 4 below the
        // room, turned by 90 degrees it stands up into the room's bottom.
        {"general below the room", [&] { sprite->DrawGeneral(0, 0, 0, 40, 4, 10, 100, 1, 1, 0, 0, 0, 0, 0, 1); }, 0},
        {"general turned into view", [&] { sprite->DrawGeneral(0, 0, 0, 40, 4, 10, 100, 1, 1, 90, 0, 0, 0, 0, 1); },
         4},
        // Negative scales flip the rectangle to the other side of (x, y):
        // 40 wide leftwards from x = 74 reaches back into the room.
        {"general flipped both ways, inside",
         [&] { sprite->DrawGeneral(0, 0, 0, 4, 4, 20, 20, -1, -1, 0, 0, 0, 0, 0, 1); }, 4},
        {"general mirrored back into view",
         [&] { sprite->DrawGeneral(0, 0, 0, 40, 4, 74, 20, -1, 1, 0, 0, 0, 0, 0, 1); }, 4},
        {"general mirrored away from the view",
         [&] { sprite->DrawGeneral(0, 0, 0, 40, 4, -10, 20, -1, 1, 0, 0, 0, 0, 0, 1); }, 0},
        {"stretched is never culled", [&] { sprite->DrawStretched(0, 200, 200, 4, 4, 0xFFFFFF, 1); }, 4},
        {"part is never culled", [&] { sprite->DrawPart(0, 0, 0, 4, 4, 200, 200, 1, 1, 0xFFFFFF, 1); }, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(VerticesOf(c.draw), c.vertices) << c.name;

    // Culling off: everything draws.
    CSprite::ms_ignoreCull = true;
    EXPECT_EQ(VerticesOf([&] { sprite->DrawSimple(0, 500, 500); }), 4);
    EXPECT_EQ(VerticesOf([&] { sprite->DrawGeneral(0, 0, 0, 4, 4, 500, 500, 1, 1, 0, 0, 0, 0, 0, 1); }), 4);
    CSprite::ms_ignoreCull = false;

    // In 3D mode Draw never culls; DrawSimple still does.
    GR_3DMode = true;
    EXPECT_EQ(VerticesOf([&] { sprite->Draw(0, 500, 500, 1, 1, 0, 0xFFFFFF, 1); }), 4);
    EXPECT_EQ(VerticesOf([&] { sprite->DrawSimple(0, 500, 500); }), 0);
    GR_3DMode = false;
}

// Skeleton sprites have no frames of their own: the part, general and
// stretched forms draw nothing, and vector sprites draw no part or general.
TEST_F(SpriteDraw, SkeletonAndVectorSpritesDrawNoBitmapForms)
{
    CSprite* sprite = Sprite_Data(AddSprite({Solid(4, 4, kWhite)}, 4, 4));
    for (int kind : {kSpriteSkeleton, kSpriteVector}) {
        SCOPED_TRACE(kind);
        sprite->m_kind = kind;
        EXPECT_EQ(VerticesOf([&] { sprite->DrawPart(0, 0, 0, 4, 4, 10, 10, 1, 1, 0xFFFFFF, 1); }), 0);
        EXPECT_EQ(VerticesOf([&] { sprite->DrawGeneral(0, 0, 0, 4, 4, 10, 10, 1, 1, 0, 0, 0, 0, 0, 1); }), 0);
        EXPECT_EQ(VerticesOf([&] { sprite->DrawStretched(0, 10, 10, 4, 4, 0xFFFFFF, 1); }), 0);
    }
    EXPECT_FALSE(m_device.console().Contains("Error attempting to draw sprite")) << m_device.console().Text();
}

// A frame the back end cannot draw (its texture is gone) says so on the
// debug console with the sprite's name.
TEST_F(SpriteDraw, AFrameThatCannotBeDrawnIsReported)
{
    const int id = AddSprite({Solid(4, 4, kWhite)}, 4, 4);
    GR_Texture_Free(m_entries.back()->texture);
    Sprite_Data(id)->DrawSimple(0, 10, 10);
    EXPECT_TRUE(m_device.console().Has("Error attempting to draw sprite __newsprite0\n")) << m_device.console().Text();
}

// The built-ins' subimage: below 0 it is the calling instance's image_index
// rounded down (so -0.5 is -1, the last frame); the direct entries truncate
// it (so -0.5 is frame 0). A missing sprite is reported by the built-ins and
// skipped quietly by the direct entries.
TEST_F(SpriteDraw, BuiltInsReadTheSubimageFromTheInstance)
{
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
    std::vector<std::vector<uint32_t>> frames;
    for (uint32_t c : colours) frames.push_back(Solid(2, 2, c));
    const int id = AddSprite(frames, 2, 2);
    auto self = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
    RValue result = Real(0);

    struct Case {
        float imageIndex;
        int builtin;  // the frame the built-in draws
        int direct;   // the frame the direct entry draws
    };
    const Case cases[] = {{2.7f, 2, 2}, {-0.5f, 3, 0}, {0.0f, 0, 0}, {5.2f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("image_index " + std::to_string(c.imageIndex));
        self->i_imageindex = c.imageIndex;
        RValue args[4] = {Real(id), Real(-1), Real(10), Real(10)};
        F_DrawSprite(result, self.get(), self.get(), 4, args);
        EXPECT_EQ(Pixel(10, 10), colours[c.builtin]);
        RValue ext[9] = {Real(id), Real(-1), Real(20), Real(10), Real(1), Real(1), Real(0), Real(0xFFFFFF), Real(1)};
        F_DrawSpriteExt(result, self.get(), self.get(), 9, ext);
        EXPECT_EQ(Pixel(20, 10), colours[c.builtin]);
        QXZVL_draw_sprite(self.get(), id, -1, 30, 10);
        EXPECT_EQ(Pixel(30, 10), colours[c.direct]);
        QXZVL_draw_sprite_ext(self.get(), id, -1, 40, 10, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(Pixel(40, 10), colours[c.direct]);
    }

    // draw_sprite_pos takes the subimage as given: -1 is the last frame.
    self->i_imageindex = 1;
    RValue pos[11] = {Real(id),  Real(-1), Real(50), Real(50), Real(52), Real(50),
                      Real(52), Real(52), Real(50), Real(52), Real(1)};
    F_DrawSpritePos(result, self.get(), self.get(), 11, pos);
    EXPECT_EQ(Pixel(50, 50), colours[3]);
    // draw_self draws the instance's sprite at its frame, position and transform.
    self->i_spriteindex = id;
    self->i_imageindex = 2.9f;
    self->i_x = 5;
    self->i_y = 50;
    self->i_imagescalex = 2;
    F_DrawSelf(result, self.get(), self.get(), 0, nullptr);
    EXPECT_EQ(Pixel(8, 51), colours[2]);
    EXPECT_EQ(Pixel(9, 51), kBlack);

    ASSERT_TRUE(Errors().empty()) << m_device.console().Text();
    g_fNoErrorWindow = true;
    RValue missing[4] = {Real(id + 1), Real(0), Real(10), Real(10)};
    F_DrawSprite(result, self.get(), self.get(), 4, missing);
    QXZVL_draw_sprite(self.get(), id + 1, 0, 10, 10);
    const std::vector<std::string> errors = Errors();
    EXPECT_EQ(errors, std::vector<std::string>{"Trying to draw non-existing sprite."});
    g_fNoErrorWindow = false;
    New_Room = -1;
}

// The built-ins that draw only bitmap frames refuse vector and skeleton
// sprites with their own message each.
TEST_F(SpriteDraw, PartGeneralAndPosBuiltInsRefuseOtherKinds)
{
    const int id = AddSprite({Solid(4, 4, kWhite)}, 4, 4);
    g_fNoErrorWindow = true;
    RValue result = Real(0);
    struct Case {
        int kind;
        const char* kindName;
    };
    for (const Case& c : {Case{kSpriteVector, "vector sprites"}, Case{kSpriteSkeleton, "skeleton based sprites"}}) {
        Sprite_Data(id)->m_kind = c.kind;
        m_device.console().lines.clear();
        std::vector<RValue> args(16, Real(1));
        args[0] = Real(id);
        F_DrawSpritePos(result, nullptr, nullptr, 11, args.data());
        F_DrawSpritePart(result, nullptr, nullptr, 8, args.data());
        F_DrawSpritePartExt(result, nullptr, nullptr, 12, args.data());
        F_DrawSpriteGeneral(result, nullptr, nullptr, 16, args.data());
        const std::string tail = std::string(": not supported for ") + c.kindName;
        const std::vector<std::string> expected = {"draw_sprite_pos" + tail, "draw_sprite_part" + tail,
                                                   "draw_sprite_part_ext" + tail, "draw_sprite_general" + tail};
        EXPECT_EQ(Errors(), expected);
    }
    g_fNoErrorWindow = false;
    New_Room = -1;
}

// The tiled built-ins cover the visible room from the position, one tile
// step apart in both directions.
TEST_F(SpriteDraw, TiledBuiltInsCoverTheView)
{
    const int id = AddSprite({Quadrants()}, 8, 8);
    RValue result = Real(0);
    RValue args[4] = {Real(id), Real(0), Real(3), Real(5)};
    F_DrawSpriteTiled(result, nullptr, nullptr, 4, args);
    // Tiles start at x = 3 - 8k, y = 5 - 8k: (3, 5) is a tile's red corner,
    // as are (59, 61) and (-5 + 8, ...).
    EXPECT_EQ(Pixel(3, 5), kRed);
    EXPECT_EQ(Pixel(59, 61), kRed);
    EXPECT_EQ(Pixel(2, 4), kWhite);
    EXPECT_EQ(Pixel(0, 0), kGreen);
    RValue ext[8] = {Real(id), Real(0), Real(0), Real(0), Real(2), Real(2), Real(0x0000FF), Real(1)};
    F_DrawSpriteTiledExt(result, nullptr, nullptr, 8, ext);
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(8, 0), kBlack);  // green times red
    EXPECT_EQ(Pixel(63, 63), kRed);
}

}  // namespace
