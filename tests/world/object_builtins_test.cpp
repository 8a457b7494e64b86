// The object resource built-ins through the function table, on a packed
// game run by the headless harness: the getters (and what they answer for
// an index without an object), the setters that change only the record,
// re-parenting with its refusals, and adding and deleting objects while
// instances of them live, also from inside their own step event.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/events.h"
#include "code/function_table.h"
#include "headless_harness.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"
#include "startup_test_support.h"

namespace {

constexpr int kA = 100001;   // object a
constexpr int kB1 = 100002;  // object b (child of a)
constexpr int kB2 = 100003;  // object b
constexpr int kC = 100004;   // object c (child of b)

struct Step {
    int frame;
    int id;
};

int s_frame = -1;
std::vector<Step> s_steps;
std::function<void(CInstance*)> s_onStep;

void OnStep(CInstance* self, CInstance*)
{
    s_steps.push_back({s_frame, self->i_id});
    if (s_onStep) s_onStep(self);
}

const char kGame[] = R"({
    "header": {"room_order": [0]},
    "sprites": [{"name": "box", "width": 8, "height": 8}],
    "objects": [
        {"name": "a", "sprite": 0, "solid": true, "events": [{"type": 3, "number": 0, "code": 0}]},
        {"name": "b", "parent": 0, "events": [{"type": 3, "number": 0, "code": 0}]},
        {"name": "c", "parent": 1, "persistent": true}],
    "rooms": [{"name": "r", "instances": [
        {"x": 0, "y": 0, "object": 0}, {"x": 20, "y": 0, "object": 1},
        {"x": 40, "y": 0, "object": 1}, {"x": 60, "y": 0, "object": 2}]}]
})";

class ObjectBuiltins : public startup_test::StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        s_frame = -1;
        s_steps.clear();
        s_onStep = nullptr;
        harness::GameSetup setup;
        setup.json = kGame;
        setup.code = {{"on_step", OnStep}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        // Non-fatal errors are reported on the console without a window
        // whose answer would end the run.
        g_fNoErrorWindow = true;
    }
    void TearDown() override
    {
        m_game.Stop();
        s_onStep = nullptr;
        StartupFixture::TearDown();
    }

    void Frame()
    {
        s_frame = m_game.Frame();
        m_game.RunFrames(1);
    }

    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return test_support::CallBuiltin(nullptr, nullptr, name, std::move(args));
    }
    static double Number(const char* name, const std::vector<double>& args)
    {
        RValue r = Call(name, Reals(args));
        const double d = KIND_RValue(&r) == VALUE_REAL ? r.val : NAN;
        FREE_RValue(&r);
        return d;
    }
    static std::string Text(const char* name, double arg)
    {
        RValue r = Call(name, {MakeRealValue(arg)});
        std::string text = KIND_RValue(&r) == VALUE_STRING && r.pRefString != nullptr && r.pRefString->get() != nullptr
                               ? r.pRefString->get()
                               : "<not a string>";
        FREE_RValue(&r);
        return text;
    }

    std::vector<int> StepsIn(int frame) const
    {
        std::vector<int> ids;
        for (const Step& s : s_steps)
            if (s.frame == frame) ids.push_back(s.id);
        return ids;
    }

    harness::HeadlessGame m_game;
};

TEST_F(ObjectBuiltins, GettersAnswerTheRecordOrTheNoObjectValue)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"object_exists", {1}, 1},         {"object_exists", {9}, 0},          {"object_exists", {-5}, 0},
        {"object_get_sprite", {0}, 0},     {"object_get_sprite", {1}, -1},     {"object_get_sprite", {-5}, -1},
        {"object_get_solid", {0}, 1},      {"object_get_solid", {1}, 0},       {"object_get_solid", {-5}, 0},
        {"object_get_visible", {0}, 1},    {"object_get_visible", {-5}, 0},    {"object_get_persistent", {2}, 1},
        {"object_get_persistent", {0}, 0}, {"object_get_mask", {0}, -1},       {"object_get_mask", {-5}, -1},
        {"object_get_parent", {2}, 1},     {"object_get_parent", {0}, -1},     {"object_get_parent", {-5}, -1},
        {"object_get_physics", {0}, 0},
        {"object_get_physics", {-5}, 0},   {"object_is_ancestor", {2, 0}, 1},  {"object_is_ancestor", {2, 1}, 1},
        {"object_is_ancestor", {2, 2}, 0}, {"object_is_ancestor", {0, 2}, 0},  {"object_is_ancestor", {-5, 0}, 0},
        {"object_is_ancestor", {1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.args[0]));
        EXPECT_EQ(Number(c.name, c.args), c.expected);
    }
    EXPECT_EQ(Text("object_name", 1), "b");
    EXPECT_EQ(Text("object_get_name", 2), "c");
    EXPECT_EQ(Text("object_get_name", -5), "<undefined>");
    EXPECT_EQ(Text("object_name", 9), "<undefined>");
}

TEST_F(ObjectBuiltins, SettersChangeOnlyTheRecord)
{
    struct Case {
        const char* setter;
        const char* getter;  // null: read the flag bit
        uint32_t bit;
        double value;
    };
    const Case cases[] = {
        {"object_set_sprite", "object_get_sprite", 0, -1},
        {"object_set_mask", "object_get_mask", 0, 0},
        {"object_set_solid", "object_get_solid", 0, 0},
        {"object_set_visible", "object_get_visible", 0, 0},
        {"object_set_persistent", "object_get_persistent", 0, 1},
        {"object_set_collisions", nullptr, kObjectCollisions, 0},
        {"object_set_collisions", nullptr, kObjectCollisions, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.value));
        Number(c.setter, {0, c.value});
        Number(c.setter, {-5, c.value});  // no object: nothing happens
        if (c.getter != nullptr)
            EXPECT_EQ(Number(c.getter, {0}), c.value);
        else
            EXPECT_EQ((Object_Data(0)->m_flags & c.bit) != 0, c.value != 0);
    }
    // The instance of a keeps what it took from the object when it was made.
    EXPECT_EQ(m_game.InstanceReal(kA, "sprite_index"), 0);
    EXPECT_EQ(m_game.InstanceReal(kA, "solid"), 1);
    EXPECT_EQ(m_game.InstanceReal(kA, "visible"), 1);
}

TEST_F(ObjectBuiltins, SetParentRefusesLoopsAndMissingParentsAndMovesInstances)
{
    // a counts itself, both b and c; b counts both b and c.
    EXPECT_EQ(Number("instance_number", {0}), 4);
    struct Case {
        std::vector<double> args;
        const char* message;  // null: none
        double parentOfC;
        double countA;
        double countB;
    };
    const Case cases[] = {
        {{2, 2}, nullptr, 1, 4, 3},
        {{0, 2}, "Creating a cycle in the parent relation.", 1, 4, 3},
        {{2, 42}, "Setting a non-existing parent.", 1, 4, 3},
        {{2, -1}, nullptr, -1, 3, 2},  // c leaves a's and b's counts
        {{2, 0}, nullptr, 0, 4, 2},    // and joins a's again
        {{2, 1}, nullptr, 1, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.args[0]) + " under " + std::to_string(c.args[1]));
        m_rel.m_lines.clear();
        m_dbg.m_lines.clear();
        Number("object_set_parent", c.args);
        if (c.message != nullptr)
            EXPECT_TRUE(AnyConsoleContains(c.message));
        else
            EXPECT_FALSE(AnyConsoleContains("parent"));
        EXPECT_EQ(Number("object_get_parent", {2}), c.parentOfC);
        EXPECT_EQ(Number("object_get_parent", {0}), -1);
        EXPECT_EQ(Number("instance_number", {0}), c.countA);
        EXPECT_EQ(Number("instance_number", {1}), c.countB);
    }
}

TEST_F(ObjectBuiltins, AddedObjectsTakeTheNextIndexes)
{
    EXPECT_EQ(Number("object_add", {}), 3);
    EXPECT_EQ(Number("object_add", {}), 4);
    EXPECT_EQ(Text("object_get_name", 4), "__newobject4");
    EXPECT_EQ(Number("object_get_visible", {3}), 1);
    EXPECT_EQ(Number("object_get_parent", {3}), -1);
    // An added object takes part like any other: instances of it can be
    // made and counted, and it can be deleted again.
    Number("instance_create_depth", {5, 5, 0, 3});
    EXPECT_EQ(Number("instance_number", {3}), 1);
    EXPECT_EQ(Number("object_delete", {3}), 1);
    Frame();
    EXPECT_EQ(Number("instance_number", {3}), 0);
}

TEST_F(ObjectBuiltins, DeletedObjectLeavesNoInstancePointingAtIt)
{
    Frame();
    EXPECT_EQ(StepsIn(0), (std::vector<int>{kA, kB1, kB2, kC}));  // c inherits b's step
    EXPECT_EQ(Number("object_delete", {1}), 1);
    EXPECT_EQ(Number("object_exists", {1}), 0);
    for (int id : {kB1, kB2}) {
        CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->i_object, nullptr);
    }
    // c keeps its parent index, which names nothing now; a no longer counts
    // the instances below the deleted object.
    EXPECT_EQ(Number("object_get_parent", {2}), 1);
    EXPECT_EQ(Object_Data(2)->m_parent, nullptr);
    EXPECT_EQ(Number("instance_number", {0}), 1);
    Frame();
    Frame();
    EXPECT_EQ(StepsIn(2), (std::vector<int>{kA}));
    // Deleting again is reported and answers 0.
    m_rel.m_lines.clear();
    m_dbg.m_lines.clear();
    EXPECT_EQ(Number("object_delete", {1}), 0);
    EXPECT_TRUE(AnyConsoleContains("Trying to delete non-existing object."));
    EXPECT_TRUE(startup_test::ExitStatuses().empty());
}

TEST_F(ObjectBuiltins, ObjectDeletedInsideItsOwnStepEventFinishesThePass)
{
    // The first b deletes its own object while the step stage walks b's
    // instances: the second b, whose object is gone, runs nothing.
    s_onStep = [](CInstance* self) {
        if (self->i_id == kB1) Number("object_delete", {1});
    };
    Frame();
    Frame();
    EXPECT_EQ(StepsIn(0), (std::vector<int>{kA, kB1}));
    EXPECT_EQ(StepsIn(1), (std::vector<int>{kA}));
    EXPECT_EQ(Number("object_exists", {1}), 0);
    EXPECT_TRUE(startup_test::ExitStatuses().empty());
}

}  // namespace
