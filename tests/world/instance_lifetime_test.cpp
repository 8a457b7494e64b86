// Instances and objects that go away while something still refers to them,
// run through the headless harness: an instance destroyed outside a step
// stage leaves the step's pending depth and object-change queues, and a
// deleted object leaves no instance pointing at it, wherever the instance
// waits (a persistent room, a queued change into the object, the
// deactivated list).
#include <gtest/gtest.h>

#include <string>

#include "code/builtin_variables.h"
#include "code/events.h"
#include "code/variable_access.h"
#include "headless_harness.h"
#include "room/room.h"
#include "config/room_change.h"
#include "runtime/run_state.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/instance_commands.h"
#include "world/object.h"
#include "startup_test_support.h"
#include "value/array.h"
#include "value/array_class.h"
#include "value/rvalue.h"

namespace {

constexpr int kA = 100001;  // the instance of room 0
constexpr int kB = 100002;  // the first instance of room 1

// A new depth (queued for the step's re-sort), then destroyed.
void DepthThenDestroy(CInstance* self, CInstance*)
{
    RValue depth;
    depth.kind = VALUE_REAL;
    depth.flags = 0;
    depth.val = -50;
    Variable_SetValue_Direct(self, Variable_BuiltIn_Find("depth"), ARRAY_INDEX_NO_INDEX, &depth);
    Command_Destroy(self);
}

// Changed into object 1 (queued for the step's relinking), then destroyed.
void ChangeThenDestroy(CInstance* self, CInstance*)
{
    Command_Change(self, 1, false);
    Command_Destroy(self);
}

void Nothing(CInstance*, CInstance*) {}

class InstanceLifetime : public startup_test::StartupFixture {
protected:
    void TearDown() override
    {
        m_game.Stop();
        StartupFixture::TearDown();
    }

    void Start(const std::string& objects, const std::string& rooms)
    {
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0, 1]}, "objects": )" + objects + R"(, "rooms": )" + rooms + "}";
        setup.code = {{"nothing", Nothing}, {"depth_then_destroy", DepthThenDestroy},
                      {"change_then_destroy", ChangeThenDestroy}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
    }

    // Leaves the current room for room `room` at the end of the next frame.
    void GoTo(int room)
    {
        New_Room = room;
        m_game.RunFrames(1);
        ASSERT_EQ(Current_Room, room);
    }

    harness::HeadlessGame m_game;
};

// Both rooms hold an instance of object 0. Room End (leaving room 0) and
// Create (entering room 1) run outside the step stages; what they queued is
// next read by the following steps.
TEST_F(InstanceLifetime, DestroyedOutsideAStepInstancesLeaveThePendingQueues)
{
    struct Case {
        const char* what;
        const char* events;  // of object 0
    };
    const Case cases[] = {
        {"Room End sets depth, then destroys", R"([{"type": 7, "number": 5, "code": 1}])"},
        {"Create changes the object, then destroys", R"([{"type": 0, "number": 0, "code": 2}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(std::string(R"([{"name": "o", "events": )") + c.events + R"(}, {"name": "p"}])",
              R"([{"name": "r0", "instances": [{"object": 0}]}, {"name": "r1", "instances": [{"object": 0}]}])");
        GoTo(1);
        EXPECT_EQ(CInstance::ms_ID2Instance.Find(kA), nullptr);
        EXPECT_EQ(g_InstanceChangeArray.Count(), 0);
        EXPECT_EQ(g_InstanceChangeDepth.Count(), 0);
        EXPECT_EQ(m_game.RunFrames(2), 2);
        m_game.Stop();
    }
}

TEST_F(InstanceLifetime, ADeletedObjectLeavesNoInstancePointingAtIt)
{
    // Room 0 is persistent and keeps instance A of object 0 while the game
    // is in room 1, where B (object 1) is changing into object 0, C (object
    // 0) is deactivated and D (object 0) is live.
    Start(R"([{"name": "o"}, {"name": "p"}])",
          R"([{"name": "r0", "persistent": true, "instances": [{"object": 0}]},
              {"name": "r1", "instances": [{"object": 1}, {"object": 0}, {"object": 0}]}])");
    GoTo(1);
    CInstance* a = Run_Room_List[0]->m_Active.m_pFirst;
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->i_id, kA);
    CInstance* b = CInstance::ms_ID2Instance.Find(kB);
    CInstance* c = CInstance::ms_ID2Instance.Find(kB + 1);
    CInstance* d = CInstance::ms_ID2Instance.Find(kB + 2);
    ASSERT_TRUE(b != nullptr && c != nullptr && d != nullptr);
    Command_Change(b, 0, false);
    c->SetDeactivated(true);
    Run_Room->UpdateActive();

    ASSERT_TRUE(Object_Delete(0));
    for (CInstance* instance : {a, b, c, d}) {
        SCOPED_TRACE(instance->i_id);
        EXPECT_EQ(instance->i_object, nullptr);
    }

    // Relinking B, reactivating C and bringing A back into the lists all
    // reach for an instance's object.
    c->SetDeactivated(false);
    Run_Room->UpdateActive();
    EXPECT_EQ(m_game.RunFrames(1), 1);
    GoTo(0);
    EXPECT_EQ(CInstance::ms_ID2Instance.Find(kA), a);
    EXPECT_EQ(m_game.RunFrames(1), 1);
}

}  // namespace
