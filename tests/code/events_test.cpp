// Events: the search through parents (and, for collisions, through the
// other object's parents), the entry points that run events with their
// gate and depth limit, the event built-ins, loading an event from the game
// data, and the texts that name events.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/builtins_misc.h"
#include "code/code.h"
#include "code/events.h"
#include "code_exec_fixture.h"
#include "game_bytes.h"
#include "real_value.h"
#include "room/room.h"
#include "config/room_change.h"
#include "value/rvalue.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

using code_exec_test::CodeExecFixture;

// What one run of a test event saw.
struct Run {
    // The template argument of the Native that ran, which equals the code index handed to Define,
    // so a test can tell which event's code was reached.
    int code;
    CInstance* self;
    CInstance* other;
    // The three Current_ globals are copied while the code runs, because Perform_Event puts the
    // old values back before the test can look. This one holds the object that owns the event,
    // which can be an ancestor of the object of self.
    int object;
    int type;
    int number;
};

// Sizes both tables and is given to the runner as the number of codes. Raising it also needs
// another Native row in g_codeTable, or the added entries would hold null function pointers.
constexpr int kCodes = 4;
// The natives are plain functions without access to the fixture, so what they see goes into
// file-level state that SetUp empties before each test.
std::vector<Run> g_runs;
// An empty entry means the code only records its run. A filled one can start further events, which
// is how the inheritance and recursion tests nest runs.
std::function<void(CInstance*, CInstance*)> g_actions[kCodes];

// Code index N of the test's compiled game: records the run and then does
// what the test asked of it.
template <int N>
void Native(CInstance* self, CInstance* other)
{
    // The run is recorded before its action starts, so runs appear in the order they were entered:
    // an outer run comes before those nested inside it.
    g_runs.push_back({N, self, other, Current_Object, Current_Event_Type, Current_Event_Number});
    if (g_actions[N]) g_actions[N](self, other);
}

// Row N must hold Native<N>, since a code index selects its function by position here. The loading
// test also compares m_pFunc with the address of a row, so the table has to stay in place while
// code objects exist.
ZVLFuncEntry g_codeTable[kCodes] = {{"code0", Native<0>}, {"code1", Native<1>}, {"code2", Native<2>}, {"code3", Native<3>}};

class EventDispatch : public CodeExecFixture {
protected:
    // The base fixture is set up first, and the compiled-code table is in place before a test can
    // call Define and build a CCode that refers to it by index.
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        // Set again for each test because the loading test switches it off, which makes
        // LoadFromChunk leave events undefined.
        g_fQXC = true;
        g_pZVLFuncs = g_codeTable;
        g_nQXCode = kCodes;
        g_runs.clear();
        Object_Init();
    }
    void TearDown() override
    {
        // Actions can capture a test's locals by reference, as the Argument_Relative test does, so
        // none may survive into the next test.
        for (auto& action : g_actions) action = nullptr;
        // Tests point this at a CRoom on their own stack, which is already destroyed when TearDown
        // runs.
        Run_Room = nullptr;
        CodeExecFixture::TearDown();
    }

    // Gives object the event (type, number) running test code `code`.
    CEvent* Define(int object, int type, int number, int code)
    {
        // The object must have been created already. QXCreateEvent alone only makes a slot that
        // the search passes over; the name and the code set below turn it into an event that can
        // be found and run.
        CEvent* event = Object_Data(object)->QXCreateEvent(type, number);
        event->m_pName = "";
        event->m_code = new CCode(code, false);
        return event;
    }

    // The caller owns the instance, so it is destroyed when the test body ends. Ids rise from
    // 100001 and do not repeat within a test. Instances that a CRoom will own must not come from
    // here, or they would be deleted twice.
    std::unique_ptr<CInstance> Make(int object) { return std::make_unique<CInstance>(0, 0, ++m_lastId, object, true); }

    int m_lastId = 100000;
};

TEST_F(EventDispatch, FoundThroughParentsAndRunWithTheOwnerAsCurrentObject)
{
    Object_Create(0, "root", -1);
    Object_Create(1, "mid", 0);
    Object_Create(2, "leaf", 1);
    CEvent* rootStep = Define(0, EVENT_STEP, 0, 0);
    // Gives the middle object an empty slot for step 0, so the lookup from the leaf must skip a
    // slot that exists but is undefined and go on to the root.
    Object_Data(1)->QXCreateEvent(EVENT_STEP, 2);  // slots 0..2 made, none defined
    CEvent* rootCreate = Define(0, EVENT_CREATE, 0, 1);
    CEvent* leafCreate = Define(2, EVENT_CREATE, 0, 2);

    // No object has this number, so the first check of owner proves that Find_Event wrote it.
    int owner = -5;
    EXPECT_EQ(Find_Event(2, EVENT_STEP, 0, owner), rootStep);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(Find_Event(2, EVENT_CREATE, 0, owner), leafCreate);
    EXPECT_EQ(owner, 2);
    // Starting at the middle object finds the root's event and not the leaf's: the search goes up
    // to parents and never down to children.
    EXPECT_EQ(Find_Event(1, EVENT_CREATE, 0, owner), rootCreate);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(Find_Event(2, EVENT_DRAW, 0, owner), nullptr);
    // Object 77 was never created, and the search answers null for it just as for an event nobody
    // defines.
    EXPECT_EQ(Find_Event(77, EVENT_STEP, 0, owner), nullptr);

    auto self = Make(2);
    auto other = Make(0);
    // Three different values that no real event would have, so the checks at the end can tell a
    // true restore from a reset to zero or a mix-up between the globals.
    Current_Object = -7;
    Current_Event_Type = -8;
    Current_Event_Number = -9;
    Perform_Event(self.get(), other.get(), EVENT_STEP, 0);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].code, 0);
    EXPECT_EQ(g_runs[0].self, self.get());
    EXPECT_EQ(g_runs[0].other, other.get());
    // The instance is a leaf (object 2), but the current object is the root, where the event was
    // found. F_EventInherited depends on this to know where to continue.
    EXPECT_EQ(g_runs[0].object, 0);
    EXPECT_EQ(g_runs[0].type, EVENT_STEP);
    EXPECT_EQ(g_runs[0].number, 0);
    // The context is put back afterwards.
    EXPECT_EQ(Current_Object, -7);
    EXPECT_EQ(Current_Event_Type, -8);
    EXPECT_EQ(Current_Event_Number, -9);
    EXPECT_EQ(Current_Action_Index, 0);
}

TEST_F(EventDispatch, ParentLoopInTheDataEndsTheSearch)
{
    // Object 0 names 1 as its parent before 1 exists, and 1 then names 0. A walk that only stopped
    // at a missing parent would go round forever.
    Object_Create(0, "a", 1);
    Object_Create(1, "b", 0);
    int owner = 0;
    EXPECT_EQ(Find_Event(0, EVENT_STEP, 0, owner), nullptr);
    // A collision search follows two parent chains, its own and the other object's. Here both run
    // into the same loop, so both walks have to end by themselves.
    EXPECT_EQ(Find_Event(0, EVENT_COLLISION, 1, owner), nullptr);
    auto instance = Make(0);  // joins each object's list once
    EXPECT_EQ(Object_Data(0)->m_instancesRecursive.Count(), 1);
    EXPECT_EQ(Object_Data(1)->m_instancesRecursive.Count(), 1);
    // Destroying the instance walks the looping chain again and has to leave every list it joined.
    instance.reset();
    EXPECT_EQ(Object_Data(0)->m_instancesRecursive.Count(), 0);
    EXPECT_EQ(Object_Data(1)->m_instancesRecursive.Count(), 0);
}

TEST_F(EventDispatch, InstanceOutlivingItsObjectNoLongerPointsAtIt)
{
    Object_Create(0, "short_lived", -1);
    auto instance = Make(0);
    EXPECT_EQ(instance->i_object, Object_Data(0));
    EXPECT_EQ(Object_Data(0)->m_instances.Count(), 1);
    // Deletes the objects while an instance still exists. The instance's pointer must be cleared
    // at this point, because its destructor runs later and would otherwise use freed memory.
    FINALIZE_Object_Main();
    EXPECT_EQ(instance->i_object, nullptr);
    instance.reset();  // must not reach back into the deleted object
}

TEST_F(EventDispatch, CollisionThroughTheOtherObjectsAncestors)
{
    // Two chains are used below: red_brick (12) to brick (11) to wall (10), and ball (20) to mover
    // (21).
    Object_Create(10, "wall", -1);
    Object_Create(11, "brick", 10);
    Object_Create(12, "red_brick", 11);
    Object_Create(21, "mover", -1);
    Object_Create(20, "ball", 21);

    // The ball collides with walls: that answers for a red brick too.
    CEvent* withWall = Define(20, EVENT_COLLISION, 10, 0);
    int owner = -1;
    // Neither ball nor mover has an event for 12 or 11, so the search reaches 10, where the ball's
    // own event matches. The owner is the ball, not the wall.
    EXPECT_EQ(Find_Event(20, EVENT_COLLISION, 12, owner), withWall);
    EXPECT_EQ(owner, 20);

    // The nearer ancestor (brick) wins, even from the ball's parent.
    CEvent* moverWithBrick = Define(21, EVENT_COLLISION, 11, 1);
    // The other object's chain is the outer walk and the searcher's chain the inner one. 12 fails
    // for 20 and 21, 11 fails for 20 and matches for 21, so the search stops before 10 and the
    // ball's own wall event is not reached.
    EXPECT_EQ(Find_Event(20, EVENT_COLLISION, 12, owner), moverWithBrick);
    EXPECT_EQ(owner, 21);

    // The other object itself is searched through the whole chain first.
    CEvent* moverWithRed = Define(21, EVENT_COLLISION, 12, 2);
    EXPECT_EQ(Find_Event(20, EVENT_COLLISION, 12, owner), moverWithRed);
    EXPECT_EQ(owner, 21);

    EXPECT_EQ(Find_Event(20, EVENT_COLLISION, 99, owner), nullptr);
    EXPECT_EQ(Find_Event(20, EVENT_STEP, 12, owner), nullptr);  // only collisions look at the other's parents
}

TEST_F(EventDispatch, EventInheritedWalksUpFromTheRunningEventsOwner)
{
    Object_Create(0, "root", -1);
    Object_Create(1, "mid", 0);
    Object_Create(2, "leaf", 1);
    Define(1, EVENT_STEP, 1, 0);
    Define(0, EVENT_STEP, 1, 1);
    // Shared by both codes. The preset 5 must still be there afterwards, which shows that the
    // built-in leaves its result alone.
    auto inherit = [](CInstance* self, CInstance* other) {
        RValue result = Real(5);
        F_EventInherited(result, self, other, 0, nullptr);
        EXPECT_EQ(result.val, 5.0);
    };
    g_actions[0] = inherit;
    g_actions[1] = inherit;  // the root has no parent: nothing more

    auto self = Make(2);
    // The leaf has no such event, so the middle object's runs first with Current_Object 1. The
    // inherited call then looks from the parent of 1. Starting from the instance's own object 2
    // would find the same event again and recurse.
    Perform_Event(self.get(), self.get(), EVENT_STEP, 1);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].code, 0);
    EXPECT_EQ(g_runs[0].object, 1);
    EXPECT_EQ(g_runs[1].code, 1);
    EXPECT_EQ(g_runs[1].object, 0);
    EXPECT_EQ(g_runs[1].type, EVENT_STEP);
    EXPECT_EQ(g_runs[1].number, 1);
    EXPECT_EQ(g_runs[1].self, self.get());
}

TEST_F(EventDispatch, The33rdNestedRunIsRefused)
{
    Object_Create(0, "looper", -1);
    Define(0, EVENT_STEP, 0, 0);
    // The event performs itself without an end condition, so only the depth limit stops it. The
    // nested calls go through F_EventPerform whichever entry point started the round.
    g_actions[0] = [](CInstance* self, CInstance* other) {
        RValue result = Real(0);
        RValue args[2] = {Real(EVENT_STEP), Real(0)};
        F_EventPerform(result, self, other, 2, args);
    };
    auto self = Make(0);

    // Both entry points share the one depth counter, and a refused run puts
    // it back: the second round nests exactly as deep as the first.
    for (bool async : {false, true, false}) {
        SCOPED_TRACE(async ? "async entry" : "gated entry");
        // Runs, messages and error state are cleared so that each round's counts are its own. A
        // depth counter left one too high by a refused run would show up as 31 runs in the next
        // round.
        g_runs.clear();
        m_lines.clear();
        ResetErrorState();
        if (async)
            Perform_Event_Object_ASync(self.get(), self.get(), 0, EVENT_STEP, 0);
        else
            Perform_Event(self.get(), self.get(), EVENT_STEP, 0);
        // The outer call is run 1 and its nested calls are runs 2 to 32. The next call is refused
        // with a single message, and the outer runs then return without trying again.
        EXPECT_EQ(g_runs.size(), 32u);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"PerformEvent recursion depth failure - check for "
                                                            "infinite loops, check objects for parenting"});
        EXPECT_TRUE(AnyFatalReport());
    }
}

TEST_F(EventDispatch, RoomChangeAndCodeErrorGate)
{
    // Each row is one combination of gate inputs and whether the event should run. Step and draw
    // stay blocked during a room change even when instance and room are both persistent, while
    // destroy gets through if either one is.
    struct Case {
        const char* what;
        int type;
        bool persistentInstance;
        bool persistentRoom;
        // -1 means that no room change is pending. With 5 pending, a destroy for a non-persistent
        // instance in a non-persistent room is blocked.
        int newRoom;
        // Clean-up is let through during a room change but blocked after a code error; step is the
        // reverse.
        bool codeError;
        // Chooses the entry point. The last row shows that the async one runs a step that the
        // gated one refuses while a room change is pending.
        bool async;
        bool runs;
    } cases[] = {
        {"step", EVENT_STEP, false, false, -1, false, false, true},
        {"step during a room change", EVENT_STEP, true, true, 5, false, false, false},
        {"draw during a room change", EVENT_DRAW, true, true, 5, false, false, false},
        {"destroy during a room change", EVENT_DESTROY, false, false, 5, false, false, false},
        {"destroy of a persistent instance", EVENT_DESTROY, true, false, 5, false, false, true},
        {"destroy in a persistent room", EVENT_DESTROY, false, true, -100, false, false, true},
        {"create of a persistent instance", EVENT_CREATE, true, false, 5, false, false, true},
        {"alarm of a persistent instance", EVENT_ALARM, true, false, 5, false, false, true},
        {"other of a persistent instance", EVENT_OTHER, true, false, 5, false, false, true},
        {"pre-create in a persistent room", EVENT_PRE_CREATE, false, true, 5, false, false, true},
        {"clean-up during a room change", EVENT_CLEAN_UP, false, false, 5, false, false, true},
        {"clean-up after a code error", EVENT_CLEAN_UP, false, false, -1, true, false, false},
        {"step after a code error", EVENT_STEP, false, false, -1, true, false, true},
        {"async step during a room change", EVENT_STEP, false, false, 5, false, true, true},
    };
    Object_Create(0, "thing", -1);
    // Every type used in the rows gets an event with the same code, so a count of zero can only
    // come from the gate and not from a failed search.
    for (int type : {0, 1, 2, 3, 7, 8, 12, 14}) Define(0, type, 0, 0);
    CRoom room;
    Run_Room = &room;
    auto self = Make(0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_runs.clear();
        // All four gate inputs are set for each row, so no row depends on what the one before it
        // left behind.
        self->i_persistent = c.persistentInstance;
        room.m_Persistent = c.persistentRoom;
        New_Room = c.newRoom;
        Code_Error_Occured = c.codeError;
        if (c.async)
            Perform_Event_Object_ASync(self.get(), self.get(), 0, c.type, 0);
        else
            Perform_Event_Object(self.get(), self.get(), 0, c.type, 0);
        EXPECT_EQ(g_runs.size(), c.runs ? 1u : 0u);
    }
}

TEST_F(EventDispatch, PerformEventAllRunsTheRoomsLiveInstances)
{
    Object_Create(0, "first", -1);
    Object_Create(1, "second", -1);
    Define(0, EVENT_STEP, 0, 0);
    Define(1, EVENT_STEP, 0, 1);
    CRoom room;  // owns its instances
    // Made with plain new because the room takes them over. Each object gets one instance that
    // should run and one that should be skipped, so a skip cannot be put down to the object
    // lacking the event.
    CInstance* live = new CInstance(0, 0, 100001, 0, true);
    CInstance* marked = new CInstance(0, 0, 100002, 0, true);
    CInstance* asleep = new CInstance(0, 0, 100003, 1, true);
    CInstance* last = new CInstance(0, 0, 100004, 1, true);
    marked->i_marked = true;
    asleep->i_deactivated = true;
    for (CInstance* instance : {live, marked, asleep, last}) room.m_Active.Append(instance);

    // Without a current room the call does nothing, even though the room and its instances already
    // exist.
    Perform_Event_All(EVENT_STEP, 0);  // no room yet
    EXPECT_TRUE(g_runs.empty());

    Run_Room = &room;
    Perform_Event_All(EVENT_STEP, 0);
    // The marked and the deactivated instance are left out, and the others run in the order they
    // were appended. Each instance is passed as its own other.
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].code, 0);
    EXPECT_EQ(g_runs[0].self, live);
    EXPECT_EQ(g_runs[0].other, live);
    EXPECT_EQ(g_runs[1].code, 1);
    EXPECT_EQ(g_runs[1].self, last);
    EXPECT_EQ(g_runs[1].other, last);

    g_runs.clear();
    // The instances have not changed since the last call, so the pending room change alone is what
    // keeps them from running.
    New_Room = 3;
    Perform_Event_All(EVENT_STEP, 0);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(EventDispatch, EventBuiltIns)
{
    Object_Create(0, "actor", -1);
    Object_Create(5, "stranger", -1);
    // User events are numbered from EVENT_OTHER_USER0, so F_EventUser with argument 3 has to reach
    // number 10 + 3 = 13.
    Define(0, EVENT_OTHER, EVENT_OTHER_USER0 + 3, 0);
    Define(0, EVENT_STEP, 2, 1);
    Define(5, EVENT_DRAW, 0, 2);
    auto self = Make(0);
    auto other = Make(5);
    RValue result;
    // Gives the result a known kind, so the check after the three calls can show that none of them
    // wrote to it.
    SET_Undefined(&result);

    RValue user[1] = {Real(3)};
    F_EventUser(result, self.get(), other.get(), 1, user);
    RValue perform[2] = {Real(EVENT_STEP), Real(2)};
    F_EventPerform(result, self.get(), other.get(), 2, perform);
    // Object 5 is named by the argument and is not an ancestor of self's object. Its draw event
    // still runs with the actor as self.
    RValue performObject[3] = {Real(5), Real(EVENT_DRAW), Real(0)};
    F_EventPerformObject(result, self.get(), other.get(), 3, performObject);

    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[0].code, 0);
    EXPECT_EQ(g_runs[0].type, EVENT_OTHER);
    EXPECT_EQ(g_runs[0].number, 13);
    EXPECT_EQ(g_runs[1].code, 1);
    EXPECT_EQ(g_runs[2].code, 2);
    EXPECT_EQ(g_runs[2].self, self.get());  // another object's event, run for self
    EXPECT_EQ(g_runs[2].object, 5);
    EXPECT_EQ(KIND_RValue(&result), VALUE_UNDEFINED);
    EXPECT_TRUE(m_lines.empty());

    // A type above 14 is an invalid event argument; nothing runs.
    RValue invalid[2] = {Real(15), Real(0)};
    F_EventPerform(result, self.get(), other.get(), 2, invalid);
    EXPECT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Invalid event argument"});
    EXPECT_TRUE(AnyFatalReport());
}

TEST_F(EventDispatch, LoadFromChunkTakesTheFirstActionsCodeIndex)
{
    std::vector<uint8_t> data(160, 0);
    // Writes a 32-bit word at a byte offset; memcpy avoids any need for the offset to be aligned.
    auto word = [&data](size_t at, uint32_t value) { std::memcpy(&data[at], &value, 4); };
    // The second word of the event record is an offset from the start of the data, not from the
    // record itself.
    word(8 + 4, 40);  // the event record at 8 names its first action at 40
    word(40 + 32, 1);  // the action's ninth word: code index 1
    test_support::UseAsGameData(data);
    // Points into the buffer, so later calls to word change what this same record says. The vector
    // must not be resized while it is in use.
    auto* record = reinterpret_cast<QXEvent*>(data.data() + 8);

    CEvent event;
    EXPECT_TRUE(event.LoadFromChunk(record, data.data()));
    ASSERT_NE(event.m_pName, nullptr);
    EXPECT_STREQ(event.m_pName, "");
    ASSERT_NE(event.m_code, nullptr);
    EXPECT_EQ(event.m_code->m_index, 1);
    // Loading has already turned the index into a pointer to its table row, which Execute can then
    // run.
    EXPECT_EQ(event.m_code->m_pFunc, &g_codeTable[1]);
    // Null instances are fine here because Native only stores them and no action is set for code
    // 1.
    EXPECT_TRUE(event.Execute(nullptr, nullptr));
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].code, 1);

    // An action record that runs past the data is refused.
    word(8 + 4, 140);
    CEvent broken;
    // A refused load must leave name and code null, so the event still counts as undefined.
    EXPECT_FALSE(broken.LoadFromChunk(record, data.data()));
    EXPECT_EQ(broken.m_pName, nullptr);
    EXPECT_EQ(broken.m_code, nullptr);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("An event record lies outside the game data"), std::string::npos);

    // A game that runs no code leaves the event undefined.
    g_fQXC = false;
    CEvent idle;
    EXPECT_TRUE(idle.LoadFromChunk(record, data.data()));
    EXPECT_EQ(idle.m_pName, nullptr);
    EXPECT_EQ(idle.m_code, nullptr);
}

TEST_F(EventDispatch, ExecuteClearsTheRelativeSwitchWhileTheCodeRuns)
{
    Object_Create(0, "actor", -1);
    CEvent* event = Define(0, EVENT_STEP, 0, 0);
    // Starts as true, so a false afterwards proves both that the code ran and that it saw the
    // switch cleared.
    bool seen = true;
    g_actions[0] = [&seen](CInstance*, CInstance*) { seen = Argument_Relative; };
    Argument_Relative = true;
    // Execute is called on the event directly, without search, gate or instances. It must put the
    // switch back to the caller's value, not just leave it cleared.
    EXPECT_TRUE(event->Execute(nullptr, nullptr));
    EXPECT_FALSE(seen);
    EXPECT_TRUE(Argument_Relative);
    Argument_Relative = false;
}

// --- names ---------------------------------------------------------------------

TEST(EventNames, LongAndShortNames)
{
    // For type 4 the number is the index of the other object, and its name becomes the text. Index
    // 77 has no object and gives <undefined>.
    Object_Create(3, "o_wall", -1);
    struct Case {
        int type;
        // Its meaning depends on the type: an alarm number, a key, a mouse event or an object
        // index. Type 7 splits by number: 13 is the user event 13 - 10 = 3, while 62 gets the
        // Async prefix and a text from the WebToStr set.
        int number;
        const char* name;
        // Often the bare detail without its prefix, but key presses and releases keep a lower-case
        // word so that they differ from the plain keyboard event.
        const char* shortName;
    } cases[] = {
        {0, 0, "Create Event", "Create"},
        {1, 0, "Destroy Event", "Destroy"},
        {2, 11, "Alarm Event for alarm 11", "Alarm 11"},
        {3, 0, " Step Event0", "Step"},
        {3, 1, " Step Event1", "BeginStep"},
        {3, 2, " Step Event2", "EndStep"},
        {4, 3, " Step Evento_wall", "o_wall"},
        {4, 77, " Step Event<undefined>", "<undefined>"},
        {5, 65, "Keyboard Event for A-key Key", "A-key"},
        {5, 37, "Keyboard Event for <Left> Key", "<Left>"},
        {6, 0, "Mouse Event for Left Button", "Left Button"},
        {6, 12, "Mouse Event for <unknown>", "<unknown>"},
        {7, 4, "Other Event: Room Start", "Room Start"},
        {7, 13, "Other Event: User Defined 3", "User Defined 3"},
        {7, -1, "Other Event: <unknown>", "<unknown>"},
        {7, 62, "Async Event: HTTP", "HTTP"},
        {7, 64, "Async Event: <unknown>", "<unknown>"},
        {7, 76, "Async Event: <unknown>", "<unknown>"},
        {8, 64, "Draw Event", "Draw"},
        {9, 32, "Key Press Event for <Space> Key", "press <Space>"},
        {10, 112, "Key Release Event for F1 Key", "release F1"},
        {11, 0, "<Unknown Event>", "<Unknown Event>"},
        {12, 0, "<Unknown Event>", "<Unknown Event>"},
        {13, 0, "<Unknown Event>", "<Unknown Event>"},
        {14, 0, "PreCreate Event", "PreCreate"},
        {15, 0, "<Unknown Event>", "<Unknown Event>"},
        {EVENT_TIMELINE, 5, "<Unknown Event>", "<Unknown Event>"},
    };
    for (const Case& c : cases) {
        // Each text is held in its own string before the next call is made, so the comparisons do
        // not rely on how long a returned text stays valid.
        std::string name = Get_Event_Name(c.type, c.number);
        std::string shortName = Get_Event_Name_Short(c.type, c.number);
        EXPECT_EQ(name, c.name) << c.type << "/" << c.number;
        EXPECT_EQ(shortName, c.shortName) << c.type << "/" << c.number;
    }
    // This test does not use the fixture, so it has to remove the object it created itself.
    FINALIZE_Object_Main();
}

TEST(EventNames, KeyMouseOtherAsyncAndStepTexts)
{
    // The rows favour the ends of each range and the first number past it, such as Z-key at 90 and
    // <unknown> at 91. Joystick 2 repeats joystick 1 fifteen numbers higher: 16 becomes 31 and 28
    // becomes 43.
    struct Case {
        // The five functions share one signature, so a single table and loop can cover them all.
        const char* (*name)(int);
        // Many texts are computed from the number: keypad digits count from 96, so 105 is
        // Keypad-9, function keys give 123 - 111 = F12, and user events give 25 - 10 = 15. -1
        // checks that a negative number also yields <unknown>.
        int number;
        const char* text;
    } cases[] = {
        {KeyToStr, 0, "<no key>"},           {KeyToStr, 1, "<any key>"},
        {KeyToStr, 8, "<Backspace>"},        {KeyToStr, 9, "<Tab>"},
        {KeyToStr, 13, "<Enter>"},           {KeyToStr, 16, "<Shift>"},
        {KeyToStr, 17, "<Ctrl>"},            {KeyToStr, 18, "<Alt>"},
        {KeyToStr, 27, "<Escape>"},          {KeyToStr, 32, "<Space>"},
        {KeyToStr, 33, "<Page Up>"},         {KeyToStr, 34, "<Page Down>"},
        {KeyToStr, 35, "<End>"},             {KeyToStr, 36, "<Home>"},
        {KeyToStr, 38, "<Up>"},              {KeyToStr, 39, "<Right>"},
        {KeyToStr, 40, "<Down>"},            {KeyToStr, 45, "<Insert>"},
        {KeyToStr, 46, "<Delete>"},          {KeyToStr, 48, "0-key"},
        {KeyToStr, 57, "9-key"},             {KeyToStr, 65, "A-key"},
        {KeyToStr, 90, "Z-key"},             {KeyToStr, 91, "<unknown>"},
        {KeyToStr, 96, "Keypad-0"},          {KeyToStr, 97, "Keypad-1"},
        {KeyToStr, 105, "Keypad-9"},         {KeyToStr, 106, "Keypad *"},
        {KeyToStr, 107, "Keypad +"},         {KeyToStr, 108, "<unknown>"},
        {KeyToStr, 109, "Keypad -"},         {KeyToStr, 110, "Keypad ."},
        {KeyToStr, 111, "Keypad /"},         {KeyToStr, 112, "F1"},
        {KeyToStr, 123, "F12"},              {KeyToStr, 128, "<unknown>"},
        {KeyToStr, 129, "<unknown>"},        {KeyToStr, -1, "<unknown>"},
        {MouseToStr, 0, "Left Button"},      {MouseToStr, 1, "Right Button"},
        {MouseToStr, 2, "Middle Button"},    {MouseToStr, 3, "No Button"},
        {MouseToStr, 4, "Left Pressed"},     {MouseToStr, 5, "Right Pressed"},
        {MouseToStr, 6, "Middle Pressed"},   {MouseToStr, 7, "Left Released"},
        {MouseToStr, 8, "Right Released"},   {MouseToStr, 9, "Middle Released"},
        {MouseToStr, 10, "Mouse Enter"},     {MouseToStr, 11, "Mouse Leave"},
        {MouseToStr, 15, "<unknown>"},       {MouseToStr, 16, "Joystick 1 Left"},
        {MouseToStr, 17, "Joystick 1 Right"}, {MouseToStr, 18, "Joystick 1 Up"},
        {MouseToStr, 19, "Joystick 1 Down"}, {MouseToStr, 20, "<unknown>"},
        {MouseToStr, 21, "Joystick 1 Button 1"}, {MouseToStr, 28, "Joystick 1 Button 8"},
        {MouseToStr, 29, "<unknown>"},       {MouseToStr, 31, "Joystick 2 Left"},
        {MouseToStr, 34, "Joystick 2 Down"}, {MouseToStr, 35, "<unknown>"},
        {MouseToStr, 36, "Joystick 2 Button 1"}, {MouseToStr, 43, "Joystick 2 Button 8"},
        {MouseToStr, 50, "Glob Left Button"}, {MouseToStr, 51, "Glob Right Button"},
        {MouseToStr, 52, "Glob Middle Button"}, {MouseToStr, 53, "Glob Left Pressed"},
        {MouseToStr, 54, "Glob Right Pressed"}, {MouseToStr, 55, "Glob Middle Pressed"},
        {MouseToStr, 56, "Glob Left Released"}, {MouseToStr, 57, "Glob Right Released"},
        {MouseToStr, 58, "Glob Middle Released"}, {MouseToStr, 59, "<unknown>"},
        {MouseToStr, 60, "Mouse Wheel Up"},  {MouseToStr, 61, "Mouse Wheel Down"},
        {MouseToStr, 62, "<unknown>"},       {MouseToStr, -1, "<unknown>"},
        {OtherToStr, 0, "Outside Room"},     {OtherToStr, 1, "Intersect Boundary"},
        {OtherToStr, 2, "Game Start"},       {OtherToStr, 3, "Game End"},
        {OtherToStr, 5, "Room End"},         {OtherToStr, 6, "No More Lives"},
        {OtherToStr, 7, "Animation End"},    {OtherToStr, 8, "End Of Path"},
        {OtherToStr, 9, "No More Health"},   {OtherToStr, 10, "User Defined 0"},
        {OtherToStr, 25, "User Defined 15"}, {OtherToStr, 26, "<unknown>"},
        {OtherToStr, 30, "Close Button"},    {OtherToStr, 31, "<unknown>"},
        {OtherToStr, 40, "Outside View 0"},  {OtherToStr, 47, "Outside View 7"},
        {OtherToStr, 48, "<unknown>"},       {OtherToStr, 50, "Boundary View 0"},
        {OtherToStr, 57, "Boundary View 7"}, {OtherToStr, 58, "Animation Update"},
        {OtherToStr, 59, "<unknown>"},       {OtherToStr, -1, "<unknown>"},
        {WebToStr, 59, "<unknown>"},         {WebToStr, 60, "Image Loaded"},
        {WebToStr, 61, "Sound Loaded"},      {WebToStr, 62, "HTTP"},
        {WebToStr, 63, "Dialog"},            {WebToStr, 64, "<unknown>"},
        {WebToStr, 65, "<unknown>"},         {WebToStr, 66, "<unknown>"},
        {WebToStr, 67, "Cloud"},             {WebToStr, 68, "Networking"},
        {WebToStr, 69, "Steam"},             {WebToStr, 70, "Social"},
        {WebToStr, 71, "Push"},              {WebToStr, 72, "Save-Load"},
        {WebToStr, 73, "Audio Recording"},   {WebToStr, 74, "Audio Playback"},
        {WebToStr, 75, "System Event"},      {WebToStr, 76, "<unknown>"},
        {StepToStr, 0, ""},                  {StepToStr, 1, "Begin"},
        {StepToStr, 2, "End"},               {StepToStr, 3, ""},
    };
    // Compares the characters and not the pointers. An empty text, as for step 0, must still be a
    // real string and not null.
    for (const Case& c : cases) EXPECT_STREQ(c.name(c.number), c.text) << c.number;
}

}  // namespace
