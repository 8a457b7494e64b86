// The fighters' contact with the collision tilemap of the first playing
// room: the point probe and the per-axis movement that snaps a box flush
// against the 32-pixel tile grid. The room's collision cells: walls in
// columns 0 and 99 (x < 32 and x >= 3168), the floor from row 28 down
// (y >= 896), and a platform in row 24, columns 14-19 (x 448-639, y 768-799).
#include <cmath>
#include <utility>
#include <vector>

#include "ashen/api.h"
#include "ashen_game.h"
#include "ashen_tables.h"
#include "recording_console.h"

namespace {

using namespace ashen;

constexpr int kPlayingRoom = 4;

class AshenTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(m_game));
        ASSERT_TRUE(ashen_test::GotoRoom(m_game, kPlayingRoom));
        const std::vector<CInstance*> players = ashen_test::InstancesOf(obj::o_player);
        ASSERT_EQ(players.size(), 1u);
        m_fighter = players[0];
        const QXRValue layer = Call(m_fighter, m_fighter, fn::layer_get_id, {QXRValue("layer_tile_collision")});
        m_tilemap = Call(m_fighter, m_fighter, fn::layer_tilemap_get_id, {layer});
        ASSERT_GE(R(m_tilemap), 0);
    }

    double Box(const SLLVMVar& edge) { return R(Get(m_fighter, edge)); }

    // Places the fighter so that its box's left edge and bottom row are at
    // (left, bottom), plus a fraction of a pixel.
    void PlaceBox(double left, double bottom, double fraction = 0)
    {
        const double x = R(Get(m_fighter, bv::x)) + left - Box(bv::bbox_left);
        const double y = R(Get(m_fighter, bv::y)) + bottom - Box(bv::bbox_bottom);
        Set(m_fighter, bv::x, x + fraction);
        Set(m_fighter, bv::y, y);
    }

    QXRValue Probe(const QXRValue& tilemap, const std::vector<std::pair<double, double>>& points)
    {
        QXRValue list = Array(m_fighter, m_fighter);
        for (size_t i = 0; i < points.size(); ++i)
            ElemRef(list, static_cast<int>(i)) = Array(m_fighter, m_fighter, {points[i].first, points[i].second});
        return Script(zvl_Script_tile_collide_at_points, m_fighter, m_fighter, {tilemap, list});
    }

    harness::HeadlessGame m_game;
    CInstance* m_fighter = nullptr;
    QXRValue m_tilemap;
};

TEST_F(AshenTiles, ProbeFindsAnySolidPointInTheList)
{
    for (const auto& c : ashen_tables::kProbeCases) {
        const QXRValue result = Probe(m_tilemap, c.points);
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL) << c.what;
        EXPECT_EQ(R(result), c.solid) << c.what;
    }
}

TEST_F(AshenTiles, ProbeOfAListThatIsNotAnArrayIsFree)
{
    EXPECT_EQ(R(Script(zvl_Script_tile_collide_at_points, m_fighter, m_fighter, {m_tilemap, 5})), 0);
}

// A tilemap id that names no tilemap: every point is free, and each read
// says so on the console.
TEST_F(AshenTiles, ProbeOfAMissingTilemapReportsEveryRead)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    EXPECT_EQ(R(Probe(QXRValue(-1), {{100, 900}, {100, 910}, {100, 920}})), 0);
    int reports = 0;
    for (const std::string& line : console.lines)
        reports += line == "tilemap_get_at_pixel() - couldn't find specified tilemap\n";
    EXPECT_EQ(reports, 3);
}

TEST_F(AshenTiles, MovementSnapsTheLeadingEdgeToTheTileGrid)
{
    const struct {
        const char* what;
        double left, bottom, vx, vy;
        // Expected box edges afterwards (NAN: not checked) and velocity.
        double endLeft, endRight, endTop, endBottom, endVx, endVy;
    } kCases[] = {
        {"falls onto the floor", 200, 890, 0, 10, 200, NAN, NAN, 896, 0, 0},
        {"runs right into the wall", 3130, 850, 20, 0, NAN, 3168, NAN, 850, 0, 0},
        {"runs left into the wall", 40, 850, -10, 0, 32, NAN, NAN, 850, 0, 0},
        {"jumps into the platform", 500, 852, 0, -10, 500, NAN, 800, NAN, 0, 0},
        {"moves freely", 1200, 600, 3, -2, 1203, NAN, NAN, 598, 3, -2},
        {"stands overlapping the wall", 20, 850, 0, 0, 32, NAN, NAN, 850, 0, 0},
        {"runs into the corner of wall and floor", 3130, 890, 20, 10, NAN, 3168, NAN, 896, 0, 0},
    };
    for (const auto& c : kCases) {
        PlaceBox(c.left, c.bottom);
        QXRValue& velocity = V(m_fighter, iv::velocity);
        velocity = Array(m_fighter, m_fighter, {c.vx, c.vy});
        Script(zvl_Script_move_and_contact_tiles, m_fighter, m_fighter, {m_tilemap, 32, velocity});
        if (!std::isnan(c.endLeft)) {
            EXPECT_EQ(Box(bv::bbox_left), c.endLeft) << c.what;
        }
        if (!std::isnan(c.endRight)) {
            EXPECT_EQ(Box(bv::bbox_right), c.endRight) << c.what;
        }
        if (!std::isnan(c.endTop)) {
            EXPECT_EQ(Box(bv::bbox_top), c.endTop) << c.what;
        }
        if (!std::isnan(c.endBottom)) {
            EXPECT_EQ(Box(bv::bbox_bottom), c.endBottom) << c.what;
        }
        // The fighter's own velocity array holds the blocked components as 0.
        EXPECT_EQ(R(Elem(V(m_fighter, iv::velocity), 0)), c.endVx) << c.what;
        EXPECT_EQ(R(Elem(V(m_fighter, iv::velocity), 1)), c.endVy) << c.what;
    }
}

TEST_F(AshenTiles, SnappedPositionIsWhole)
{
    PlaceBox(20, 850, 0.25);
    ASSERT_NE(std::floor(R(Get(m_fighter, bv::x))), R(Get(m_fighter, bv::x)));
    V(m_fighter, iv::velocity) = Array(m_fighter, m_fighter, {0, 0});
    Script(zvl_Script_move_and_contact_tiles, m_fighter, m_fighter, {m_tilemap, 32, V(m_fighter, iv::velocity)});
    EXPECT_EQ(Box(bv::bbox_left), 32);
    EXPECT_EQ(std::floor(R(Get(m_fighter, bv::x))), R(Get(m_fighter, bv::x)));
}

// The edge probes step down a side every 32 pixels while the index stays
// below (edge length + 1) / 31, so for some box sizes (64 pixels high, for
// one) the last step lands outside the box and finds walls that are not
// there. The game's fighters keep out of those sizes: every probe of theirs
// lies within their box.
TEST_F(AshenTiles, FightersBoxesKeepTheEdgeProbesInsideTheBox)
{
    for (const int object : {obj::o_player, obj::o_reptilian_large, obj::o_mushroom_parent}) {
        for (CInstance* fighter : ashen_test::InstancesOf(object)) {
            const double height = R(Get(fighter, bv::bbox_bottom)) - R(Get(fighter, bv::bbox_top));
            const double width = R(Get(fighter, bv::bbox_right)) - R(Get(fighter, bv::bbox_left));
            for (const double side : {height, width}) {
                const double steps = std::ceil((side + 1) / 31) - 1;
                EXPECT_LE(steps * 32, side) << "object " << object << ", side " << side;
            }
        }
    }
}

}  // namespace
