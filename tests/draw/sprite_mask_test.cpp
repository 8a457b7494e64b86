// Collision masks and bounding boxes of sprites: packed masks of the game
// data, default masks, masks of each shape, the box modes and the alpha
// tolerance, on small frames drawn in the tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/bitmap32.h"
#include "draw/sprite.h"
#include "render/texture.h"
#include "sprite_picture.h"

// Boxes print as {left, top, right, bottom} in failures.
static void PrintTo(const SpriteRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using Rows = std::vector<std::string>;

// The alpha a character stands for: '.' 0, '1' 1, '#' 255, and 'a' .. 'y'
// 10 .. 250 in steps of 10.
uint8_t AlphaOf(char c)
{
    if (c == '.') return 0;
    if (c == '1') return 1;
    if (c == '#') return 255;
    return static_cast<uint8_t>(10 * (c - 'a' + 1));
}

// A frame bitmap drawn from rows of alpha characters (colour grey).
std::unique_ptr<CBitmap32> Frame(const Rows& rows)
{
    const int w = static_cast<int>(rows[0].size());
    const int h = static_cast<int>(rows.size());
    auto bitmap = std::make_unique<CBitmap32>(w, h, 0x808080u);
    std::vector<uint8_t>& pixels = bitmap->GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[4 * static_cast<size_t>(y * w + x) + 3] = AlphaOf(rows[y][x]);
    return bitmap;
}

// A sprite made at run time: one frame bitmap per entry.
std::unique_ptr<CSprite> RunTimeSprite(const std::vector<Rows>& frames)
{
    auto s = std::make_unique<CSprite>();
    s->m_width = static_cast<int32_t>(frames[0][0].size());
    s->m_height = static_cast<int32_t>(frames[0].size());
    s->m_numb = static_cast<int32_t>(frames.size());
    for (const Rows& rows : frames) s->m_bitmaps.push_back(Frame(rows));
    return s;
}

// An empty run-time sprite of a size (one transparent frame).
std::unique_ptr<CSprite> BlankSprite(int w, int h)
{
    return RunTimeSprite({Rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'))});
}

using test_support::Box;
using test_support::Picture;

TEST(SpriteMask, PackedMasksHoldOneBitPerPixelWithRowsPaddedToBytes)
{
    // Width 10: two bytes a row; pixel 9 is bit 0x40 of the second byte.
    const uint8_t packed[] = {0x00, 0x40, 0x80, 0x3F, 0xFF, 0xC0, 0x00, 0x00};
    CSprite s;
    s.m_width = 10;
    s.m_height = 2;
    s.m_numb = 2;
    s.m_storedMaskCount = 2;
    s.m_pStoredMasks = packed;
    s.UnpackWADMask();
    ASSERT_TRUE(s.m_maskCreated);
    ASSERT_EQ(s.m_masks.size(), 2u);
    EXPECT_TRUE(s.m_sepMasks);
    // The second row's pad bits are set and ignored.
    EXPECT_EQ(Picture(s.m_masks[0], 10, 2), (Rows{".........#", "#........."}));
    EXPECT_EQ(Picture(s.m_masks[1], 10, 2), (Rows{"##########", ".........."}));
    EXPECT_EQ(s.m_masks[0].m_size, 20);

    // Unpacked once: later calls keep what was built.
    s.m_masks[0].m_mask[0] = 0;
    s.UnpackWADMask();
    EXPECT_EQ(s.m_masks[0].m_mask[0], 0);
    s.m_pStoredMasks = nullptr;  // the sprite never owned the game data
}

TEST(SpriteMask, PackAndUnpackRoundTrip)
{
    const Rows rows = {"#.#..##.#.#", "...........", "###########"};
    std::vector<uint8_t> mask;
    for (const std::string& r : rows)
        for (char c : r) mask.push_back(c == '#' ? 1 : 0);
    std::vector<uint8_t> packed(sprite_mask::PackedMaskBytes(11, 3), 0xAA);
    ASSERT_EQ(packed.size(), 6u);
    sprite_mask::Pack(mask.data(), 11, 3, packed.data());
    EXPECT_EQ(packed, (std::vector<uint8_t>{0xA6, 0xA0, 0x00, 0x00, 0xFF, 0xE0}));
    std::vector<uint8_t> back(mask.size(), 9);
    sprite_mask::Unpack(packed.data(), 11, 3, back.data());
    EXPECT_EQ(back, mask);
}

struct ToleranceCase {
    int tolerance;
    bool solid;
};

class SpriteMaskTolerance : public ::testing::TestWithParam<ToleranceCase> {};

TEST_P(SpriteMaskTolerance, ComparesTheAlphaBitsInPlace)
{
    // One pixel of alpha 1 is 0x01xxxxxx: above any tolerance below
    // 16,777,216.
    const ToleranceCase c = GetParam();
    auto s = RunTimeSprite({{"1"}});
    s->ComputeMask(true, kBBoxAutomatic, SpriteRect{}, kMaskPrecise, c.tolerance);
    ASSERT_EQ(s->m_masks.size(), 1u);
    EXPECT_EQ(s->m_masks[0].m_mask[0] != 0, c.solid);
}

INSTANTIATE_TEST_SUITE_P(Tolerances, SpriteMaskTolerance,
                         ::testing::Values(ToleranceCase{0, true}, ToleranceCase{254, true},
                                           ToleranceCase{16777215, true}, ToleranceCase{16777216, false},
                                           ToleranceCase{-1, false}));

TEST(SpriteMask, PreciseMasksFollowEachFramesPixelsBitForBit)
{
    auto s = RunTimeSprite({{"..#..", ".###.", "#a#1.", "....."}, {"#....", ".....", ".....", "....y"}});
    s->ComputeMask(true, kBBoxAutomatic, SpriteRect{}, kMaskPrecise, 0);
    ASSERT_TRUE(s->m_maskCreated);
    ASSERT_EQ(s->m_masks.size(), 2u);
    EXPECT_EQ(Picture(s->m_masks[0], 5, 4), (Rows{"..#..", ".###.", "####.", "....."}));
    EXPECT_EQ(Picture(s->m_masks[1], 5, 4), (Rows{"#....", ".....", ".....", "....#"}));
    EXPECT_EQ(Box(*s), (SpriteRect{0, 0, 4, 3}));

    // Alpha above 10 only ('a' is 10, '1' is 1).
    s->ComputeMask(true, kBBoxAutomatic, SpriteRect{}, kMaskPrecise, 10 << 24);
    EXPECT_EQ(Picture(s->m_masks[0], 5, 4), (Rows{"..#..", ".###.", "#.#..", "....."}));
}

struct BoxCase {
    const char* name;
    int mode;
    SpriteRect manual;
    int tolerance;
    SpriteRect box;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpriteMaskBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(SpriteMaskBox, FollowsTheModeAndTolerance)
{
    const BoxCase c = GetParam();
    // Alphas: 'e' 50 at (0, 0), 't' 200 at (2, 1), 'j' 100 at (3, 3) of
    // frame 0; 'k' 110 at (1, 2) of frame 1.
    auto s = RunTimeSprite({{"e...", "..t.", "....", "...j"}, {"....", "....", ".k..", "...."}});
    s->ComputeMask(true, c.mode, c.manual, kMaskRectangle, c.tolerance);
    EXPECT_EQ(Box(*s), c.box);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SpriteMaskBox,
    ::testing::Values(BoxCase{"AutomaticCountsEveryVisiblePixel", kBBoxAutomatic, {}, 0, {0, 0, 3, 3}},
                      BoxCase{"AutomaticAboveAlpha100", kBBoxAutomatic, {}, 100 << 24, {1, 1, 2, 2}},
                      BoxCase{"AutomaticAboveAlpha110", kBBoxAutomatic, {}, 110 << 24, {2, 1, 2, 1}},
                      BoxCase{"AutomaticWithNothingSolid", kBBoxAutomatic, {}, 200 << 24, {0, 0, 0, 0}},
                      BoxCase{"FullImage", kBBoxFullImage, {}, 0, {0, 0, 3, 3}},
                      BoxCase{"ManualIsKept", kBBoxManual, {1, 0, 2, 3}, 0, {1, 0, 2, 3}},
                      BoxCase{"ManualIsClamped", kBBoxManual, {-5, 3, 500, -1}, 0, {0, 3, 3, 0}},
                      BoxCase{"OtherModesKeepTheBox", 7, {}, 0, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(SpriteMask, ManualRectangleIsClampedIntoTheFrame)
{
    auto s = BlankSprite(64, 32);
    s->ComputeMask(true, kBBoxManual, SpriteRect{-5, 3, 500, 700}, kMaskRectangle, 0);
    EXPECT_EQ(Box(*s), (SpriteRect{0, 3, 63, 31}));
}

struct ShapeCase {
    const char* name;
    int kind;
    int w, h;
    SpriteRect box;
    Rows mask;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpriteMaskShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SpriteMaskShape, FillsTheShapeInsideTheBox)
{
    const ShapeCase c = GetParam();
    auto s = BlankSprite(c.w, c.h);
    s->ComputeMask(true, kBBoxManual, c.box, c.kind, 0);
    ASSERT_EQ(s->m_masks.size(), 1u);
    EXPECT_EQ(Picture(s->m_masks[0], c.w, c.h), c.mask);
}

// The ellipses and the wider diamond were computed with an independent
// implementation of the same rules.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SpriteMaskShape,
    ::testing::Values(
        ShapeCase{"Rectangle", kMaskRectangle, 4, 5, {1, 1, 2, 3}, {"....", ".##.", ".##.", ".##.", "...."}},
        // Centre 4, radius 4.5: (0, 4) is inside ((-4 / 4.5)^2 = 0.79), (0, 0) is not.
        ShapeCase{"Ellipse",
                  kMaskEllipse,
                  10,
                  10,
                  {0, 0, 9, 9},
                  {"..#####...", ".#######..", "#########.", "#########.", "#########.", "#########.",
                   "#########.", ".#######..", "..#####...", ".........."}},
        ShapeCase{"EllipseInAWideBox", kMaskEllipse, 8, 4, {1, 0, 6, 3}, {"..###...", ".#####..", "..###...", "........"}},
        // Centre 1, radius 1.5: (0, 1) gives 0.67 and is inside, (0, 0) gives 1.33.
        ShapeCase{"Diamond", kMaskDiamond, 3, 3, {0, 0, 2, 2}, {".#.", "###", ".#."}},
        ShapeCase{"WideDiamond", kMaskDiamond, 7, 5, {0, 0, 6, 4}, {"...#...", ".#####.", "#######", ".#####.", "...#..."}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(SpriteMask, WithoutSeparateMasksEveryMaskTakesTheFirstFramesPixels)
{
    auto s = RunTimeSprite({{"#..."}, {".#.."}, {"...#"}});
    s->ComputeMask(false, kBBoxAutomatic, SpriteRect{}, kMaskPrecise, 0);
    ASSERT_EQ(s->m_masks.size(), 3u);
    EXPECT_EQ(Picture(s->m_masks[0], 4, 1), (Rows{"#..."}));
    EXPECT_EQ(Picture(s->m_masks[1], 4, 1), (Rows{"##.."}));
    EXPECT_EQ(Picture(s->m_masks[2], 4, 1), (Rows{"#..#"}));
    EXPECT_EQ(s->MaskOfFrame(-1), &s->m_masks[2]);
    EXPECT_EQ(s->MaskOfFrame(4), &s->m_masks[1]);
}

TEST(SpriteMask, AutomaticBoxTrimsOwnedLocalEntriesToTheirVisiblePixels)
{
    auto s = RunTimeSprite({{"....", ".##.", "...."}, {"....", "....", "...."}});
    s->InitLocalTPE();
    ASSERT_EQ(s->m_frames.size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {  // trimming again gives the same entries
        s->ComputeMask(true, kBBoxAutomatic, SpriteRect{}, kMaskPrecise, 0);
        const QXTPageEntry& e = *s->m_frames[0];
        EXPECT_EQ(e.x, 1);
        EXPECT_EQ(e.y, 1);
        EXPECT_EQ(e.xOffset, 1);
        EXPECT_EQ(e.yOffset, 1);
        EXPECT_EQ(e.width, 2);
        EXPECT_EQ(e.cropWidth, 2);
        EXPECT_EQ(e.height, 1);
        EXPECT_EQ(e.cropHeight, 1);
        const QXTPageEntry& blank = *s->m_frames[1];
        EXPECT_EQ(blank.xOffset, 0);
        EXPECT_EQ(blank.yOffset, 0);
        EXPECT_EQ(blank.cropWidth, 1);
        EXPECT_EQ(blank.cropHeight, 1);
    }
    EXPECT_EQ(Box(*s), (SpriteRect{1, 1, 2, 1}));

    // A fully transparent one-frame sprite: a 1 x 1 crop and an empty box.
    auto clear = BlankSprite(3, 2);
    clear->InitLocalTPE();
    clear->ComputeMask(true, kBBoxAutomatic, SpriteRect{}, kMaskPrecise, 0);
    EXPECT_EQ(clear->m_frames[0]->cropWidth, 1);
    EXPECT_EQ(clear->m_frames[0]->cropHeight, 1);
    EXPECT_EQ(Box(*clear), (SpriteRect{0, 0, 0, 0}));
}

TEST(SpriteMask, DefaultMasksNeedAPreciseTransparentSpriteWithPixels)
{
    auto s = RunTimeSprite({{"1.#"}});
    s->CreateMask();
    ASSERT_TRUE(s->m_maskCreated);
    EXPECT_EQ(Picture(s->m_masks[0], 3, 1), (Rows{"#.#"}));

    s->SetCollisionChecking(false);
    EXPECT_FALSE(s->m_maskCreated);
    EXPECT_TRUE(s->m_masks.empty());
    s->SetCollisionChecking(true);
    EXPECT_TRUE(s->m_maskCreated);

    s->m_transparent = false;
    s->CreateMask();
    EXPECT_FALSE(s->m_maskCreated);
}

TEST(SpriteMask, GameDataSpritesKeepTheirStoredMasks)
{
    const uint8_t packed[] = {0x40};
    QXTPageEntry entry{};
    CSprite s;
    s.m_width = 2;
    s.m_height = 1;
    s.m_numb = 1;
    s.m_frames = {&entry};
    s.m_storedMaskCount = 1;
    s.m_pStoredMasks = packed;
    s.m_bboxLeft = s.m_bboxRight = 1;

    s.CreateMask();
    EXPECT_FALSE(s.m_maskCreated);
    s.UnpackWADMask();
    EXPECT_EQ(Picture(s.m_masks[0], 2, 1), (Rows{".#"}));
    // No pixels to compute from: the masks go and come back unpacked.
    s.ComputeMask(true, kBBoxFullImage, SpriteRect{}, kMaskRectangle, 0);
    EXPECT_FALSE(s.m_maskCreated);
    EXPECT_EQ(Box(s), (SpriteRect{1, 0, 1, 0}));
    s.UnpackWADMask();
    EXPECT_EQ(Picture(s.m_masks[0], 2, 1), (Rows{".#"}));

    // The automatic box has no pixels to measure: the stored box stays.
    s.m_bboxMode = kBBoxManual;
    s.SetBoundingBoxMode(kBBoxAutomatic);
    EXPECT_EQ(Box(s), (SpriteRect{1, 0, 1, 0}));
    s.m_pStoredMasks = nullptr;
    s.m_frames.clear();
}

TEST(SpriteMask, VectorSpritesAreLeftAlone)
{
    auto s = RunTimeSprite({{"#."}});
    s->CreateMask();
    s->m_kind = kSpriteVector;
    s->ComputeMask(true, kBBoxFullImage, SpriteRect{}, kMaskRectangle, 0);
    EXPECT_TRUE(s->m_maskCreated);
    EXPECT_EQ(Picture(s->m_masks[0], 2, 1), (Rows{"#."}));
}

TEST(SpriteMask, BoundingBoxModeAndManualBox)
{
    auto s = RunTimeSprite({{"....", ".#..", "...."}, {"....", "....", "..#."}});
    s->m_xorigin = 2;
    s->m_yorigin = 1;
    s->SetBoundingBoxMode(kBBoxFullImage);
    EXPECT_EQ(Box(*s), (SpriteRect{0, 0, 3, 2}));
    EXPECT_EQ(s->m_radius, 3);  // the lower corners lie sqrt(8) away

    // Automatic: the union of the frames' visible boxes.
    s->SetBoundingBoxMode(kBBoxAutomatic);
    EXPECT_EQ(Box(*s), (SpriteRect{1, 1, 2, 2}));

    // A rectangle is taken only in manual mode; bad or unchanged modes do nothing.
    s->SetBoundingBox(SpriteRect{0, 0, 1, 1});
    EXPECT_EQ(Box(*s), (SpriteRect{1, 1, 2, 2}));
    s->SetBoundingBoxMode(3);
    s->SetBoundingBoxMode(-1);
    EXPECT_EQ(s->m_bboxMode, kBBoxAutomatic);
    s->SetBoundingBoxMode(kBBoxManual);
    s->SetBoundingBox(SpriteRect{0, 0, 1, 1});
    EXPECT_EQ(Box(*s), (SpriteRect{0, 0, 1, 1}));

    // An opaque sprite's box is the full image whatever its pixels.
    s->m_bboxMode = kBBoxFullImage;
    s->m_transparent = false;
    s->SetBoundingBoxMode(kBBoxAutomatic);
    EXPECT_EQ(Box(*s), (SpriteRect{0, 0, 3, 2}));

    // Without frames the box is empty.
    s->m_numb = 0;
    s->ComputeBoundingBox();
    EXPECT_EQ(Box(*s), (SpriteRect{0, 0, 0, 0}));
}

}  // namespace
