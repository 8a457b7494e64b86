// A Room End event of a persistent room that changes an instance's depth or
// object without destroying it, run through the headless harness: the
// change is applied before the room is kept, so nothing of the kept room
// waits in the step's queues, and both rooms keep sound instance lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/builtin_variables.h"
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

constexpr int kA = 100001;  // room 0: object 0, depth 0; its Room End makes a change
constexpr int kB = 100002;  // room 0: object 1, depth 10
constexpr int kC = 100003;  // room 1: object 1

void SetDepth50(CInstance* self, CInstance*)
{
    RValue depth;
    depth.kind = VALUE_REAL;
    depth.flags = 0;
    depth.val = 50;
    Variable_SetValue_Direct(self, Variable_BuiltIn_Find("depth"), ARRAY_INDEX_NO_INDEX, &depth);
}

void ChangeToObject2(CInstance* self, CInstance*)
{
    Command_Change(self, 2, false);
}

// The ids of a room list from first to last; the back links, the last
// pointer and the count must agree with the forward walk.
std::vector<int> Ids(const CInstanceList& list)
{
    std::vector<int> ids;
    const CInstance* previous = nullptr;
    for (const CInstance* instance = list.m_pFirst; instance != nullptr && ids.size() < 100;
         instance = instance->i_next) {
        EXPECT_EQ(instance->i_prev, previous) << instance->i_id;
        ids.push_back(instance->i_id);
        previous = instance;
    }
    EXPECT_EQ(list.m_pLast, previous);
    EXPECT_EQ(list.m_Count, static_cast<int32_t>(ids.size()));
    return ids;
}

// Whether the object's instance list holds the instance.
bool Lists(int object, const CInstance* instance)
{
    for (auto* node = Object_Data(object)->m_instances.m_pFirst; node != nullptr; node = node->m_pNext) {
        if (node->m_pObj == instance) return true;
    }
    return false;
}

class RoomEndChange : public startup_test::HarnessFixture {};

TEST_F(RoomEndChange, APersistentRoomIsKeptWithItsRoomEndChangesApplied)
{
    // The game is of the newer format, where an object change keeps the
    // instance's depth.
    struct Case {
        const char* what;
        int code;                  // object 0's Room End event
        int objectAfter;           // A's object once the change is applied
        std::vector<int> roomZero;  // room 0's list once it is applied
    };
    const Case cases[] = {{"depth", 0, 0, {kB, kA}}, {"object", 1, 2, {kA, kB}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::GameSetup setup;
        setup.json = R"({"header": {"room_order": [0, 1]},
            "objects": [{"name": "o", "events": [{"type": 7, "number": 5, "code": )" +
                     std::to_string(c.code) + R"(}]},
                        {"name": "p", "depth": 10}, {"name": "q"}],
            "rooms": [{"name": "r0", "persistent": true, "instances": [{"object": 0}, {"object": 1}]},
                      {"name": "r1", "instances": [{"object": 1}]}]})";
        setup.code = {{"set_depth_50", SetDepth50}, {"change_to_object_2", ChangeToObject2}};
        ASSERT_TRUE(m_game.Start(setup)) << m_game.Error();
        ASSERT_EQ(Ids(Run_Room->m_Active), (std::vector<int>{kA, kB}));
        CInstance* a = CInstance::ms_ID2Instance.Find(kA);

        GoTo(1);
        // Left queued, the next step would unlink A from room 1's list.
        ASSERT_EQ(g_InstanceChangeDepth.Count(), 0);
        ASSERT_EQ(g_InstanceChangeArray.Count(), 0);
        CRoom* kept = Run_Room_List[0];
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(Ids(kept->m_Active), c.roomZero);
        EXPECT_EQ(a->i_objindex, c.objectAfter);
        // Kept, A is in no object's list (the old one included).
        for (int object = 0; object < 3; ++object) EXPECT_FALSE(Lists(object, a)) << object;

        EXPECT_EQ(m_game.RunFrames(2), 2);
        EXPECT_EQ(Ids(Run_Room->m_Active), (std::vector<int>{kC}));
        EXPECT_EQ(Ids(kept->m_Active), c.roomZero);

        GoTo(0);
        EXPECT_EQ(Ids(Run_Room->m_Active), c.roomZero);
        EXPECT_EQ(CInstance::ms_ID2Instance.Find(kA), a);
        for (int object = 0; object < 3; ++object) EXPECT_EQ(Lists(object, a), object == c.objectAfter) << object;
        EXPECT_EQ(m_game.RunFrames(1), 1);
        m_game.Stop();
    }
}

}  // namespace
