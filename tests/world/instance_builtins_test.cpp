// The instance query and activation built-ins, called through the function
// table on a packed game run by the headless harness. Positions and boxes
// are worked out by hand from the room below: the sprite is an opaque 8 x 8
// frame with its origin at the top left, so an instance at (x, y) covers
// x .. x + 7 and y .. y + 7; an instance without a sprite is its point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "builtin_call.h"
#include "code/events.h"
#include "code/function_table.h"
#include "headless_harness.h"
#include "world/instance.h"
#include "solid_png.h"
#include "value/array.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "startup_test_support.h"

namespace {

// Ids of the room's instances, in creation order.
constexpr int kA1 = 100001;  // object a at (10, 10): box 10..17
constexpr int kB = 100002;   // object b at (14, 14): box 14..21, overlapping kA1
constexpr int kA2 = 100003;  // object a at (200, 200): box 200..207
constexpr int kC = 100004;   // object c (child of a, no sprite) at (400, 300)
const std::vector<int> kAllIds = {kA1, kB, kA2, kC};

constexpr int kObjA = 0, kObjB = 1, kObjC = 2;

struct Entry {
    int frame;
    int id;
    int type;
    int number;
};

int s_frame = -1;
std::vector<Entry> s_trace;

void LogEvent(CInstance* self, CInstance*)
{
    s_trace.push_back({s_frame, self->i_id, Current_Event_Type, Current_Event_Number});
}

namespace fs = std::filesystem;

// The game; FRAME stands for the frame's file name.
const char kGame[] = R"({
    "header": {"room_order": [0]},
    "sprites": [{"name": "box", "frames": ["FRAME"], "precise": false}],
    "objects": [
        {"name": "a", "sprite": 0, "events": [{"type": 3, "number": 0, "code": 0}, {"type": 8, "number": 0, "code": 0},
                                              {"type": 4, "number": 1, "code": 0}]},
        {"name": "b", "sprite": 0, "events": [{"type": 3, "number": 0, "code": 0}, {"type": 8, "number": 0, "code": 0}]},
        {"name": "c", "parent": 0}],
    "rooms": [{"name": "r", "width": 640, "height": 480, "instances": [
        {"x": 10, "y": 10, "object": 0}, {"x": 14, "y": 14, "object": 1},
        {"x": 200, "y": 200, "object": 0}, {"x": 400, "y": 300, "object": 2}]}]
})";

class InstanceBuiltins : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_frame = -1;
        s_trace.clear();
        m_dir = fs::temp_directory_path() / ("instance_builtins_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        ASSERT_TRUE(test_support::WriteSolidPng(m_dir / "box.png", 8, 255, 255, 255));
        std::string json = kGame;
        json.replace(json.find("FRAME"), 5, (m_dir / "box.png").string());
        harness::GameSetup setup;
        setup.json = json;
        setup.code = {{"log_event", LogEvent}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    }
    void TearDown() override
    {
        m_game.Stop();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
        StartupFixture::TearDown();
    }

    void Frame()
    {
        s_frame = m_game.Frame();
        m_game.RunFrames(1);
    }

    static CInstance* Instance(int id) { return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id)); }

    // Calls a built-in through the function table with self (an instance
    // id, or 0 for none) and numeric arguments; returns the result.
    static RValue Call(const char* name, int selfId, std::vector<RValue> args)
    {
        CInstance* self = selfId != 0 ? Instance(selfId) : nullptr;
        return test_support::CallBuiltin(self, self, name, std::move(args));
    }
    static double Number(const char* name, int selfId, const std::vector<double>& args)
    {
        RValue r = Call(name, selfId, Reals(args));
        const double d = KIND_RValue(&r) == VALUE_REAL || KIND_RValue(&r) == VALUE_BOOL ? r.val : NAN;
        FREE_RValue(&r);
        return d;
    }

    static std::set<int> Deactivated()
    {
        std::set<int> ids;
        for (int id : kAllIds)
            if (Instance(id) != nullptr && Instance(id)->i_deactivated) ids.insert(id);
        return ids;
    }

    // The instances that ran event `type` in frame `frame`.
    static std::multiset<int> Ran(int frame, int type)
    {
        std::multiset<int> ids;
        for (const Entry& e : s_trace)
            if (e.frame == frame && e.type == type) ids.insert(e.id);
        return ids;
    }

    fs::path m_dir;
    harness::HeadlessGame m_game;
};

TEST_F(InstanceBuiltins, DeactivatedInstancesDoNotStepDrawOrCollide)
{
    // c inherits a's events; its point meets nothing.
    Frame();
    EXPECT_EQ(Ran(0, EVENT_STEP), (std::multiset<int>{kA1, kB, kA2, kC}));
    EXPECT_EQ(Ran(0, EVENT_DRAW), (std::multiset<int>{kA1, kB, kA2, kC}));
    EXPECT_EQ(Ran(0, EVENT_COLLISION), (std::multiset<int>{kA1}));

    // Everything but the calling instance goes off.
    Number("instance_deactivate_all", kA2, {1});
    EXPECT_EQ(Deactivated(), (std::set<int>{kA1, kB, kC}));
    EXPECT_EQ(Number("instance_number", kA2, {-3}), 1);
    Frame();
    EXPECT_EQ(Ran(1, EVENT_STEP), (std::multiset<int>{kA2}));
    EXPECT_EQ(Ran(1, EVENT_DRAW), (std::multiset<int>{kA2}));
    EXPECT_TRUE(Ran(1, EVENT_COLLISION).empty());

    Number("instance_activate_all", 0, {});
    EXPECT_TRUE(Deactivated().empty());
    Frame();
    EXPECT_EQ(Ran(2, EVENT_STEP), (std::multiset<int>{kA1, kB, kA2, kC}));
    EXPECT_EQ(Ran(2, EVENT_COLLISION), (std::multiset<int>{kA1}));

    // Without notme the caller goes off too.
    Number("instance_deactivate_all", kA2, {0});
    EXPECT_EQ(Deactivated(), (std::set<int>{kA1, kB, kA2, kC}));
    Frame();
    EXPECT_TRUE(Ran(3, EVENT_STEP).empty());
    EXPECT_TRUE(Ran(3, EVENT_DRAW).empty());
}

TEST_F(InstanceBuiltins, RegionsDeactivateAndActivateInsideOrOutside)
{
    struct Case {
        const char* name;
        bool startAllOff;  // everything deactivated before the call
        std::vector<double> args;
        int self;
        std::set<int> off;  // deactivated afterwards
    };
    const Case cases[] = {
        {"instance_deactivate_region", false, {0, 0, 100, 100, 1, 0}, 0, {kA1, kB}},
        {"instance_deactivate_region", false, {0, 0, 100, 100, 0, 0}, 0, {kA2, kC}},
        // The region ends at x = 10 and y = 10: touching kA1's corner counts
        // as inside.
        {"instance_deactivate_region", false, {-50, -50, 60, 60, 1, 0}, 0, {kA1}},
        {"instance_deactivate_region", false, {-50, -50, 59, 60, 1, 0}, 0, {}},
        // notme keeps the caller on even inside the region.
        {"instance_deactivate_region", false, {0, 0, 640, 480, 1, 1}, kA1, {kB, kA2, kC}},
        {"instance_deactivate_region", false, {0, 0, 640, 480, 1, 0}, kA1, {kA1, kB, kA2, kC}},
        {"instance_activate_region", true, {0, 0, 100, 100, 1}, 0, {kA2, kC}},
        {"instance_activate_region", true, {0, 0, 100, 100, 0}, 0, {kA1, kB}},
        // kC has no sprite: its point (400, 300) is what is tested.
        {"instance_activate_region", true, {400, 300, 0, 0, 1}, 0, {kA1, kB, kA2}},
        {"instance_activate_region", true, {401, 300, 5, 5, 1}, 0, {kA1, kB, kA2, kC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.args[0]) + "," + std::to_string(c.args[2]));
        Number("instance_activate_all", 0, {});
        if (c.startAllOff) Number("instance_deactivate_all", 0, {0});
        Frame();
        Number(c.name, c.self, c.args);
        EXPECT_EQ(Deactivated(), c.off);
    }
}

TEST_F(InstanceBuiltins, RegionSpecialListsWinOverTheRegion)
{
    // The whole room is the region (inside): everything would go off. The
    // activate list names object a, which keeps a's instances and those of
    // its child c on; the deactivate list names kA1, which wins over it.
    auto array = [](std::vector<double> members) {
        RValue v = MakeUnsetValue();
        if (members.size() == 1) CreateArray(&v, 1, members[0]);
        return v;
    };
    std::vector<RValue> args;
    for (double a : {0.0, 0.0, 640.0, 480.0, 1.0, 0.0}) args.push_back(MakeRealValue(a));
    args.push_back(array({static_cast<double>(kObjA)}));
    args.push_back(array({static_cast<double>(kA1)}));
    RValue r = Call("instance_deactivate_region_special", 0, args);
    FREE_RValue(&r);
    EXPECT_EQ(Deactivated(), (std::set<int>{kA1, kB}));

    // Lists that are not arrays are empty lists: the region rule alone.
    Number("instance_activate_all", 0, {});
    Number("instance_deactivate_region_special", 0, {0, 0, 100, 100, 1, 0, 5, 6});
    EXPECT_EQ(Deactivated(), (std::set<int>{kA1, kB}));
}

TEST_F(InstanceBuiltins, ActivateObjectTakesDescendantsAndIds)
{
    struct Case {
        double target;
        int self;
        std::set<int> off;
    };
    const Case cases[] = {
        {kObjA, 0, {kB}},           // a and its child c
        {kObjC, 0, {kA1, kB, kA2}},
        {kB, 0, {kA1, kA2, kC}},    // an id
        {-1, kA2, {kA1, kB, kC}},   // self
        {-3, 0, {}},
        {7, 0, {kA1, kB, kA2, kC}},  // no such object
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Number("instance_deactivate_all", 0, {0});
        Number("instance_activate_object", c.self, {c.target});
        EXPECT_EQ(Deactivated(), c.off);
        Frame();
    }
    // Deactivating by object takes the descendants too, once the step has
    // put the activated instances back into their objects' lists.
    Number("instance_activate_all", 0, {});
    Frame();
    Number("instance_deactivate_object", 0, {kObjA});
    EXPECT_EQ(Deactivated(), (std::set<int>{kA1, kA2, kC}));
}

TEST_F(InstanceBuiltins, QueriesCountFindAndMeasureLiveInstances)
{
    struct Case {
        const char* name;
        int self;
        std::vector<double> args;
        double expected;
    };
    // kC's point (400, 300) against kA1's box 10..17: gaps 383 and 283.
    const double farC = std::sqrt(383.0 * 383.0 + 283.0 * 283.0);
    const Case cases[] = {
        {"instance_number", 0, {-3}, 4},
        {"instance_number", 0, {kObjA}, 3},  // a twice and its child c
        {"instance_number", 0, {kObjC}, 1},
        {"instance_number", 0, {kB}, 1},
        {"instance_number", 0, {100099}, 0},
        {"instance_number", kA1, {-1}, 1},
        {"instance_number", 0, {-4}, 0},
        {"instance_exists", 0, {kObjB}, 1},
        {"instance_exists", 0, {9}, 0},
        {"instance_exists", kA1, {-1}, 1},
        {"instance_find", 0, {kObjA, 0}, kA1},
        {"instance_find", 0, {kObjA, 2}, kC},
        {"instance_find", 0, {kObjA, 3}, -4},
        {"instance_find", 0, {kObjA, -1}, -4},
        {"instance_find", 0, {-3, 1}, kB},
        {"instance_nearest", 0, {205, 205, kObjA}, kA2},
        {"instance_nearest", 0, {0, 0, -3}, kA1},
        {"instance_furthest", 0, {0, 0, kObjA}, kC},
        {"instance_nearest", 0, {0, 0, kB}, -4},  // an id names no set
        {"instance_nearest", 0, {0, 0, 9}, -4},
        {"distance_to_point", kA1, {20, 13}, 3},
        {"distance_to_point", kA1, {12, 12}, 0},
        {"distance_to_point", kA1, {21, 21}, std::sqrt(32.0)},  // 4 right of and 4 below the box
        {"distance_to_object", kA1, {kObjB}, 0},
        {"distance_to_object", kA1, {kObjC}, farC},
        {"distance_to_object", kA1, {9}, 1000000},
        {"distance_to_object", kC, {kObjC}, 1000000},  // only itself
        // (15, 15) lies in kA1's box and in kB's.
        {"collision_point", 0, {15, 15, kObjB, 0, 0}, kB},
        {"collision_point", kA1, {12, 12, -3, 0, 1}, -4},  // only kA1 is there, and notme
        {"collision_point", kA1, {15, 15, -1, 0, 0}, -4},  // -1 is not translated
        {"collision_rectangle", 0, {0, 0, 13, 13, kObjB, 0, 0}, -4},
        {"collision_rectangle", 0, {0, 0, 14, 14, kObjB, 0, 0}, kB},  // touching its corner
        {"collision_circle", 0, {211, 203, 3, kObjA, 0, 0}, -4},    // reaches x = 208
        {"collision_circle", 0, {210, 203, 3, kObjA, 0, 0}, kA2},   // reaches x = 207
        {"collision_ellipse", 0, {190, 190, 199, 199, -3, 0, 0}, -4},
        {"collision_line", 0, {0, 30, 30, 0, kObjB, 0, 0}, kB},     // crosses (15, 15)
        {"collision_line", 0, {0, 40, 40, 39, -3, 0, 0}, -4},
        {"instance_position", 0, {15, 15, kObjB}, kB},
        {"instance_position", 0, {100, 100, -3}, -4},
        {"instance_place", kA1, {198, 198, kObjA}, kA2},
        {"instance_place", kA1, {100, 100, -3}, -4},
        {"position_empty", 0, {100, 100}, 1},
        {"position_empty", 0, {15, 15}, 0},
        {"position_meeting", 0, {15.9, 15.9, kObjB}, 1},
        {"position_meeting", kA1, {15, 15, -1}, 1},
        {"position_meeting", kA2, {15, 15, -1}, 0},
        {"position_meeting", 0, {15, 15, -4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.args[0]));
        EXPECT_NEAR(Number(c.name, c.self, c.args), c.expected, 1e-3);
    }
}

TEST_F(InstanceBuiltins, DeactivatedInstancesDropOutOfQueries)
{
    Number("instance_deactivate_object", 0, {kA1});
    struct Case {
        const char* name;
        int self;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"instance_number", 0, {kObjA}, 2},
        {"instance_number", kA1, {-1}, 0},
        {"instance_find", 0, {kObjA, 0}, kA2},
        {"instance_exists", 0, {kA1}, 0},
        {"instance_nearest", 0, {0, 0, kObjA}, kA2},
        {"distance_to_object", kB, {kObjA}, std::sqrt(179.0 * 179.0 * 2)},  // kA2's box from 200
    };
    for (int frame = 0; frame < 2; ++frame) {  // before and after the step moves it
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " frame " + std::to_string(frame));
            EXPECT_NEAR(Number(c.name, c.self, c.args), c.expected, 1e-3);
        }
        Frame();
    }
}

}  // namespace
