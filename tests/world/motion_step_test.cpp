// The linear and potential-field planners through their built-ins, on a
// packed game run by the headless harness: every instance has an opaque
// 10 x 10 box with its origin at the top left, so an instance at (x, y)
// covers x .. x + 9 and y .. y + 9. The mover starts at (100, 100) heading
// 0; the (solid) wall and the (not solid) crate are moved into place by
// each case, and the wall can be stretched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../code/packed_game_fixture.h"
#include "code/error.h"
#include "world/instance.h"
#include "world/motion_step.h"
#include "world/path.h"
#include "solid_png.h"

namespace {

namespace fs = std::filesystem;
using packed_game_test::PackedGame;

// kGame gives its instances no ids, so these numbers follow the order of the room's list: mover,
// wall, crate. Inserting or reordering instances there shifts them.
constexpr int kMover = 100001, kWall = 100002, kCrate = 100003;
// Positions in kGame's object list, where the mover is object 0. The _object built-ins take either
// such an index or an instance id in the same argument, as the case that passes kCrate shows.
constexpr int kWallObject = 1, kCrateObject = 2;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// SetUp swaps FRAME for the path of the box image, which is known only at run time. The search is
// case-sensitive, so the key "frames" in front of it does not match.
const char kGame[] = R"({"header": {"room_order": [0]},
    "sprites": [{"name": "box", "frames": ["FRAME"], "precise": false}],
    "objects": [{"name": "mover", "sprite": 0}, {"name": "wall", "sprite": 0, "solid": true},
                {"name": "crate", "sprite": 0}],
    "rooms": [{"name": "r", "width": 400, "height": 400, "instances": [
        {"x": 100, "y": 100, "object": 0}, {"x": 300, "y": 300, "object": 1}, {"x": 300, "y": 350, "object": 2}]}]})";

using Points = std::vector<std::pair<float, float>>;

// Where the wall and the crate stand for a case; the wall's box is
// (scale x 10) x (scale y 10) pixels.
struct Scene {
    // The defaults keep both obstacles clear of the moves tested around (100, 100), so a case
    // names only what it changes. Because each member has an initialiser, a test can also declare
    // a const Scene without braces.
    float wallX = 300, wallY = 300, wallScaleX = 1, wallScaleY = 1;
    float crateX = 300, crateY = 350;
};

// Each test gets a freshly started game. A case sets the scene with Place, calls a built-in by its
// script name through Run with the mover as self, and then reads the outcome from the mover or
// from PathPoints.
class MotionStep : public PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        // The process id keeps test processes that run side by side from writing and deleting each
        // other's image.
        m_dir = fs::temp_directory_path() / ("motion_step_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        // The image has to be on disk before Start is given the JSON that names it. A failed
        // assertion here ends SetUp and skips the test body, while TearDown still runs.
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "box.png", 10, 255, 255, 255));
        std::string json = kGame;
        json.replace(json.find("FRAME"), 5, (m_dir / "box.png").string());
        Start(json, {});
        // The settings are static and outlive a game, so a test that changes them would affect the
        // next one. In order: turn at most 30 degrees, try headings 10 degrees apart, look 3 steps
        // ahead, and allow turning on the spot.
        Motion_Potential_Settings(30, 10, 3, true);
    }
    void TearDown() override
    {
        PackedGame::TearDown();
        // Passing an error code picks the overload that reports failure instead of throwing, so a
        // directory that cannot be removed does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    static CInstance* Instance(int id) { return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id)); }
    // The mover back at (100, 100) heading 0, the others as the scene says.
    static CInstance* Place(const Scene& scene)
    {
        CInstance* wall = Instance(kWall);
        wall->SetImageScaleX(scene.wallScaleX);
        wall->SetImageScaleY(scene.wallScaleY);
        wall->SetPosition(scene.wallX, scene.wallY);
        Instance(kCrate)->SetPosition(scene.crateX, scene.crateY);
        CInstance* mover = Instance(kMover);
        // Cases in one loop share this mover, and the one before may have moved and turned it. The
        // heading matters as much as the position: an expected 30 after turning on the spot holds
        // only when the turn starts at 0.
        mover->SetPosition(100, 100);
        mover->SetDirection(0);
        return mover;
    }
    static double Run(const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Real(a));
        RValue r = Call(name, std::move(values), Instance(kMover));
        // A result that is not a real number becomes -999, which no case expects. It also differs
        // from the -7 that marks a result the built-in left alone. The value is read before the
        // RValue is freed.
        const double d = KIND_RValue(&r) == VALUE_REAL ? r.val : -999;
        FREE_RValue(&r);
        return d;
    }
    static Points PathPoints(int path)
    {
        Points out;
        CPath* p = Path_Data(path);
        // A missing path gives an empty list, since the null test sits in the loop condition. Only
        // positions are copied; point speeds are checked separately by the route test.
        for (int i = 0; p != nullptr && i < p->GetCount(); ++i) out.push_back({p->GetPoint(i)->x, p->GetPoint(i)->y});
        return out;
    }

    // Empties the consoles and forgets an earlier error's end of the game,
    // so that every report is shown again.
    void FreshReports()
    {
        m_dbg.lines.clear();
        m_init.lines.clear();
        m_rel.lines.clear();
        aborterror = false;
    }

    fs::path m_dir;
};

// --- Steps -------------------------------------------------------------------

struct StepCase {
    const char* name;
    Scene scene;
    const char* builtin;
    std::vector<double> args;
    // 1 once the goal lies within one step, even when an obstacle keeps the mover from going
    // there; 0 while there is still way to go.
    double answer;
    float x, y, direction;  // the mover afterwards
};

TEST_F(MotionStep, StepsWorkedByHand)
{
    const Scene open;
    // The mover's box ends at x 109, so even the 3 pixel move to x 103 touches column 112. One
    // wall therefore blocks both the full step of 5 and the short last step.
    const Scene blockedRight{.wallX = 112, .wallY = 100};            // box 112..121 x 100..109
    const Scene crateRight{.crateX = 112, .crateY = 100};            // not solid
    // The step itself is free: at x 105 the box ends at 114. Looking 15 ahead, it covers 115..124
    // and meets the wall, so this scene tells the look-ahead apart from the check of the step.
    const Scene aheadBlocked{.wallX = 120, .wallY = 95};             // box 120..129 x 95..104
    // Wide and tall enough that no permitted turn gets past it: at 30 degrees a step of 5 still
    // moves 4.33 right, and the box then reaches 113.33, beyond 112.
    const Scene rightHalf{.wallX = 112, .wallY = 0, .wallScaleX = 10, .wallScaleY = 30};  // x from 112
    // From (100, 100) heading 0, the step of 5 at -20 degrees.
    const float c20 = 5 * std::cos(20 * 0.017453292f), s20 = 5 * std::sin(20 * 0.017453292f);
    // Arguments are goal x, goal y, step size, then the check-all flag or, for the _object forms,
    // an object or instance. Since y grows downwards, down is 270. The 3-4-5 case: the offset (30,
    // 40) has length 50, so a step of 10 moves (6, 8), and the direction is 360 - 53.1301 =
    // 306.8699.
    const StepCase cases[] = {
        // Linear steps.
        {"linear: goal 3 away moves onto it", open, "mp_linear_step", {103, 100, 5, 0}, 1, 103, 100, 0},
        {"linear: blocked goal within reach answers true", blockedRight, "mp_linear_step", {103, 100, 5, 0}, 1, 100,
         100, 0},
        {"linear: step right", open, "mp_linear_step", {150, 100, 5, 0}, 0, 105, 100, 0},
        {"linear: blocked step", blockedRight, "mp_linear_step", {150, 100, 5, 0}, 0, 100, 100, 0},
        {"linear: straight down is 270", open, "mp_linear_step", {100, 150, 5, 0}, 0, 100, 105, 270},
        {"linear: straight up is 90", open, "mp_linear_step", {100, 50, 5, 0}, 0, 100, 95, 90},
        {"linear: left is 180", open, "mp_linear_step", {50, 100, 5, 0}, 0, 95, 100, 180},
        {"linear: 3-4-5 down right", open, "mp_linear_step", {130, 140, 10, 0}, 0, 106, 108, 306.8699f},
        {"linear: a crate only blocks with check all", crateRight, "mp_linear_step", {150, 100, 5, 0}, 0, 105, 100,
         0},
        {"linear: check all", crateRight, "mp_linear_step", {150, 100, 5, 1}, 0, 100, 100, 0},
        {"linear: the crate object blocks", crateRight, "mp_linear_step_object", {150, 100, 5, kCrateObject}, 0, 100,
         100, 0},
        {"linear: the wall object is elsewhere", crateRight, "mp_linear_step_object", {150, 100, 5, kWallObject}, 0,
         105, 100, 0},
        {"linear: the crate by instance id", crateRight, "mp_linear_step_object", {150, 100, 5, kCrate}, 0, 100, 100,
         0},
        {"linear: at the goal", open, "mp_linear_step", {100, 100, 5, 0}, 1, 100, 100, 0},
        // Potential-field steps with the default settings.
        {"potential: straight", open, "mp_potential_step", {200, 100, 5, 0}, 0, 105, 100, 0},
        {"potential: goal within reach", open, "mp_potential_step", {103, 100, 5, 0}, 1, 103, 100, 0},
        {"potential: blocked goal within reach", blockedRight, "mp_potential_step", {103, 100, 5, 0}, 1, 100, 100, 0},
        // Straight, -10 and +10 see the wall 15 ahead; -20 passes under it.
        {"potential: look-ahead turns away", aheadBlocked, "mp_potential_step", {200, 100, 5, 0}, 0, 100 + c20,
         100 + s20, 340},
        // Everything within 30 degrees is walled: turn on the spot.
        {"potential: turns on the spot", rightHalf, "mp_potential_step", {300, 100, 5, 0}, 0, 100, 100, 30},
        {"potential: crate object ahead", crateRight, "mp_potential_step_object", {200, 100, 5, kCrateObject}, 0, 100,
         100, 30},
        {"potential: wall object elsewhere", crateRight, "mp_potential_step_object", {200, 100, 5, kWallObject}, 0,
         105, 100, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* mover = Place(c.scene);
        EXPECT_EQ(Run(c.builtin, c.args), c.answer);
        EXPECT_NEAR(mover->i_x, c.x, 1e-4);
        EXPECT_NEAR(mover->i_y, c.y, 1e-4);
        // Looser than the positions because floats between 256 and 512 lie about 3e-5 apart, and
        // the angle is the outcome of several roundings.
        EXPECT_NEAR(mover->i_direction, c.direction, 1e-3);
    }
}

TEST_F(MotionStep, SettingsAreRaisedToOneAndTurningOnTheSpotCanBeOff)
{
    // Zero is below the least value for the three numbers, which become 1, while the fourth is a
    // plain switch and stays off.
    Run("mp_potential_settings", {0, 0, 0, 0});
    EXPECT_EQ(Motion_Potential::Pot_Maxrot, 1.0f);
    EXPECT_EQ(Motion_Potential::Pot_Step, 1.0f);
    EXPECT_EQ(Motion_Potential::Pot_Ahead, 1.0f);
    EXPECT_FALSE(Motion_Potential::Pot_OnSpot);
    // The call above lowered the three numbers, so they are restored. Only the switch now differs
    // from the fixture's settings, and the scene is the one where the mover otherwise turns to 30.
    Run("mp_potential_settings", {30, 10, 3, 0});
    CInstance* mover = Place(Scene{.wallX = 112, .wallY = 0, .wallScaleX = 10, .wallScaleY = 30});
    EXPECT_EQ(Run("mp_potential_step", {300, 100, 5, 0}), 0);
    EXPECT_EQ(mover->i_x, 100.0f);
    EXPECT_EQ(mover->i_direction, 0.0f);
}

TEST_F(MotionStep, DirectionsAndTheirDifferences)
{
    struct Case {
        float x2, y2, direction;
    };
    // Offsets on a screen whose y grows downwards, so (0, 5) points to 270 and (-5, 5) to 225. The
    // zero offset has no angle of its own and answers 0.
    for (const Case& c : {Case{0, 5, 270}, Case{0, -5, 90}, Case{0, 0, 0}, Case{5, 0, 0}, Case{-5, 0, 180},
                          Case{5, -5, 45}, Case{-5, 5, 225}})
        EXPECT_NEAR(ComputeDir(0, 0, c.x2, c.y2), c.direction, 1e-4) << c.x2 << ", " << c.y2;
    struct Diff {
        float a, b, d;
    };
    // The difference is unsigned and takes the shorter way round: 10 and 350 are 20 apart, not
    // 340. Angles outside 0..360 count as their equivalents, so 720 against 90 gives 90.
    for (const Diff& c : {Diff{10, 350, 20}, Diff{-10, 0, 10}, Diff{0, 360, 0}, Diff{720, 90, 90}, Diff{180, 0, 180}})
        EXPECT_NEAR(DiffDir(c.a, c.b), c.d, 1e-3) << c.a << ", " << c.b;
}

// --- Routes ---------------------------------------------------------------------

struct RouteCase {
    const char* name;
    Scene scene;
    const char* builtin;
    std::vector<double> args;  // after the path index
    double answer;
    Points route;
};

TEST_F(MotionStep, RoutesWorkedByHandLeaveTheMoverWhereItWas)
{
    const Scene open;
    // After two steps the mover covers 110..119. A third would cover 115..124 and meet the wall at
    // 122, so the route ends at x 110.
    const Scene blocked{.wallX = 122, .wallY = 100};
    const Scene enclosed{.wallX = 50, .wallY = 50, .wallScaleX = 20, .wallScaleY = 20};
    const Points straight{{100, 100}, {105, 100}, {110, 100}, {115, 100}, {120, 100}};
    // The point put into the path before every case. Finding it afterwards shows that a refused
    // request left the path alone, unlike a plan that fails on the way and still stores the points
    // it reached.
    const Points untouched{{1, 2}};
    // Turning on the spot inside the wall: the start, then the same point
    // once in each of 101 rounds without progress.
    const Points stuck(102, {100.0f, 100.0f});
    // An answer of 0 comes with two outcomes: a partial route when planning ran and failed, or the
    // untouched path when the step, goal or factor was refused. In the crate object case the route
    // runs through the wall at 122, because only crates are checked.
    const RouteCase cases[] = {
        {"linear: free", open, "mp_linear_path", {120, 100, 5, 0}, 1, straight},
        {"linear: blocked after two steps", blocked, "mp_linear_path", {140, 100, 5, 0}, 0,
         {{100, 100}, {105, 100}, {110, 100}}},
        {"linear: wall object", blocked, "mp_linear_path_object", {140, 100, 5, kWallObject}, 0,
         {{100, 100}, {105, 100}, {110, 100}}},
        {"linear: crate object is elsewhere", blocked, "mp_linear_path_object", {120, 100, 5, kCrateObject}, 1,
         straight},
        {"linear: step 0", open, "mp_linear_path", {120, 100, 0, 0}, 0, untouched},
        {"linear: goal not a number", open, "mp_linear_path", {kNaN, 100, 5, 0}, 0, untouched},
        {"potential: free", open, "mp_potential_path", {120, 100, 5, 2, 0}, 1, straight},
        {"potential: wall object", open, "mp_potential_path_object", {120, 100, 5, 2, kWallObject}, 1, straight},
        {"potential: factor below 1", open, "mp_potential_path", {120, 100, 5, 0.5, 0}, 0, untouched},
        {"potential: factor not a number", open, "mp_potential_path", {120, 100, 5, kNaN, 0}, 0, untouched},
        {"potential: infinite factor", open, "mp_potential_path",
         {120, 100, 5, std::numeric_limits<double>::infinity(), 0}, 0, untouched},
        {"potential: goal not a number", open, "mp_potential_path", {100, kNaN, 5, 2, 0}, 0, untouched},
        {"potential: stuck inside the wall", enclosed, "mp_potential_path", {300, 100, 5, 10, 0}, 0, stuck},
    };
    const int path = Path_Add();
    CPath* p = Path_Data(path);
    ASSERT_NE(p, nullptr);
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        p->Clear();
        // Speed 50 differs from the 100 that planned points are expected to carry, so an old point
        // cannot pass for a new one.
        p->AddPoint(1, 2, 50);
        CInstance* mover = Place(c.scene);
        // Place leaves heading 0, which is also the heading of the straight routes. Starting from
        // 10 makes a planner that forgets to restore the heading show up.
        mover->SetDirection(10);
        std::vector<double> args{double(path)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(c.builtin, args), c.answer);
        EXPECT_EQ(PathPoints(path), c.route);
        // An untouched path holds just one point, so GetPoint(1) may be read only when a route was
        // planned.
        if (c.route != untouched) {
            EXPECT_EQ(p->GetKind(), 0);
            EXPECT_FALSE(p->GetClosed());
            EXPECT_EQ(p->GetPoint(1)->speed, 100.0f);
        }
        EXPECT_EQ(mover->i_x, 100.0f);
        EXPECT_EQ(mover->i_y, 100.0f);
        EXPECT_EQ(mover->i_direction, 10.0f);
    }
}

TEST_F(MotionStep, RoutesIntoAMissingPathAreReportedAndPlanNothing)
{
    for (const char* name : {"mp_linear_path", "mp_linear_path_object", "mp_potential_path",
                             "mp_potential_path_object"}) {
        SCOPED_TRACE(name);
        // Without this, the message from the previous built-in would satisfy the search, or its
        // error would keep this one's report from being shown.
        FreshReports();
        CInstance* mover = Place(Scene{});
        // No path is added in this test, so index 99 does not exist. The six arguments fit the
        // potential routes; the linear ones take one fewer.
        EXPECT_EQ(Run(name, {99, 120, 100, 5, 2, 0}), -7);  // the result stays as prepared
        EXPECT_TRUE(AnyConsoleContains("Trying to assign to a non-existing path."))
            << m_dbg.Text() << m_init.Text() << m_rel.Text();
        EXPECT_EQ(mover->i_x, 100.0f);
    }
    // Here the path is the second argument, after the grid.
    EXPECT_EQ(Run("mp_grid_path", {0, 99, 0, 0, 0, 0, 0}), -7);
}

// --- The motion built-ins beside the planners -----------------------------------------

TEST_F(MotionStep, MotionAndDistanceBuiltinsResolveAndRun)
{
    // The crate at (113, 100): its box starts 4 pixels right of the mover's.
    CInstance* mover = Place(Scene{.crateX = 113, .crateY = 100});
    Run("motion_set", {90, 4});
    EXPECT_EQ(mover->i_direction, 90.0f);
    EXPECT_NEAR(mover->i_vspeed, -4.0, 1e-5);
    // Adding 3 to the right to the 4 upwards gives a 3-4-5 triangle, hence speed 5.
    Run("motion_add", {0, 3});
    EXPECT_NEAR(mover->i_speed, 5.0, 1e-5);
    EXPECT_EQ(Run("distance_to_point", {105, 105}), 0);
    // Distances run from the edge of the mover's box, which still covers 100..109 because the
    // calls above changed only its velocity: 112 - 109 = 3, and a point inside the box is at 0.
    EXPECT_EQ(Run("distance_to_point", {112, 105}), 3);
    EXPECT_EQ(Run("distance_to_object", {kCrateObject}), 4);
    // The mover is the one instance of object 0 and does not count itself, so the answer is the
    // value given when nothing is found.
    EXPECT_EQ(Run("distance_to_object", {0}), 1000000);  // only itself
}

}  // namespace
