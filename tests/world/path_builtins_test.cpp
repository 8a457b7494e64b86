// The path built-ins on a packed game, each found by name in the function
// table as game code finds it: the queries with their fallbacks for missing
// paths and points, the edits, the table operations and their reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "code/asset_find.h"
#include "code/error.h"
#include "real_value.h"
#include "world/path.h"

namespace {

// Path 0 "line": straight, open, (0,0) -> (100,0) -> (100,100) with the last
// point at half speed. Path 1 is empty. Path 2 "ring": smooth and closed.
const char* kGame = R"({"header": {"room_order": [0]},
    "objects": [{"name": "o"}],
    "rooms": [{"name": "r0"}],
    "paths": [{"name": "line", "closed": false, "points": [[0, 0, 100], [100, 0, 100], [100, 100, 50]]},
              {"empty": true},
              {"name": "ring", "smooth": true, "precision": 3, "points": [[0, 0], [64, 0], [64, 64], [0, 64]]}]})";

// Runs every check through the function table on a started game without scripts, and reads reports
// from the two captured consoles.
class PathBuiltins : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        Start(kGame, {});
        // Without the error window, which would end the game at the first
        // report and silence the ones after it.
        g_fNoErrorWindow = true;
    }
    void TearDown() override
    {
        g_fNoErrorWindow = false;
        PackedGame::TearDown();
    }

    bool Reported(const std::string& text) const { return AnyConsoleContains(text); }
    // Clears both consoles. It has to run before a report is checked, or a line from an earlier
    // call could satisfy the check or spoil one that expects silence.
    void ForgetReports()
    {
        m_rel.lines.clear();
        m_dbg.lines.clear();
    }
    // For built-ins called for their effect: the result is still freed, as it may own memory.
    static void Run(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        FREE_RValue(&r);
    }
    // The control points of path p as read through the built-ins.
    static std::vector<std::vector<double>> PointsOf(int p)
    {
        std::vector<std::vector<double>> out;
        // A missing path answers -1 here, so the loop does not run and the list is empty.
        const int n = static_cast<int>(Number("path_get_number", {Real(p)}));
        for (int i = 0; i < n; ++i)
            out.push_back({Number("path_get_point_x", {Real(p), Real(i)}), Number("path_get_point_y", {Real(p), Real(i)}),
                           Number("path_get_point_speed", {Real(p), Real(i)})});
        return out;
    }
};

TEST_F(PathBuiltins, QueriesAndTheirFallbacks)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"path_exists", {0}, 1},
        {"path_exists", {1}, 0},
        {"path_exists", {9}, 0},
        {"path_get_length", {0}, 200},
        {"path_get_length", {1}, -1},
        // 100 px at speed 100, then 100 px between speeds 100 and 50.
        {"path_get_time", {0, 2}, 2 * (100 + 100 / 0.75)},
        {"path_get_time", {9, 2}, -1},
        {"path_get_kind", {2}, 1},
        {"path_get_kind", {9}, -1},
        {"path_get_closed", {0}, 0},
        {"path_get_closed", {2}, 1},
        {"path_get_closed", {9}, 0},
        {"path_get_precision", {2}, 3},
        {"path_get_precision", {9}, -1},
        {"path_get_number", {0}, 3},
        {"path_get_number", {9}, -1},
        {"path_get_point_x", {0, 1}, 100},
        {"path_get_point_x", {0, 99}, 0},
        {"path_get_point_x", {9, 0}, -1},
        {"path_get_point_y", {0, 2}, 100},
        {"path_get_point_y", {0, -1}, 0},
        {"path_get_point_y", {9, 0}, -1},
        {"path_get_point_speed", {0, 2}, 50},
        {"path_get_point_speed", {0, 99}, 1},
        {"path_get_point_speed", {9, 0}, -1},
        {"path_get_x", {0, 0.5}, 100},
        {"path_get_x", {0, -3}, 0},
        {"path_get_x", {9, 0.5}, -1},
        {"path_get_y", {0, 0.7}, 40},
        {"path_get_y", {0, 7}, 100},
        {"path_get_y", {9, 0.5}, -1},
        {"path_get_speed", {0, 0.7}, 80},
        {"path_get_speed", {0, 0.25}, 100},
        {"path_get_speed", {9, 0.5}, -1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Real(a));
        EXPECT_NEAR(Number(c.name, std::move(args)), c.expected, 1e-3) << c.name << " " << c.args[0];
    }
    EXPECT_EQ(String("path_get_name", {Real(0)}), "line");
    EXPECT_EQ(String("path_name", {Real(2)}), "ring");
    // Slot 1 lies inside the table but is empty, and answers just like index 9 beyond its end.
    EXPECT_EQ(String("path_name", {Real(1)}), "<undefined>");
    EXPECT_EQ(String("path_get_name", {Real(9)}), "<undefined>");
}

TEST_F(PathBuiltins, AddEditAndTransform)
{
    const double p = Number("path_add", {});
    // The table has slots 0 to 2. The empty slot 1 is not filled; the new path goes to the end.
    ASSERT_EQ(p, 3);
    EXPECT_EQ(String("path_get_name", {Real(p)}), "__newpath3");
    EXPECT_EQ(Number("path_get_number", {Real(p)}), 0);
    // A new path starts closed, with precision 4, kind 0 and no points.
    EXPECT_EQ(Number("path_get_closed", {Real(p)}), 1);
    EXPECT_EQ(Number("path_get_precision", {Real(p)}), 4);
    EXPECT_EQ(Number("path_get_kind", {Real(p)}), 0);

    using Pts = std::vector<std::vector<double>>;
    Run("path_add_point", {Real(p), Real(10), Real(0), Real(100)});
    Run("path_add_point", {Real(p), Real(30), Real(20), Real(50)});
    // The new point takes index 1 and pushes (30, 20) back to index 2.
    Run("path_insert_point", {Real(p), Real(1), Real(30), Real(0), Real(70)});
    EXPECT_EQ(PointsOf(3), (Pts{{10, 0, 100}, {30, 0, 70}, {30, 20, 50}}));
    // Raises the last point's speed from 50 to 100. The reversal then shows that speeds move along
    // with their points.
    Run("path_change_point", {Real(p), Real(2), Real(30), Real(20), Real(100)});
    Run("path_reverse", {Real(p)});
    EXPECT_EQ(PointsOf(3), (Pts{{30, 20, 100}, {30, 0, 70}, {10, 0, 100}}));
    // About the centre (20, 10).
    Run("path_mirror", {Real(p)});
    // The points span x from 10 to 30, so mirroring maps x to 40 - x and leaves y alone.
    EXPECT_EQ(PointsOf(3), (Pts{{10, 20, 100}, {10, 0, 70}, {30, 0, 100}}));
    Run("path_flip", {Real(p)});
    // Flipping does the same for y, which spans 0 to 20: y becomes 20 - y.
    EXPECT_EQ(PointsOf(3), (Pts{{10, 0, 100}, {10, 20, 70}, {30, 20, 100}}));
    Run("path_shift", {Real(p), Real(-10), Real(5)});
    EXPECT_EQ(PointsOf(3), (Pts{{0, 5, 100}, {0, 25, 70}, {20, 25, 100}}));
    Run("path_rescale", {Real(p), Real(2), Real(0.5)});
    // Scaling is about the centre of the points, now (10, 15). With factor 2, x = 0 becomes 10 - 2
    // * 10 = -10; with factor 0.5, y = 5 becomes 15 - 0.5 * 10 = 10.
    EXPECT_EQ(PointsOf(3), (Pts{{-10, 10, 100}, {-10, 20, 70}, {30, 20, 100}}));
    Run("path_rotate", {Real(p), Real(180)});
    const Pts turned = PointsOf(3);
    // Half a turn about the centre (10, 15) maps (x, y) to (20 - x, 30 - y), so (-10, 10) goes to
    // (30, 20). The comparison has a tolerance because the rotation need not give exact numbers.
    const Pts expected{{30, 20, 100}, {30, 10, 70}, {-10, 10, 100}};
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(turned[i][k], expected[i][k], 1e-4) << i << " " << k;
    Run("path_delete_point", {Real(p), Real(1)});
    EXPECT_EQ(Number("path_get_number", {Real(p)}), 2);

    Run("path_set_kind", {Real(p), Real(1)});
    Run("path_set_closed", {Real(p), Real(0)});
    Run("path_set_precision", {Real(p), Real(20)});
    EXPECT_EQ(Number("path_get_kind", {Real(p)}), 1);
    EXPECT_EQ(Number("path_get_closed", {Real(p)}), 0);
    // The precision is limited: 20 is stored as 8.
    EXPECT_EQ(Number("path_get_precision", {Real(p)}), 8);

    // Appending a path to itself doubles its points.
    Run("path_append", {Real(p), Real(p)});
    // The two points left after the deletion become four; appending must not keep reading the
    // points it adds.
    EXPECT_EQ(Number("path_get_number", {Real(p)}), 4);
    Run("path_append", {Real(p), Real(0)});
    // The three points of path 0 are added to the four.
    EXPECT_EQ(Number("path_get_number", {Real(p)}), 7);
    Run("path_clear_points", {Real(p)});
    EXPECT_EQ(Number("path_get_number", {Real(p)}), 0);
    // A path without points still exists and has length 0, unlike the empty slot 1, whose length
    // is -1.
    EXPECT_EQ(Number("path_get_length", {Real(p)}), 0);

    // Edits of a missing path do nothing and report nothing.
    ForgetReports();
    for (const char* name : {"path_add_point", "path_insert_point", "path_change_point"})
        Run(name, {Real(1), Real(0), Real(1), Real(2), Real(3)});
    // Each name gets the three arguments that path_rescale and path_shift take, even those that
    // use fewer.
    for (const char* name : {"path_delete_point", "path_set_kind", "path_set_closed", "path_set_precision",
                             "path_rotate", "path_rescale", "path_shift"})
        Run(name, {Real(1), Real(1), Real(1)});
    for (const char* name : {"path_clear_points", "path_reverse", "path_mirror", "path_flip"}) Run(name, {Real(1)});
    // The edits must not have created a path in the empty slot either.
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_TRUE(m_rel.lines.empty() && m_dbg.lines.empty()) << m_rel.Text() << m_dbg.Text();
}

TEST_F(PathBuiltins, DuplicateAssignAppendDeleteAndTheirReports)
{
    const double copy = Number("path_duplicate", {Real(0)});
    EXPECT_EQ(copy, 3);
    EXPECT_EQ(String("path_get_name", {Real(copy)}), "__newpath3");
    EXPECT_EQ(Number("path_get_length", {Real(copy)}), 200);

    ForgetReports();
    // The answer 0 is also a valid path index, so only the report tells this failure apart.
    EXPECT_EQ(Number("path_duplicate", {Real(1)}), 0);
    EXPECT_TRUE(Reported("Trying to duplicate non-existing path."));

    // Assigning into the empty slot 1 fills it, without a name.
    Run("path_assign", {Real(1), Real(2)});
    EXPECT_EQ(Number("path_exists", {Real(1)}), 1);
    // Kind 1 comes from the ring, which shows that the properties are copied along with the
    // points.
    EXPECT_EQ(Number("path_get_kind", {Real(1)}), 1);
    EXPECT_EQ(Path_Find(""), -1);

    ForgetReports();
    Run("path_assign", {Real(0), Real(0)});
    EXPECT_TRUE(Reported("ERROR: Can not assign a path to itself!"));
    EXPECT_TRUE(Reported("Error assigning a path."));
    // The refused assignment leaves the three points of the path as they were.
    EXPECT_EQ(Number("path_get_number", {Real(0)}), 3);

    ForgetReports();
    Run("path_append", {Real(9), Real(0)});
    EXPECT_TRUE(Reported("Appending to non-existing path."));
    ForgetReports();
    // The first argument is the path appended to and the second the source. Each has its own
    // message, and the check below makes sure a missing source is not reported as a missing
    // target.
    Run("path_append", {Real(0), Real(9)});
    EXPECT_TRUE(Reported("Appending a non-existing path."));
    EXPECT_FALSE(Reported("Appending to non-existing path."));
    EXPECT_EQ(Number("path_get_number", {Real(0)}), 3);

    EXPECT_EQ(Number("path_delete", {Real(copy)}), 1);
    EXPECT_EQ(Number("path_exists", {Real(copy)}), 0);
    EXPECT_EQ(String("path_get_name", {Real(copy)}), "<undefined>");
    ForgetReports();
    // A second deletion finds the slot empty, answers 0 and is reported.
    EXPECT_EQ(Number("path_delete", {Real(copy)}), 0);
    EXPECT_TRUE(Reported("Trying to delete non-existing path."));
    // A deleted slot is not reused.
    EXPECT_EQ(Number("path_add", {}), 4);

    ForgetReports();
    Run("draw_path", {Real(9), Real(0), Real(0), Real(1)});
    EXPECT_TRUE(Reported("Trying to drawn non-existing path."));
    // None of the reports above may have ended the run.
    EXPECT_TRUE(startup_test::ExitStatuses().empty());
}

}  // namespace
