// Instance commands: queries by point, shape and placement with their
// targets, free and empty tests, nearest and furthest, creation, copying,
// destruction, and the screenshot confined to the save area. Instances are
// 10 x 10 boxes (sprite box 0..9, origin 0) on whole pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../code/code_exec_fixture.h"
#include "box_sprite.h"
#include "code/events.h"
#include "draw/sprite.h"
#include "graphics_device.h"
#include "real_value.h"
#include "room/room.h"
#include "room/room_order.h"
#include "world/builtins_instance_commands.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/instance_commands.h"
#include "world/object.h"
#include "scoped_save_area.h"
#include "value/array_class.h"

namespace {

using code_exec_test::CodeExecFixture;

// The fixture sets up three objects and a room by hand, with no game loaded, and the tests call
// the commands directly or, for built-ins that take script arguments, through Call. Events are
// bound with Define to native functions that append to g_runs, so a test learns which events ran,
// and in what order, by reading that list. The global room, object and change-queue state is
// shared by the tests, so SetUp and TearDown have to bring it to the same start for each one.
// Nothing steps the room: queued changes stay queued where a test can look at them.
constexpr int kParent = 0;
constexpr int kChild = 1;
constexpr int kOther = 2;

// One event run, written by Native: the index of the code that ran, the id of the instance it ran
// for, and the event type that was current at that moment.
struct Run {
    int code;
    int id;
    int type;
};
std::vector<Run> g_runs;

template <int N>
void Native(CInstance* self, CInstance*)
{
    g_runs.push_back({N, self->i_id, Current_Event_Type});
}

// The position in this table is the code index that Define takes: Define(kOther, EVENT_CREATE, 1)
// makes Create run Native<1>. The entry count is repeated in g_nQXCode in SetUp, so a new entry
// means changing both.
ZVLFuncEntry g_codeTable[] = {{"code0", Native<0>}, {"code1", Native<1>}, {"code2", Native<2>}, {"code3", Native<3>}};

class InstanceCommandsTest : public CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        g_fQXC = true;
        g_pZVLFuncs = g_codeTable;
        g_nQXCode = 4;
        g_runs.clear();
        const int sprite = AddBoxSprite();
        Object_Init();
        Object_Create(kParent, "parent", -1)->m_spriteIndex = sprite;
        Object_Create(kChild, "child", kParent)->m_spriteIndex = sprite;
        Object_Create(kOther, "other", -1)->m_spriteIndex = sprite;
        // Runs after the last Object_Create because the link from child to parent needs both
        // objects; queries for kParent that expect the child depend on it.
        PatchParents();
        Room_Set_maxid(100000);  // instance ids from 100001, apart from object indexes
        Run_Room = &room;
    }
    // Undoes SetUp with the base class last. The change queues hold plain instance pointers, so
    // they are emptied along with the room; an entry left over would also break the copy test,
    // which expects exactly one.
    void TearDown() override
    {
        Run_Room = nullptr;
        room.ClearInstances();
        Room_Set_maxid(0);
        g_InstanceChangeArray.setLength(0);
        g_InstanceChangeDepth.setLength(0);
        Sprite_Init();
        FINALIZE_Instance_Class();
        CodeExecFixture::TearDown();
    }

    // Binds entry number code of g_codeTable to the object's event of this type, under number 0.
    void Define(int object, int type, int code)
    {
        CEvent* event = Object_Data(object)->QXCreateEvent(type, 0);
        event->m_pName = "";
        event->m_code = new CCode(code, false);
    }

    // Calls a built-in as a script would, with self also passed as other. The result starts at
    // -12345, which no test expects, so a built-in that never sets its result fails the
    // comparison. Only val is returned, so this suits built-ins with a numeric result.
    static double Call(void (*body)(RValue&, CInstance*, CInstance*, int, RValue*), CInstance* self, std::vector<double> values)
    {
        std::vector<RValue> args;
        for (double v : values) args.push_back(Real(v));
        RValue result = Real(-12345);
        body(result, self, self, static_cast<int>(args.size()), args.data());
        return result.val;
    }

    CRoom room;
};

// Stands for the calling instance's own id in a table of targets.
constexpr int kSelfId = -100;

// Lets results be compared as ids, which read better in a failure than pointers. Null becomes -4,
// which cannot clash with a real id since those start at 100001.
int IdOf(const CInstance* instance) { return instance != nullptr ? instance->i_id : -4; }

TEST_F(InstanceCommandsTest, QueriesFindTheFirstLiveInstanceOfTheTarget)
{
    CInstance* self = room.AddInstance(0, 0, kOther);    // box 0..9, 0..9
    CInstance* parent = room.AddInstance(20, 0, kParent);  // box 20..29
    CInstance* child = room.AddInstance(40, 0, kChild);    // box 40..49
    CInstance* gone = room.AddInstance(60, 0, kChild);     // box 60..69, destroyed
    // Sets only the mark and leaves the instance in the room's list, so the queries have to skip
    // it by the flag.
    gone->i_marked = 1;

    // One row of the table. The lambdas capture nothing, so they convert to this plain function
    // pointer; each fixes its own coordinates and takes the target and notme from the row.
    struct Case {
        const char* name;
        CInstance* (*query)(CInstance* self, int target, bool notme);
        int target;
        bool notme;
        CInstance* expected;
    };
    // A target of -3 takes in instances of every object, while -1 finds nothing even at (5, 5),
    // which lies on self.
    const Case cases[] = {
        {"point on the child through its parent",
         [](CInstance* s, int t, bool n) { return Command_CollisionPoint(s, 45, 5, t, false, n); }, kParent, false,
         child},
        {"point right of the box edge (x < right + 1)",
         [](CInstance* s, int t, bool n) { return Command_CollisionPoint(s, 50, 5, t, false, n); }, -3, false,
         nullptr},
        {"point: -1 is not translated",
         [](CInstance* s, int t, bool n) { return Command_CollisionPoint(s, 5, 5, t, false, n); }, -1, false, nullptr},
        {"point on self without notme",
         [](CInstance* s, int t, bool n) { return Command_CollisionPoint(s, 5, 5, t, false, n); }, -3, false, self},
        {"point on self with notme",
         [](CInstance* s, int t, bool n) { return Command_CollisionPoint(s, 5, 5, t, false, n); }, -3, true, nullptr},
        {"own id with notme", [](CInstance* s, int t, bool n) { return Command_CollisionPoint(s, 5, 5, t, false, n); },
         kSelfId, true, nullptr},
        {"own id without notme",
         [](CInstance* s, int t, bool n) { return Command_CollisionPoint(s, 5, 5, t, false, n); }, kSelfId, false,
         self},
        {"rectangle over parent and child: list order",
         [](CInstance* s, int t, bool n) { return Command_CollisionRectangle(s, 25, 2, 45, 3, t, false, n); }, kParent,
         false, parent},
        {"rectangle in the gap", [](CInstance* s, int t, bool n) {
             // Columns 30 to 39 fill the space between the parent's last column, 29, and the
             // child's first, 40, so being one pixel off at either edge would find an instance.
             return Command_CollisionRectangle(s, 30, 0, 39, 9, t, false, n);
         }, -3, false, nullptr},
        {"marked instances are skipped", [](CInstance* s, int t, bool n) {
             // Covers exactly the box of the marked instance, so the mark alone explains the empty
             // result.
             return Command_CollisionRectangle(s, 60, 0, 69, 9, t, false, n);
         }, -3, false, nullptr},
        {"line across to the child only", [](CInstance* s, int t, bool n) {
             // Starts right of the parent's box and crosses 40..49 and then 60..69. Both boxes
             // belong to kChild, but the second is marked.
             return Command_CollisionLine(s, 35, 5, 100, 5, t, false, n);
         }, kChild, false, child},
        {"ellipse inscribed in 38..52 reaches the child",
         [](CInstance* s, int t, bool n) { return Command_CollisionEllipse(s, 38, 0, 52, 9, t, false, n); }, -3, false,
         child},
        {"unknown object finds nothing",
         [](CInstance* s, int t, bool n) { return Command_CollisionRectangle(s, 0, 0, 99, 9, t, false, n); }, 77,
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is handed out at run time, so the placeholder is swapped for it here.
        const int target = c.target == kSelfId ? self->i_id : c.target;
        EXPECT_EQ(IdOf(c.query(self, target, c.notme)), IdOf(c.expected));
    }
}

TEST_F(InstanceCommandsTest, PlacementMovesBackAndCountsOnlySolidsWhenFree)
{
    CInstance* self = room.AddInstance(0, 0, kOther);
    CInstance* wall = room.AddInstance(20, 0, kChild);
    // Not solid, yet the placement calls below still find it: only Command_IsFree looks at
    // solidity.
    wall->i_solid = 0;

    EXPECT_EQ(Command_InstancePlace(self, 11, 0, kParent), wall);  // box 11..20 touches 20
    // At x 10 the box is 10..19 and ends one pixel short of the wall.
    EXPECT_EQ(Command_InstancePlace(self, 10, 0, kParent), nullptr);
    EXPECT_EQ(Command_InstancePlace(self, 11, 0, 77), nullptr);
    // The test position must not stick: self is back at 0 after the calls, whether they found
    // something or not.
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_FALSE(Command_IsMeeting(self, self->i_id, 0, 0));  // never meets itself

    // At x 15 the box is 15..24 and overlaps the wall's 20..29. The place is free because the wall
    // is not solid, but it is not empty.
    EXPECT_TRUE(Command_IsFree(self, 15, 0));
    EXPECT_FALSE(Command_IsEmpty(self, 15, 0));
    wall->i_solid = 1;
    EXPECT_FALSE(Command_IsFree(self, 15, 0));
    EXPECT_EQ(self->i_x, 0.0f);
}

TEST_F(InstanceCommandsTest, NearestFurthestAndNumberFollowTheirRules)
{
    CInstance* a = room.AddInstance(10, 0, kParent);
    CInstance* b = room.AddInstance(0, 10, kChild);  // same distance from (0, 0) as a
    CInstance* c = room.AddInstance(30, 40, kOther);
    // a and b are both 10 away, and the tie goes to a, which was added first. c is the furthest at
    // 50, from 30 and 40.
    EXPECT_EQ(Command_InstanceNearest(0, 0, -3), a);
    EXPECT_EQ(Command_InstanceFurthest(0, 0, -3), c);
    EXPECT_EQ(Command_InstanceNearest(0, 0, kChild), b);
    // Nearest does not accept an instance id as its target, although Command_InstanceNumber below
    // does.
    EXPECT_EQ(Command_InstanceNearest(0, 0, a->i_id), nullptr);

    EXPECT_EQ(Command_InstanceNumber(-3), 3);
    // Counts a itself and b through its parent.
    EXPECT_EQ(Command_InstanceNumber(kParent), 2);
    EXPECT_EQ(Command_InstanceNumber(c->i_id), 1);
    EXPECT_EQ(Command_InstanceNumber(77), 0);
    // Changing into the child counts for it before the step relinks.
    Command_Change(c, kChild, false);
    // b and the changed c; deactivating b next leaves only c.
    EXPECT_EQ(Command_InstanceNumber(kChild), 2);
    b->i_deactivated = 1;
    EXPECT_EQ(Command_InstanceNumber(kChild), 1);
    // Column 5 is left of a's box 10..19, and row 5 is above b's box, which is deactivated as
    // well.
    EXPECT_EQ(Command_InstancePosition(5, 5, -3), nullptr);
    EXPECT_EQ(Command_InstancePosition(15, 5, -3), a);
}

TEST_F(InstanceCommandsTest, CreationRunsPreCreateThenCreateOrReportsTheObject)
{
    Define(kOther, EVENT_PRE_CREATE, 0);
    Define(kOther, EVENT_CREATE, 1);

    // Object 9 was never created: the call returns -1, reports one error and runs no event.
    EXPECT_EQ(Call(F_InstanceCreate, nullptr, {1, 2, 9}), -1.0);
    ASSERT_EQ(ErrorMessages().size(), 1u);
    EXPECT_NE(ErrorMessages()[0].find("Creating instance for non-existing object: 9"), std::string::npos);
    EXPECT_TRUE(g_runs.empty());

    // The arguments are x, y, depth and object. The id comes back as a double and is turned into
    // the map's key to reach the instance.
    const double id = Call(F_InstanceCreateDepth, nullptr, {1, 2, -7, kOther});
    CInstance* made = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->i_x, 1.0f);
    EXPECT_EQ(made->i_depth, -7.0f);
    EXPECT_TRUE(made->i_created);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, EVENT_PRE_CREATE);
    EXPECT_EQ(g_runs[1].type, EVENT_CREATE);
    // The fixture gives the room no layers. The result is -4 here, where a missing object gave -1.
    EXPECT_EQ(Call(F_InstanceCreateLayer, nullptr, {1, 2, 5, kOther}), -4.0);
}

TEST_F(InstanceCommandsTest, CopyTakesANewIdAndQueuesForTheDepthSort)
{
    Define(kOther, EVENT_CREATE, 1);
    CInstance* source = room.AddInstance(12, 34, kOther);
    source->SetSpeed(3);

    // With 0 no event runs for the copy; the call with 1 further down runs Create once.
    const double id = Call(F_InstanceCopy, source, {0});
    CInstance* copy = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->i_id, static_cast<int>(id));
    EXPECT_EQ(copy->i_y, 34.0f);
    EXPECT_EQ(copy->i_speed, 3.0f);
    EXPECT_TRUE(g_runs.empty());
    // The copy waits in the depth queue, which started empty, so its single entry must be this
    // one.
    ASSERT_EQ(g_InstanceChangeDepth.Count(), 1);
    EXPECT_EQ(g_InstanceChangeDepth[0], copy);

    Call(F_InstanceCopy, source, {1});
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].type, EVENT_CREATE);
}

TEST_F(InstanceCommandsTest, DestroyWithoutTheEventRunsOnlyTheCleanUp)
{
    Define(kOther, EVENT_DESTROY, 0);
    Define(kOther, EVENT_CLEAN_UP, 1);
    CInstance* a = room.AddInstance(0, 0, kOther);
    CInstance* b = room.AddInstance(50, 0, kOther);

    // Without arguments the calling instance is destroyed, and Destroy runs before Clean Up.
    Call(F_InstanceDestroy, a, {});
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].type, EVENT_DESTROY);
    EXPECT_TRUE(a->i_marked && a->i_destroyed);

    g_runs.clear();
    // The second argument, 0, leaves out the Destroy event. The instance is still marked, but
    // i_destroyed stays false.
    Call(F_InstanceDestroy, a, {double(b->i_id), 0});
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].type, EVENT_CLEAN_UP);
    EXPECT_TRUE(b->i_marked);
    EXPECT_FALSE(b->i_destroyed);

    g_runs.clear();
    Call(F_InstanceDestroy, a, {});  // already marked: nothing runs again
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(InstanceCommandsTest, ScreenshotStaysInsideTheSaveArea)
{
    test_support::ScopedSaveArea area("instance_commands_shot");
    test_support::DeviceOn device(16, 16);
    // The screenshot needs an open device, so the test is skipped where none can be made.
    if (!device.open()) GTEST_SKIP() << "no headless OpenGL";
    const std::filesystem::path outside = area.Folder() / "escaped.png";
    const std::string absolute = outside.string();
    const std::string relativeEscape = "../../escaped.png";

    // The three refused names come first, in the order in which their errors are checked below;
    // the last name is accepted and must add no error.
    Command_ScreenShot(absolute.c_str());
    Command_ScreenShot(relativeEscape.c_str());
    Command_ScreenShot("");
    Command_ScreenShot("shots/inside.png");

    EXPECT_FALSE(std::filesystem::exists(outside));
    const std::vector<std::string> errors = test_support::ErrorMessages(device.console().lines);
    // Has to be an ASSERT, since the lines below index three entries.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("leaves the save area"), std::string::npos);
    EXPECT_NE(errors[1].find("leaves the save area"), std::string::npos);
    EXPECT_NE(errors[2].find("Trying to save screen to empty image file name."), std::string::npos);

    std::ifstream png(area.SaveArea() / "shots" / "inside.png", std::ios::binary);
    ASSERT_TRUE(png.good());
    char signature[8] = {};
    png.read(signature, 8);
    // A PNG file starts with an eight-byte signature whose second to fourth bytes are the letters
    // PNG.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

}  // namespace
