// The physics debug views on a real Mesa device: the world's view through
// the library's drawing calls (flags mapped, reset afterwards, library
// colours × 256) and one body's outline in the current draw colour.
#include <gtest/gtest.h>

#include "../draw/drawn_frame_fixture.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

using draw_test::DrawnFrame;

class PhysicsDebugDraw : public DrawnFrame {
protected:
    // A box of half extents 1 m on a body at (3.2, 3.2) m: at 0.1 m per
    // px it covers pixels 22 .. 42 both ways.
    b2Body* AddBox(b2BodyType type)
    {
        b2BodyDef def;
        def.type = type;
        def.position.Set(3.2f, 3.2f);
        b2Body* body = m_world.World()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(1.0f, 1.0f);
        body->CreateFixture(&box, type == b2_staticBody ? 0.0f : 1.0f);
        return body;
    }
    CPhysicsWorld m_world{0.1f, 60};
};

TEST_F(PhysicsDebugDraw, ShapesAreFilledInTheLibraryColour)
{
    AddBox(b2_staticBody);
    m_world.DebugRender(1);  // phy_debug_render_shapes
    // The library's static-body colour (0.5, 0.9, 0.5) becomes (128, 230,
    // 128).
    EXPECT_EQ(Pixel(32, 32), test_support::PackRGBA(128, 230, 128, 255));
    EXPECT_EQ(Pixel(23, 23), test_support::PackRGBA(128, 230, 128, 255));
    EXPECT_EQ(Pixel(45, 32), test_support::PackRGBA(0, 0, 0, 255));
    EXPECT_EQ(Pixel(10, 10), test_support::PackRGBA(0, 0, 0, 255));
    EXPECT_EQ(m_world.m_pDebugRender->GetFlags(), 0u);
}

TEST_F(PhysicsDebugDraw, FlagsWithoutALibraryViewDrawNothing)
{
    AddBox(b2_dynamicBody);
    for (unsigned flags : {16u, 32u, 0u}) {
        m_world.DebugRender(flags);
        EXPECT_TRUE(Lit().empty()) << flags;
    }
}

TEST_F(PhysicsDebugDraw, BoundingBoxesAndCentresOfMassAddTheirOwnLines)
{
    AddBox(b2_dynamicBody);
    const std::vector<draw_test::Draw> shapes = DrawsOf([&] { m_world.DebugRender(1); });
    const std::vector<draw_test::Draw> more = DrawsOf([&] { m_world.DebugRender(1 | 8 | 4); });
    size_t a = 0, b = 0;
    for (const auto& d : shapes) a += static_cast<size_t>(d.second);
    for (const auto& d : more) b += static_cast<size_t>(d.second);
    EXPECT_GT(b, a);
    // The centre's axes: red along x, blue along y (the colour stays blue).
    EXPECT_EQ(Draw_Color & 0xFFFFFF, 0xFF0000u);
}

TEST_F(PhysicsDebugDraw, OneBodyIsOutlinedInTheDrawColour)
{
    b2Body* body = AddBox(b2_dynamicBody);
    CPhysicsObject object(nullptr, body, 0.0f, 0.0f, -1);
    Draw_Color = 0xFF0000FF;  // red
    object.DebugRender(10.0f);
    const uint32_t red = test_support::PackRGBA(255, 0, 0, 255);
    // The outline passes through each side's middle; the inside is empty.
    EXPECT_EQ(Pixel(32, 22), red);
    EXPECT_EQ(Pixel(22, 32), red);
    EXPECT_EQ(Pixel(32, 32), test_support::PackRGBA(0, 0, 0, 255));
    for (const auto& [x, y] : Lit()) {
        EXPECT_TRUE(x >= 21 && x <= 43 && y >= 21 && y <= 43) << x << "," << y;
    }
    object.m_pBody = nullptr;  // the world owns the body
}

}  // namespace
