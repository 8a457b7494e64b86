// Collision tests of an instance against a point, a rectangle, an ellipse, a
// line and another instance: the box rejection with its inclusive integer
// edges, the precise path through the collision sprite's masks (a holed
// sprite, mirrored and turned instances), marked instances and the
// truncated positions of fast collision. Expected answers are worked out by
// hand from the boxes and the frame pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "draw/sprite.h"
#include "config/options.h"
#include "world/instance.h"
#include "world/instance_collision.h"

namespace {

using Rows = std::vector<std::string>;

class InstanceCollision : public ::testing::Test {
protected:
    void SetUp() override { Sprite_Init(); }
    void TearDown() override
    {
        m_instances.clear();
        Sprite_Init();
        option_use_fast_collision = false;
    }

    // A sprite with one precise mask drawn from rows ('#' solid), its box
    // around the whole frame.
    int MaskedSprite(const Rows& rows, int xorigin = 0, int yorigin = 0)
    {
        const int id = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(id);
        s->m_width = static_cast<int32_t>(rows[0].size());
        s->m_height = static_cast<int32_t>(rows.size());
        s->m_numb = 1;
        s->m_xorigin = xorigin;
        s->m_yorigin = yorigin;
        s->m_bboxRight = s->m_width - 1;
        s->m_bboxBottom = s->m_height - 1;
        CMask mask;
        mask.Resize(s->m_width * s->m_height);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) mask.m_mask[y * rows[y].size() + x] = rows[y][x] == '#';
        s->m_masks.push_back(mask);
        s->m_maskCreated = true;
        return id;
    }
    // A solid sprite of a size without precise checking.
    int BoxSprite(int w, int h, int frames = 1)
    {
        const int id = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(id);
        s->m_width = w;
        s->m_height = h;
        s->m_numb = frames;
        s->m_bboxRight = w - 1;
        s->m_bboxBottom = h - 1;
        s->m_precise = false;
        return id;
    }

    CInstance* Make(int sprite, float x, float y)
    {
        m_instances.push_back(std::make_unique<CInstance>(x, y, 100001 + static_cast<int>(m_instances.size()), -1,
                                                          false));
        CInstance* instance = m_instances.back().get();
        instance->SetSpriteIndex(sprite);
        return instance;
    }

    std::vector<std::unique_ptr<CInstance>> m_instances;
};

// A 10 x 10 box from (10, 20) to (19, 29).
struct ShapeCase {
    const char* name;
    float x1, y1, x2, y2;
    bool rectangle;
    bool ellipse;
    bool line;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class InstanceCollisionBox : public InstanceCollision, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(InstanceCollisionBox, ShapesAgainstTheBox)
{
    const ShapeCase& c = GetParam();
    CInstance* self = Make(BoxSprite(10, 10), 10, 20);
    for (bool precise : {false, true}) {
        EXPECT_EQ(Collision_Rectangle(self, c.x1, c.y1, c.x2, c.y2, precise), c.rectangle) << precise;
        EXPECT_EQ(Collision_Ellipse(self, c.x1, c.y1, c.x2, c.y2, precise), c.ellipse) << precise;
        EXPECT_EQ(Collision_Line(self, c.x1, c.y1, c.x2, c.y2, precise), c.line) << precise;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, InstanceCollisionBox,
    ::testing::Values(
        // Left of 20 = right + 1 only.
        ShapeCase{"starts_past_the_right_edge", 20, 0, 30, 50, false, false, false},
        ShapeCase{"starts_on_the_right_column", 19, 0, 30, 50, true, true, false},
        ShapeCase{"corners_reversed", 30, 50, 19, 0, true, true, false},
        // The ellipse around (0, 10)..(40, 40) spans the box's rows; the
        // line runs from (0, 10) to (40, 40), through y 17.5 .. 25 over
        // the box's columns 10..20.
        ShapeCase{"spanning", 0, 10, 40, 40, true, true, true},
        // Starting at column 20, past the box.
        ShapeCase{"ellipse_misses_the_corner", 20, 30, 40, 50, false, false, false},
        // Centre (30, 40), half-axes 12: the box's nearest corner (19, 29)
        // is at (-0.92, -0.92) relative, outside (1.68); the rectangle and
        // the line (y 28 .. 30 over the box's columns) touch the box.
        ShapeCase{"ellipse_off_the_corner", 18, 28, 42, 52, true, false, true},
        // Centre (26, 36), half-axes 10: the corner is at (-0.7, -0.7),
        // inside (0.98).
        ShapeCase{"ellipse_holds_the_corner", 16, 26, 36, 46, true, true, true},
        // Corners that round to the same x: the ellipse is its rectangle.
        ShapeCase{"thin_ellipse", 5.2f, 0, 4.8f, 100, false, false, false},
        ShapeCase{"thin_ellipse_on_the_box", 15.2f, 0, 14.8f, 100, true, true, true},
        // The vertical line x = 15 through the box.
        ShapeCase{"vertical_line", 15, -10, 15, 100, true, true, true},
        // Line (0, 0)..(30, 10) is at y 3.3 .. 6.7 over the box's columns:
        // above the box.
        ShapeCase{"line_above", 0, 0, 30, 10, false, false, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(InstanceCollision, PointsUseInclusiveIntegerEdges)
{
    CInstance* self = Make(BoxSprite(10, 10), 10, 20);
    struct {
        float x, y;
        bool hit;
    } const cases[] = {{19.9f, 29.9f, true}, {20, 25, false}, {9.99f, 25, false}, {10, 20, true}, {15, 30, false}};
    for (const auto& c : cases) EXPECT_EQ(Collision_Point(self, c.x, c.y, false), c.hit) << c.x << ", " << c.y;
    // A sprite without frames gives nothing, even without precision.
    self->SetSpriteIndex(BoxSprite(10, 10, 0));
    EXPECT_FALSE(Collision_Point(self, 15, 25, false));
}

TEST_F(InstanceCollision, LinesAreClippedToTheBoxColumns)
{
    // (0, 0)..(100, 100) runs at y 40..50 over columns 40..49.
    EXPECT_FALSE(Collision_Line(Make(BoxSprite(10, 10), 40, 0), 0, 0, 100, 100, false));
    EXPECT_TRUE(Collision_Line(Make(BoxSprite(10, 10), 40, 40), 0, 0, 100, 100, false));
    EXPECT_TRUE(Collision_Line(Make(BoxSprite(10, 10), 40, 40), 100, 100, 0, 0, false));
    EXPECT_TRUE(Collision_Line(Make(BoxSprite(10, 10), 40, 0), 45, -10, 45, 100, false));
}

TEST_F(InstanceCollision, AnEllipseOnePixelPairWideIsItsCentreColumn)
{
    // The ellipse in (10, 0)..(11, 20) halves to centre (10, 10) with
    // half-axes 0 and 10. A box whose right column is 10 and whose top is
    // 15 has the corner (10, 15) on that centre line: inside, where the
    // curve x = 10.5 +- 0.43 at y = 15 crosses the box's last column. A box
    // starting at column 11 meets the ellipse only at its tip (11, 10),
    // above the box.
    CInstance* left = Make(BoxSprite(11, 16), 0, 15);  // columns 0..10, rows 15..30
    CInstance* right = Make(BoxSprite(10, 16), 11, 15);  // columns 11..20
    EXPECT_TRUE(Collision_Ellipse(left, 10, 0, 11, 20, false));
    EXPECT_TRUE(Collision_Ellipse(left, 11, 20, 10, 0, false));
    EXPECT_FALSE(Collision_Ellipse(right, 10, 0, 11, 20, false));
    // Rows likewise: the ellipse in (0, 10)..(20, 11).
    CInstance* above = Make(BoxSprite(16, 11), 15, 0);  // columns 15..30, rows 0..10
    EXPECT_TRUE(Collision_Ellipse(above, 0, 10, 20, 11, false));
}

TEST_F(InstanceCollision, InstancesOverlapByInclusiveBoxes)
{
    CInstance* a = Make(BoxSprite(10, 10), 10, 10);  // columns 10..19
    CInstance* touching = Make(BoxSprite(10, 10), 19, 10);  // columns 19..28
    CInstance* apart = Make(BoxSprite(10, 10), 20, 10);  // columns 20..29
    EXPECT_TRUE(Collision_Instance(a, touching, false));
    EXPECT_TRUE(Collision_Instance(touching, a, true));
    EXPECT_FALSE(Collision_Instance(a, apart, false));
    EXPECT_FALSE(Collision_Instance(a, a, false));
    EXPECT_FALSE(Collision_Instance(a, nullptr, false));
    touching->i_marked = 1;
    EXPECT_FALSE(Collision_Instance(a, touching, false));
    EXPECT_FALSE(Collision_Point(touching, 20, 15, false));
    EXPECT_FALSE(Collision_Rectangle(touching, 0, 0, 100, 100, false));
}

// 6 x 6: a ring one pixel thick around a 4 x 4 hole, with the top right
// pixel missing.
const Rows kRing = {"#####.", "#....#", "#....#", "#....#", "#....#", "######"};

TEST_F(InstanceCollision, PreciseTestsSeeTheHoleThatTheBoxCovers)
{
    CInstance* ring = Make(MaskedSprite(kRing), 100, 100);  // box 100..105
    CInstance* dot = Make(MaskedSprite({"#"}), 102, 102);
    EXPECT_TRUE(Collision_Point(ring, 102.5f, 102.5f, false));
    EXPECT_FALSE(Collision_Point(ring, 102.5f, 102.5f, true));
    EXPECT_TRUE(Collision_Point(ring, 100.4f, 102, true));
    EXPECT_FALSE(Collision_Rectangle(ring, 101, 101, 104, 104, true));
    EXPECT_TRUE(Collision_Rectangle(ring, 101, 101, 105, 104, true));
    EXPECT_FALSE(Collision_Line(ring, 101, 101, 104, 104, true));
    EXPECT_TRUE(Collision_Line(ring, 101, 101, 105, 105, true));
    EXPECT_FALSE(Collision_Ellipse(ring, 101, 101, 104, 104, true));
    EXPECT_TRUE(Collision_Instance(ring, dot, false));
    EXPECT_FALSE(Collision_Instance(ring, dot, true));
    EXPECT_FALSE(Collision_Instance(dot, ring, true));
    // The missing top right pixel, (105, 100).
    dot->SetPosition(105, 100);
    EXPECT_FALSE(Collision_Instance(ring, dot, true));
    dot->SetPosition(104, 100);
    EXPECT_TRUE(Collision_Instance(ring, dot, true));
    // A collision sprite without precise checking answers by the box.
    dot->SetPosition(102, 102);
    Sprite_Data(ring->i_spriteindex)->m_precise = false;
    ring->MarkBoxDirty();
    EXPECT_TRUE(Collision_Rectangle(ring, 101, 101, 104, 104, true));
}

TEST_F(InstanceCollision, MirroredAndTurnedInstancesTestWhatTheyShow)
{
    // Mirrored at (100, 100): frame column u shows on room column 99 - u,
    // so the missing pixel (5, 0) is room (94, 100) and (0, 0) is (99, 100).
    CInstance* ring = Make(MaskedSprite(kRing), 100, 100);
    ring->SetImageScaleX(-1);
    CInstance* dot = Make(MaskedSprite({"#"}), 94, 100);
    EXPECT_FALSE(Collision_Instance(ring, dot, true));
    EXPECT_FALSE(Collision_Point(ring, 94, 100, true));
    dot->SetPosition(99, 100);
    EXPECT_TRUE(Collision_Instance(ring, dot, true));
    EXPECT_TRUE(Collision_Point(ring, 99, 100, true));
    EXPECT_FALSE(Collision_Point(ring, 100, 100, true));  // off the mirrored frame

    // Turned by 45 degrees about its centre (3, 3) at (100, 100): room pixel
    // centre (100 + di, 100 + dj) shows frame point (3 + 0.71 (di - dj),
    // 3 + 0.71 (di + dj)). (100, 100) is (3.0, 3.71): the hole; (102, 100)
    // is (4.41, 5.12): the bottom row; (100, 97) is (5.12, 1.59) and
    // (101, 97) is (5.83, 2.29): the right column.
    CInstance* turned = Make(MaskedSprite(kRing, 3, 3), 100, 100);
    turned->SetImageAngle(45);
    struct {
        int x, y;
        bool hit;
    } const cases[] = {{100, 100, false}, {102, 100, true}, {100, 97, true}, {101, 97, true}};
    for (const auto& c : cases) {
        dot->SetPosition(static_cast<float>(c.x), static_cast<float>(c.y));
        EXPECT_EQ(Collision_Instance(turned, dot, true), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(Collision_Point(turned, static_cast<float>(c.x), static_cast<float>(c.y), true), c.hit);
    }
}

TEST_F(InstanceCollision, FastCollisionPlacesSpritesAtTruncatedPositions)
{
    // "#." at x 10.9: rounded, the solid pixel is column 11; truncated, 10.
    CInstance* half = Make(MaskedSprite({"#."}), 10.9f, 0);
    CInstance* dot = Make(MaskedSprite({"#"}), 11, 0);
    EXPECT_TRUE(Collision_Instance(half, dot, true));
    option_use_fast_collision = true;
    half->MarkBoxDirty();
    EXPECT_FALSE(Collision_Instance(half, dot, true));
    dot->SetPosition(10, 0);
    EXPECT_TRUE(Collision_Instance(half, dot, true));
}

TEST_F(InstanceCollision, NonFiniteShapesMeetNothing)
{
    CInstance* self = Make(BoxSprite(10, 10), 10, 20);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(Collision_Point(self, nan, 25, false));
    EXPECT_FALSE(Collision_Rectangle(self, nan, 0, 100, 100, false));
    EXPECT_FALSE(Collision_Ellipse(self, -inf, 0, inf, 100, true));
    EXPECT_FALSE(Collision_Line(self, -inf, 25, 15, 25, true));
    // An unbounded rectangle holds every box.
    EXPECT_TRUE(Collision_Rectangle(self, -inf, -inf, inf, inf, true));
}

}  // namespace
