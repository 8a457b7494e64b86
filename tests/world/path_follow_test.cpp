// Instances following paths in the game step (packed game, headless
// harness): path_start with each end action, absolute and relative, a
// negative speed, speeds per point, the End Of Path event, path_end. The
// positions are worked by hand from the path rules: each step moves the
// path position by (point speed / 100) x path speed / length.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "real_value.h"
#include "room/room.h"
#include "world/instance.h"

namespace {

int s_frame = -1;
std::vector<int> s_ends;  // the frames End Of Path ran in

void LogEnd(CInstance*, CInstance*)
{
    s_ends.push_back(s_frame);
}

// Path 0 "line": (0,0) -> (100,0), length 100, speed 100 throughout.
// Path 1 "slowing": (0,0) -> (100,0) -> (200,0) -> (300,0) at speeds 100,
// 100, 50, 50. One instance of an object whose End Of Path event logs, at
// (50, 50).
const char* kGame = R"({"header": {"room_order": [0]},
    "objects": [{"name": "o", "events": [{"type": 7, "number": 8, "code": 0}]}],
    "rooms": [{"name": "r0", "instances": [{"object": 0, "x": 50, "y": 50}]}],
    "paths": [{"name": "line", "closed": false, "points": [[0, 0], [100, 0]]},
              {"name": "slowing", "closed": false,
               "points": [[0, 0, 100], [100, 0, 100], [200, 0, 50], [300, 0, 50]]}]})";

class PathFollow : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        s_frame = -1;
        s_ends.clear();
        Start(kGame, {{"log_end", LogEnd}});
        ASSERT_NE(Run_Room, nullptr);
        m_instance = Run_Room->m_Active.m_pFirst;
        ASSERT_NE(m_instance, nullptr);
    }

    void PathStart(int path, double speed, int endAction, bool absolute)
    {
        RValue r = Call("path_start", {Real(path), Real(speed), Real(endAction), Real(absolute ? 1 : 0)}, m_instance);
        FREE_RValue(&r);
    }

    // Runs n frames; the instance's (x, y) after each.
    std::vector<std::pair<float, float>> Frames(int n)
    {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < n; ++i) {
            ++s_frame;
            m_game.RunFrames(1);
            out.emplace_back(m_instance->i_x, m_instance->i_y);
        }
        return out;
    }

    static void ExpectNear(const std::vector<std::pair<float, float>>& got,
                           const std::vector<std::pair<float, float>>& expected, const char* name)
    {
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, expected[i].first, 1e-3) << name << " frame " << i;
            EXPECT_NEAR(got[i].second, expected[i].second, 1e-3) << name << " frame " << i;
        }
    }

    CInstance* m_instance = nullptr;
};

using XY = std::vector<std::pair<float, float>>;

TEST_F(PathFollow, EndActions)
{
    struct Case {
        const char* name;
        double speed;
        int endAction;
        bool absolute;
        XY positions;
        std::vector<int> ends;
        int pathIndexAfter;
    };
    const Case cases[] = {
        {"stop", 25, 0, true, {{25, 0}, {50, 0}, {75, 0}, {100, 0}, {100, 0}}, {3}, -1},
        {"restart", 30, 1, true, {{30, 0}, {60, 0}, {90, 0}, {20, 0}, {50, 0}}, {3}, 0},
        // Relative: the path starts at the instance (50, 50) and carries on
        // from where it ends.
        {"continue", 30, 2, false, {{80, 50}, {110, 50}, {140, 50}, {170, 50}, {200, 50}}, {3}, 0},
        {"reverse", 30, 3, true, {{30, 0}, {60, 0}, {90, 0}, {80, 0}, {50, 0}, {20, 0}, {10, 0}, {40, 0}},
         {3, 6}, 0},
        // Any other action stops at the end.
        {"unknown action", 50, 7, true, {{50, 0}, {100, 0}, {100, 0}}, {1}, -1},
        // A negative speed starts at the end and stops at the start.
        {"backwards", -50, 0, true, {{50, 0}, {0, 0}, {0, 0}}, {1}, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from the instance at rest at (50, 50).
        RValue r = Call("path_end", {}, m_instance);
        FREE_RValue(&r);
        m_instance->SetPosition(50, 50);
        s_frame = -1;
        s_ends.clear();
        PathStart(0, c.speed, c.endAction, c.absolute);
        EXPECT_EQ(m_instance->i_pathindex, 0) << c.name;
        ExpectNear(Frames(static_cast<int>(c.positions.size())), c.positions, c.name);
        EXPECT_EQ(s_ends, c.ends) << c.name;
        EXPECT_EQ(m_instance->i_pathindex, c.pathIndexAfter) << c.name;
        // On a path the instance heads along it but carries no speed.
        EXPECT_EQ(m_instance->i_speed, 0) << c.name;
    }
}

TEST_F(PathFollow, AbsoluteStartMovesTheInstance)
{
    PathStart(0, 10, 0, true);
    EXPECT_EQ(m_instance->i_x, 0);
    EXPECT_EQ(m_instance->i_y, 0);
    EXPECT_EQ(m_instance->i_pathposition, 0);
    PathStart(0, -10, 0, true);
    EXPECT_EQ(m_instance->i_x, 100);
    EXPECT_EQ(m_instance->i_pathposition, 1);
    // Relative: the instance stays where it is.
    m_instance->SetPosition(50, 0);
    PathStart(0, 10, 0, false);
    EXPECT_EQ(m_instance->i_x, 50);
    EXPECT_EQ(m_game.InstanceReal(m_instance->i_id, "path_index"), 0);
    Frames(1);
    EXPECT_NEAR(m_game.InstanceReal(m_instance->i_id, "path_position"), 0.1, 1e-6);
    EXPECT_NEAR(m_instance->i_x, 60, 1e-4);
    EXPECT_EQ(m_instance->i_direction, 0);
}

TEST_F(PathFollow, SpeedsPerPoint)
{
    // Length 300, path speed 30: a tenth of the path per step at speed
    // 100. From 100 px on the point speed falls linearly to 50 at 200 px:
    // at 120 px it is 90, so the step is 0.09 (27 px); at 147 px 76.5
    // (22.95 px).
    PathStart(1, 30, 0, true);
    ExpectNear(Frames(6), XY{{30, 0}, {60, 0}, {90, 0}, {120, 0}, {147, 0}, {169.95f, 0}}, "slowing");
}

TEST_F(PathFollow, PathEndAndMissingPaths)
{
    PathStart(0, 25, 0, true);
    Frames(1);
    RValue r = Call("path_end", {}, m_instance);
    FREE_RValue(&r);
    EXPECT_EQ(m_instance->i_pathindex, -1);
    ExpectNear(Frames(2), XY{{25, 0}, {25, 0}}, "ended");
    // A missing path ends following at once; no message.
    PathStart(7, 25, 0, true);
    EXPECT_EQ(m_instance->i_pathindex, -1);
    EXPECT_TRUE(s_ends.empty());
}

}  // namespace
