// Precise sprite collision tests on sprites packed by the game data packer
// from PNG frames written with libpng: a ring with a hole and a notch,
// placed plain, mirrored (x scale -1), doubled and turned by 45 degrees.
// Expected answers are worked out by hand from the frame pictures and the
// placement (each room pixel is tested at its centre).
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/sprite.h"
#include "gamepack.h"
#include "game_bytes.h"
#include "code/game_data.h"
#include "value/game_format.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// 8 x 8, origin (4, 4): a ring two pixels thick around a 4 x 4 hole
// (columns and rows 2..5), with a notch at the top right (columns 6, 7 of
// row 0).
const Rows kRing = {"######..", "########", "##....##", "##....##",
                    "##....##", "##....##", "########", "########"};
// 4 x 4, origin (0, 0): only the four corner pixels.
const Rows kCorners = {"#..#", "....", "....", "#..#"};
const Rows kDot = {"#"};

enum Sprite { kRingSprite, kCornersSprite, kDotSprite, kPlainSprite, kEmptySprite };

class SpriteCollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("sprite_collision_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        WriteFrame("ring.png", kRing);
        WriteFrame("corners.png", kCorners);
        WriteFrame("dot.png", kDot);
        const std::string json = R"({"header": {"generation": 2}, "sprites": [
            {"name": "spr_ring", "frames": ["ring.png"], "origin": [4, 4]},
            {"name": "spr_corners", "frames": ["corners.png"]},
            {"name": "spr_dot", "frames": ["dot.png"]},
            {"name": "spr_plain", "frames": ["ring.png"], "origin": [4, 4], "precise": false},
            {"name": "spr_empty", "width": 3, "height": 2}]})";
        std::string error;
        ASSERT_TRUE(gamepack::PackJson(json, m_dir.string(), m_file, error)) << error;
        Sprite_Init();
        g_isOrvex = true;  // the entry layout of generation 2
        ASSERT_TRUE(test_support::LoadTaggedChunk(m_file, "SPRT", Sprite_Load));
    }
    void TearDown() override
    {
        Sprite_Init();
        g_isOrvex = m_orvex;
        test_support::ForgetGameData();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void WriteFrame(const std::string& name, const Rows& rows)
    {
        std::vector<uint8_t> pixels;
        for (const std::string& row : rows)
            for (char c : row) {
                const uint8_t alpha = c == '#' ? 255 : 0;
                pixels.insert(pixels.end(), {200, 100, 50, alpha});
            }
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(rows[0].size());
        image.height = static_cast<png_uint_32>(rows.size());
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, (m_dir / name).c_str(), 0, pixels.data(), 0, nullptr))
            << image.message;
    }

    static CSprite& S(Sprite id) { return *Sprite_Data(id); }

    fs::path m_dir;
    std::vector<uint8_t> m_file;
    bool m_orvex = g_isOrvex;
};

// How the ring is placed; always at (100, 100).
struct Placement {
    const char* name;
    float xscale;
    float yscale;
    float angle;
    SpriteRect box;  // the placed ring's room box
};

const Placement kPlain{"plain", 1, 1, 0, {96, 96, 103, 103}};
// Frame column u shows on room column 103 - u.
const Placement kMirrored{"mirrored", -1, 1, 0, {96, 96, 103, 103}};
// Frame pixel u covers room columns 92 + 2u and 93 + 2u.
const Placement kDoubled{"doubled", 2, 2, 0, {92, 92, 107, 107}};
// Room pixel centre (100 + di, 100 + dj) shows frame point
// (4 + 0.7071 (di - dj), 4 + 0.7071 (di + dj)).
const Placement kTurned{"turned_45", 1, 1, 45, {94, 94, 105, 105}};

struct PixelCase {
    const char* name;
    Placement place;
    int i;
    int j;
    bool solid;
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class SpriteCollisionPixel : public SpriteCollisionTest, public ::testing::WithParamInterface<PixelCase> {};

// A point, a one-pixel rectangle and a one-pixel dot sprite at the same
// room pixel all see the same ring pixel.
TEST_P(SpriteCollisionPixel, PointRectangleAndDotAgreeWithThePicture)
{
    const PixelCase& c = GetParam();
    const Placement& p = c.place;
    CSprite& ring = S(kRingSprite);
    const SpriteRect pixel{c.i, c.j, c.i, c.j};
    EXPECT_EQ(ring.PreciseCollisionPoint(0, p.box, 100, 100, p.xscale, p.yscale, p.angle, c.i, c.j), c.solid);
    EXPECT_EQ(ring.PreciseCollisionRectangle(0, p.box, 100, 100, p.xscale, p.yscale, p.angle, pixel), c.solid);
    EXPECT_EQ(ring.PreciseCollision(0, p.box, 100, 100, p.xscale, p.yscale, p.angle, &S(kDotSprite), 0, pixel, c.i,
                                    c.j, 1, 1, 0),
              c.solid);
    // The other way round gives the same answer.
    EXPECT_EQ(S(kDotSprite).PreciseCollision(0, pixel, c.i, c.j, 1, 1, 0, &ring, 0, p.box, 100, 100, p.xscale,
                                             p.yscale, p.angle),
              c.solid);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, SpriteCollisionPixel,
    ::testing::Values(
        // Plain: room (i, j) is frame (i - 96, j - 96).
        PixelCase{"plain_top_left_corner", kPlain, 96, 96, true},
        PixelCase{"plain_notch", kPlain, 102, 96, false},
        PixelCase{"plain_hole", kPlain, 99, 99, false},
        PixelCase{"plain_bottom_right_corner", kPlain, 103, 103, true},
        PixelCase{"plain_right_of_the_frame", kPlain, 104, 100, false},
        PixelCase{"plain_left_of_the_frame", kPlain, 95, 100, false},
        // Mirrored: room (i, j) is frame (103 - i, j - 96).
        PixelCase{"mirrored_notch_on_the_left", kMirrored, 97, 96, false},
        PixelCase{"mirrored_first_column", kMirrored, 103, 96, true},
        PixelCase{"mirrored_last_column", kMirrored, 96, 97, true},
        PixelCase{"mirrored_column_5", kMirrored, 98, 96, true},
        PixelCase{"mirrored_hole", kMirrored, 99, 100, false},
        PixelCase{"mirrored_right_of_the_frame", kMirrored, 104, 96, false},
        // Doubled: frame (4 + (i - 99.5) / 2, 4 + (j - 99.5) / 2).
        PixelCase{"doubled_top_left", kDoubled, 92, 92, true},
        PixelCase{"doubled_notch", kDoubled, 104, 92, false},
        PixelCase{"doubled_hole", kDoubled, 100, 100, false},
        PixelCase{"doubled_bottom_right", kDoubled, 107, 107, true},
        PixelCase{"doubled_right_of_the_frame", kDoubled, 108, 100, false},
        // Turned: (103, 100) is (6.12, 6.83), solid; (100, 95) is (7.54,
        // 1.17), solid, though above the unturned frame; (99, 95) is (6.83,
        // 0.46), the notch; (100, 100) is (4.0, 4.71), the hole; (96, 96)
        // is (4.0, -0.95), off the frame though its unturned corner.
        PixelCase{"turned_lower_right_side", kTurned, 103, 100, true},
        PixelCase{"turned_upper_right_side", kTurned, 100, 95, true},
        PixelCase{"turned_notch", kTurned, 99, 95, false},
        PixelCase{"turned_hole", kTurned, 100, 100, false},
        PixelCase{"turned_old_corner_is_off_the_frame", kTurned, 96, 96, false}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

struct ShapeCase {
    const char* name;
    Placement place;
    SpriteRect rect;  // the rectangle, or the rectangle around the ellipse
    bool rectangle;
    bool ellipse;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class SpriteCollisionShape : public SpriteCollisionTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(SpriteCollisionShape, RectangleAndEllipseAgainstTheRing)
{
    const ShapeCase& c = GetParam();
    const Placement& p = c.place;
    CSprite& ring = S(kRingSprite);
    EXPECT_EQ(ring.PreciseCollisionRectangle(0, p.box, 100, 100, p.xscale, p.yscale, p.angle, c.rect), c.rectangle);
    EXPECT_EQ(ring.PreciseCollisionEllipse(0, p.box, 100, 100, p.xscale, p.yscale, p.angle, c.rect), c.ellipse);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SpriteCollisionShape,
    ::testing::Values(
        // Frame columns and rows 2..5: the hole alone.
        ShapeCase{"hole", kPlain, {98, 98, 101, 101}, false, false},
        // Columns 99..102 take in the ring's column 6; the ellipse centred
        // on (100, 99) with half-axes 1 and 1 reaches 99..101 only.
        ShapeCase{"hole_and_column_6", kPlain, {99, 98, 102, 101}, true, false},
        // The notch.
        ShapeCase{"notch", kPlain, {102, 96, 103, 96}, false, false},
        // Mirrored, room columns 96 and 97 of row 96 show the notch.
        ShapeCase{"mirrored_notch", kMirrored, {96, 96, 97, 96}, false, false},
        ShapeCase{"plain_same_rectangle", kPlain, {96, 96, 97, 96}, true, true},
        // Outside the ring's box.
        ShapeCase{"outside_the_box", kPlain, {200, 200, 210, 210}, false, false},
        // The ellipse inscribed in the whole frame reaches the ring at the
        // middle of each side.
        ShapeCase{"whole_frame", kPlain, {96, 96, 103, 103}, true, true},
        // Turned, a square around the centre stays inside the hole.
        ShapeCase{"turned_centre", kTurned, {99, 99, 100, 100}, false, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteCollisionTest, APixelCentreOnTheFramesFarEdgeIsOutside)
{
    // The one-pixel dot at (100, 100), origin (0, 0): scaled by 0.5 it covers
    // room x from 100 to 100.5, so pixel 100's centre lands exactly on the
    // frame's right edge (frame x 1.0 of a frame 1 wide), which is outside.
    // Doubled, the frame reaches x 102: pixels 100 and 101 are on it.
    struct Case {
        float xscale, yscale;
        int i, j;
        bool solid;
    };
    const SpriteRect box{99, 99, 102, 102};
    for (const Case& c : {Case{0.5f, 1, 100, 100, false}, Case{1, 0.5f, 100, 100, false},
                          Case{2, 1, 100, 100, true}, Case{2, 1, 101, 100, true}, Case{2, 1, 102, 100, false},
                          Case{1, 2, 100, 101, true}, Case{1, 2, 100, 102, false}}) {
        SCOPED_TRACE(testing::Message() << c.xscale << " x " << c.yscale << " at " << c.i << ", " << c.j);
        EXPECT_EQ(S(kDotSprite).PreciseCollisionPoint(0, box, 100, 100, c.xscale, c.yscale, 0, c.i, c.j), c.solid);
    }
}

TEST_F(SpriteCollisionTest, AnEllipseMissesSolidPixelsInItsRectanglesCorners)
{
    // Only the corners of the 4 x 4 frame are solid: the ellipse inscribed
    // in it (centre 1, half-axis 1) holds none of them; the one in 0..4
    // (centre 2, half-axis 2) takes in (3, 3).
    CSprite& corners = S(kCornersSprite);
    const SpriteRect box{0, 0, 3, 3};
    EXPECT_TRUE(corners.PreciseCollisionRectangle(0, box, 0, 0, 1, 1, 0, SpriteRect{0, 0, 3, 3}));
    EXPECT_FALSE(corners.PreciseCollisionEllipse(0, box, 0, 0, 1, 1, 0, SpriteRect{0, 0, 3, 3}));
    EXPECT_TRUE(corners.PreciseCollisionEllipse(0, box, 0, 0, 1, 1, 0, SpriteRect{0, 0, 4, 4}));
    // Two columns wide: the half-axis halves to 0 and the ellipse is its
    // centre column, 2 (empty) or 0 (solid at the top).
    EXPECT_TRUE(corners.PreciseCollisionRectangle(0, box, 0, 0, 1, 1, 0, SpriteRect{2, 0, 3, 3}));
    EXPECT_FALSE(corners.PreciseCollisionEllipse(0, box, 0, 0, 1, 1, 0, SpriteRect{2, 0, 3, 3}));
    EXPECT_TRUE(corners.PreciseCollisionEllipse(0, box, 0, 0, 1, 1, 0, SpriteRect{0, 0, 1, 3}));
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    bool hit;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SpriteCollisionLine : public SpriteCollisionTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SpriteCollisionLine, LinesThroughThePlainRing)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(S(kRingSprite).PreciseCollisionLine(0, kPlain.box, 100, 100, 1, 1, 0, c.x1, c.y1, c.x2, c.y2), c.hit);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SpriteCollisionLine,
    ::testing::Values(
        // Row 99 is frame row 3: columns 98..101 are the hole.
        LineCase{"across_the_hole", 98, 99, 101, 99, false},
        LineCase{"on_into_column_6", 98, 99, 102, 99, true},
        LineCase{"right_to_left_into_column_6", 102, 99, 98, 99, true},
        LineCase{"right_to_left_across_the_hole", 101, 99, 98, 99, false},
        // The diagonal (2, 2)..(5, 5) stays in the hole; from (1, 1) it
        // starts on the ring.
        LineCase{"diagonal_in_the_hole", 98, 98, 101, 101, false},
        LineCase{"diagonal_from_the_ring", 97, 97, 101, 101, true},
        // Steep, stepped along y: x runs 99.5, 99.83, 100.17, 100.5 over
        // rows 98..101, frame columns 3 and 4.
        LineCase{"steep_in_the_hole", 99, 98, 100, 101, false},
        LineCase{"steep_from_row_1", 99, 97, 100, 102, true},
        // Clipped to the ring's box, the samples start at column 96.
        LineCase{"from_far_left", 0, 0, 96, 96, true}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(SpriteCollisionTest, SpritesMeetOnlyWhereBothHaveSolidPixels)
{
    // The corner sprite at (98, 98) puts its four pixels in the ring's hole;
    // one column on, its right pixels land on the ring's column 6.
    CSprite& ring = S(kRingSprite);
    CSprite& corners = S(kCornersSprite);
    EXPECT_FALSE(ring.PreciseCollision(0, kPlain.box, 100, 100, 1, 1, 0, &corners, 0, {98, 98, 101, 101}, 98, 98,
                                       1, 1, 0));
    EXPECT_TRUE(ring.PreciseCollision(0, kPlain.box, 100, 100, 1, 1, 0, &corners, 0, {99, 98, 102, 101}, 99, 98, 1,
                                      1, 0));
    // Boxes apart: nothing to test.
    EXPECT_FALSE(ring.PreciseCollision(0, kPlain.box, 100, 100, 1, 1, 0, &corners, 0, {104, 96, 107, 99}, 104, 96,
                                       1, 1, 0));
    EXPECT_FALSE(ring.PreciseCollision(0, kPlain.box, 100, 100, 1, 1, 0, nullptr, 0, kPlain.box, 0, 0, 1, 1, 0));
    // Without masks the sprite counts as its whole frame.
    EXPECT_TRUE(S(kPlainSprite).PreciseCollision(0, kPlain.box, 100, 100, 1, 1, 0, &corners, 0, {98, 98, 101, 101},
                                                 98, 98, 1, 1, 0));
}

TEST_F(SpriteCollisionTest, WithoutMasksEveryTestHits)
{
    // The box overlap the caller found stands, even over the ring's hole.
    CSprite& plain = S(kPlainSprite);
    const SpriteRect hole{98, 98, 101, 101};
    EXPECT_TRUE(plain.PreciseCollisionPoint(0, kPlain.box, 100, 100, 1, 1, 0, 99, 99));
    EXPECT_TRUE(plain.PreciseCollisionRectangle(0, kPlain.box, 100, 100, 1, 1, 0, hole));
    EXPECT_TRUE(plain.PreciseCollisionEllipse(0, kPlain.box, 100, 100, 1, 1, 0, hole));
    EXPECT_TRUE(plain.PreciseCollisionLine(0, kPlain.box, 100, 100, 1, 1, 0, 98, 98, 101, 101));
    // A sprite without frames meets nothing.
    EXPECT_FALSE(S(kEmptySprite).PreciseCollision(0, kPlain.box, 100, 100, 1, 1, 0, &plain, 0, kPlain.box, 100,
                                                  100, 1, 1, 0));
}

TEST_F(SpriteCollisionTest, DegeneratePlacementsStayInsideTheMask)
{
    // A zero scale maps every pixel off the frame (or to NaN): no hit, and
    // no read outside the mask. A NaN angle counts as unturned, as it does
    // for the instance box.
    CSprite& ring = S(kRingSprite);
    EXPECT_FALSE(ring.PreciseCollisionPoint(0, kPlain.box, 100, 100, 0, 1, 0, 96, 96));
    EXPECT_FALSE(ring.PreciseCollisionRectangle(0, kPlain.box, 100, 100, 0, 0, 0, kPlain.box));
    EXPECT_TRUE(ring.PreciseCollisionRectangle(0, kPlain.box, 100, 100, 1, 1, std::nanf(""), kPlain.box));
}

}  // namespace
