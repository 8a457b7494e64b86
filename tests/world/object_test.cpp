// Objects: the object chunk as the packer writes it, event lookup through
// parents on loaded objects, the per-event object lists and collision
// pairs, the with-iteration targets, refusal of malformed chunks, and that
// deleting or re-parenting an object leaves nothing pointing at a freed
// record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "console_lines.h"
#include "game_bytes.h"
#include "gamepack.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "code/llvm_handover.h"
#include "config/options.h"
#include "value/array_class.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/object.h"

namespace {

// Fills the code slots of the table below; the tests look at which entry an event is bound to and
// never need it to do anything.
void NoCode(CInstance*, CInstance*) {}

// The position in this table is the code index used in the JSON: 0 for the step event, 1 for
// create, 2 for the collision. The loading test compares addresses of entries, so reordering them
// breaks it, and a fourth entry would make index 3 valid, which the CodeIndexOutsideTable case
// needs to be out of range.
ZVLFuncEntry s_code[] = {{"step_code", NoCode}, {"create_code", NoCode}, {"hit_code", NoCode}};

void ObjectGameInitLLVM(SLLVMVars* vars)
{
    *vars = SLLVMVars{};
    // Has to equal the length of s_code, as it is the limit that a code index in the object chunk
    // is held against.
    vars->nCode = 3;
    vars->pCode = s_code;
}

// Drops the status and returns, so an error that would end the process goes back to the test,
// which can then check the outcome.
void RecordExit(int) {}

// Base (0) has step and create events; Child (1, parent 0) a collision
// event with Base; Grandchild (2, parent 1) has none of its own.
std::string ObjectsJson(int version, int collisionCode = 2)
{
    // The version goes into the header of the packed file, and callers pass the same number to
    // LoadObjects so that chunk and loader agree. Properties left out here, such as those of
    // obj_base, show the defaults the loading test checks.
    return R"({"header": {"version": )" + std::to_string(version) + R"(},
      "objects": [
        {"name": "obj_base", "events": [{"type": 3, "number": 0, "code": 0}, {"type": 0, "number": 0, "code": 1}]},
        {"name": "obj_child", "parent": 0, "sprite": 3, "mask": 2, "depth": -5, "visible": false,
         "solid": true, "persistent": true, "events": [{"type": 4, "number": 0, "code": )" +
           std::to_string(collisionCode) + R"(}]},
        {"name": "obj_grandchild", "parent": 1}
      ]})";
}

// Copies the bytes instead of casting the pointer, so an offset need not be aligned. There is no
// range check: at + 4 must lie within f.
uint32_t WordAt(const std::vector<uint8_t>& f, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, f.data() + at, sizeof v);
    return v;
}

void PutWord(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    std::memcpy(f.data() + at, &v, sizeof v);
}

// Sets up the global state that object loading reads and takes it down again after each test. The
// game is never run: a test packs JSON, may alter the bytes, and then loads the object chunk alone
// through LoadObjects.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pfnErrorExit = &RecordExit;
        g_fNoErrorWindow = true;
        // The hook must be set before LLVM_Init, which obtains the code table through it; events
        // loaded later are bound to entries of s_code.
        g_pfnInitLLVM = ObjectGameInitLLVM;
        LLVM_Init();
    }

    void TearDown() override
    {
        // Objects go first, while the code table and the file bytes their events were loaded from
        // are still in place. The assignments below return the globals to their unset values, so
        // that no test sees the table or version of the one before.
        FINALIZE_Object_Main();
        FINALIZE_LLVM();
        g_pfnInitLLVM = nullptr;
        g_fQXC = false;
        g_pZVLFuncs = nullptr;
        g_nQXCode = 0;
        test_support::ForgetGameData();
        g_wadVersion = 0;
        g_pfnErrorExit = std::exit;
    }

    std::vector<uint8_t> Pack(const std::string& json)
    {
        std::vector<uint8_t> file;
        std::string error;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one. After a failure the test goes on with whatever the packer
        // left in file.
        EXPECT_TRUE(gamepack::PackJson(json, ".", file, error)) << error;
        return file;
    }

    // The file offset of the OBJT body, or 0.
    static size_t ObjtBody(const std::vector<uint8_t>& f)
    {
        // Skips the 8 byte file header, then steps from chunk to chunk: 4 bytes of tag, 4 of
        // length, then the body. A chunk at 8 with length 100 puts the next one at 8 + 8 + 100 =
        // 116. The loop condition keeps the tag and length reads inside the file.
        for (size_t at = 8; at + 8 <= f.size(); at += 8 + WordAt(f, at + 4))
            if (std::memcmp(f.data() + at, "OBJT", 4) == 0) return at + 8;
        return 0;
    }

    // Loads the packed file's object chunk as the walk would hand it over.
    bool LoadObjects(std::vector<uint8_t>& f, int version)
    {
        m_file = &f;
        test_support::UseAsGameData(f);
        g_wadVersion = version;
        Object_Init();
        const size_t body = ObjtBody(f);
        // The word just before the body is the chunk's length. The start of the file is passed
        // too, because the offsets stored in the chunk count from there and not from the body. The
        // file must contain an OBJT chunk.
        return Object_Load(f.data() + body, WordAt(f, body - 4), f.data());
    }

    std::vector<uint8_t>* m_file = nullptr;
};

// --- Loading ---------------------------------------------------------------

class ObjectLoad : public ObjectTest, public ::testing::WithParamInterface<int> {};

TEST_P(ObjectLoad, PackedObjectsKeepPropertiesParentsAndEvents)
{
    std::vector<uint8_t> f = Pack(ObjectsJson(GetParam()));
    ASSERT_TRUE(LoadObjects(f, GetParam()));

    EXPECT_EQ(g_ObjectNumber, 3);
    EXPECT_EQ(Object_Find("obj_grandchild"), 2);
    CObjectZV* base = Object_Data(0);
    CObjectZV* child = Object_Data(1);
    CObjectZV* grandchild = Object_Data(2);
    ASSERT_NE(grandchild, nullptr);
    // The JSON gives obj_base neither flag, so visible and collisions are on by default. The child
    // turns visible off and keeps collisions.
    EXPECT_EQ(base->m_flags, kObjectVisible | kObjectCollisions);
    EXPECT_EQ(child->m_flags, kObjectSolid | kObjectPersistent | kObjectCollisions);
    EXPECT_EQ(child->m_spriteIndex, 3);
    EXPECT_EQ(child->m_maskIndex, 2);
    EXPECT_EQ(child->m_depth, -5);
    EXPECT_EQ(child->m_parent, base);
    EXPECT_EQ(grandchild->m_parent, child);
    EXPECT_EQ(base->m_parent, nullptr);
    EXPECT_EQ(child->m_physics, 0);
    // Among the versions run here this holds for 8 and 15. The JSON sets no friction, so 0.2 is
    // the default.
    if (GetParam() >= 6) {
        EXPECT_FLOAT_EQ(child->m_friction, 0.2f);
    }

    // Step through two parents; the owner is the object that holds it.
    int owner = -1;
    // Grandchild has no events and Child only a collision, so the search climbs 2, 1, 0 and must
    // report 0 as owner.
    CEvent* step = Find_Event(2, EVENT_STEP, 0, owner);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(owner, 0);
    ASSERT_NE(step->m_code, nullptr);
    EXPECT_EQ(step->m_code->m_pFunc, &s_code[0]);
    // A collision with Base also answers a collision with Base's
    // descendants, and Grandchild inherits it from Child.
    EXPECT_EQ(Find_Event(1, EVENT_COLLISION, 2, owner), child->GetEventDirect(EVENT_COLLISION, 0));
    // The step lookup left 0 in owner, so 1 shows that this lookup wrote it anew.
    EXPECT_EQ(owner, 1);
    EXPECT_NE(grandchild->GetEventRecursive(EVENT_COLLISION, 0), nullptr);
    EXPECT_TRUE(grandchild->HasEventRecursive(EVENT_CREATE, 0));
    // Inheritance runs from parent to child only: Base must not see the event that Child holds.
    EXPECT_FALSE(base->HasEventRecursive(EVENT_COLLISION, 0));
    EXPECT_TRUE(grandchild->IsDecendentOf(0));
    // An object does not count as its own descendant.
    EXPECT_FALSE(base->IsDecendentOf(0));
    EXPECT_TRUE(Object_Prepare());
}

INSTANTIATE_TEST_SUITE_P(ObjectLoadVersions, ObjectLoad, ::testing::Values(5, 8, 15));

// Each case spoils one field of a packed chunk (version 15 layout).
struct BadCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    // Gets the whole packed file and the offset of the OBJT body, and overwrites a field in place;
    // the file keeps its size.
    std::function<void(std::vector<uint8_t>&, size_t body)> spoil;
};

class ObjectLoadBad : public ObjectTest, public ::testing::WithParamInterface<BadCase> {};

// The body is a count followed by one word per object, the file offset of its entry. For object 1
// that word is at body + 8, the one EntryPastFile overwrites.
size_t EntryOf(const std::vector<uint8_t>& f, size_t body, int object)
{
    return WordAt(f, body + 4 + 4 * static_cast<size_t>(object));
}

// Offset of the first event entry of a type of an object.
size_t EventOf(const std::vector<uint8_t>& f, size_t body, int object, int type)
{
    // In the version 15 entry the offsets of the event lists start at 84, one word per type, so
    // the list for type 3 is found at 84 + 12 = 96. The list itself is a count followed by offsets
    // of event entries, hence the + 4 below for the first.
    const size_t list = WordAt(f, EntryOf(f, body, object) + 80 + 4 + 4 * static_cast<size_t>(type));
    return WordAt(f, list + 4);
}

// A refusal must be total: one console line naming the chunk, and no objects left, not even those
// read before the bad field.
TEST_P(ObjectLoadBad, IsRefusedAndLeavesNoObjects)
{
    std::vector<uint8_t> f = Pack(ObjectsJson(15));
    const size_t body = ObjtBody(f);
    GetParam().spoil(f, body);
    // Created after packing, so that the single line counted below can only come from the load.
    runtime_test::ConsoleLines console;
    EXPECT_FALSE(LoadObjects(f, 15));
    ASSERT_EQ(console.lines.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(console.lines[0].rfind("Game data: chunk OBJT: ", 0), 0u) << console.lines[0];
    EXPECT_FALSE(Object_Exists(0));
    EXPECT_EQ(g_ObjectNumber, 0);
}

// Several values sit just outside the allowed range: with three objects and three code entries,
// index 3 is the first invalid one for both. ParentsLoop gives object 0 the parent 2, closing the
// ring 0, 2, 1, 0, while OwnParent is the shortest loop, 2 to itself. Offset 24 of an entry is the
// parent index and offset 0 the name.
const BadCase kBadCases[] = {
    {"CountPastChunk", [](std::vector<uint8_t>& f, size_t body) { PutWord(f, body, 1000); }},
    {"EntryPastFile", [](std::vector<uint8_t>& f, size_t body) { PutWord(f, body + 8, static_cast<uint32_t>(f.size() - 4)); }},
    {"NameWithoutEnd",
     [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EntryOf(f, body, 1), static_cast<uint32_t>(f.size())); }},
    {"PointsPastFile", [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EntryOf(f, body, 0) + 64, 0x10000000); }},
    {"EventTypeListPastFile",
     [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EntryOf(f, body, 0) + 84 + 12, 0xFFFFFFF0u); }},
    {"EventCountPastFile",
     [](std::vector<uint8_t>& f, size_t body) {
         // Four bytes per offset times 0x40000000 is exactly 2^32, which is 0 in 32 bits, so a
         // size check done in 32 bits would let this count through.
         PutWord(f, WordAt(f, EntryOf(f, body, 0) + 84 + 12), 0x40000000);
     }},
    {"EventNumberHuge", [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EventOf(f, body, 0, 3), 0x7FFFFFFF); }},
    {"CollisionWithNoObjectIndex", [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EventOf(f, body, 1, 4), 3); }},
    {"ActionPastFile",
     [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EventOf(f, body, 0, 3) + 4, static_cast<uint32_t>(f.size() - 8)); }},
    {"CodeIndexOutsideTable",
     [](std::vector<uint8_t>& f, size_t body) { PutWord(f, WordAt(f, EventOf(f, body, 0, 3) + 4) + 32, 3); }},
    {"ParentsLoop", [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EntryOf(f, body, 0) + 24, 2); }},
    {"OwnParent", [](std::vector<uint8_t>& f, size_t body) { PutWord(f, EntryOf(f, body, 2) + 24, 2); }},
};

INSTANTIATE_TEST_SUITE_P(ObjectLoadCases, ObjectLoadBad, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// --- Per-event lists and pairs ------------------------------------------

class ObjectList : public ObjectTest {
protected:
    void TearDown() override
    {
        // The collision pairs hold pointers to object records, so they have to go before the base
        // class frees the objects.
        FINALIZE_Object_Lists();
        ObjectTest::TearDown();
    }

    static std::vector<int> Listed(int type, int number)
    {
        // The indexes and their count are kept in two parallel tables. A count of 0 gives an empty
        // vector without reading the list.
        const SObjectEventList& list = obj_has_event[type][number];
        return std::vector<int>(list.objects, list.objects + obj_numb_event[type][number]);
    }
};

TEST_F(ObjectList, EventListsHoldInheritedEventsInIndexOrder)
{
    std::vector<uint8_t> f = Pack(ObjectsJson(15));
    ASSERT_TRUE(LoadObjects(f, 15));
    Create_Object_Lists();
    // Only object 0 has a step event of its own; 1 and 2 are listed because they inherit it.
    EXPECT_EQ(Listed(EVENT_STEP, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Listed(EVENT_CREATE, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(Listed(EVENT_STEP, 1).empty());
    EXPECT_TRUE(Listed(EVENT_COLLISION, 0).empty());  // collisions use the pairs
}

TEST_F(ObjectList, CollisionPairsAreEnteredOnce)
{
    // 3 and 5 collide with each other, 0 with itself.
    std::vector<uint8_t> f = Pack(R"({"objects": [
        {"name": "a", "events": [{"type": 4, "number": 0, "code": 2}]}, {}, {},
        {"events": [{"type": 4, "number": 5, "code": 2}]}, {},
        {"events": [{"type": 4, "number": 3, "code": 2}]}]})");
    ASSERT_TRUE(LoadObjects(f, 15));
    const bool fast = option_use_fast_collision;
    // The pairs checked here are built with fast collision off. The option is global and is put
    // back before the first check that could leave the test early.
    option_use_fast_collision = false;
    CreateColPairs();
    option_use_fast_collision = fast;
    ASSERT_EQ(obj_col_numb, 2);
    const SObjectColPair& self = obj_col_pairs.entries[0];
    const SObjectColPair& pair = obj_col_pairs.entries[1];
    // The lower index comes first: 3 naming 5 and 5 naming 3 both amount to (3, 5). An object that
    // collides with itself still gets its own pair.
    EXPECT_EQ(std::make_pair(self.a, self.b), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(pair.a, pair.b), std::make_pair(3, 5));
    EXPECT_EQ(pair.objectB, Object_Data(5));
    EXPECT_NE(Object_Data(5)->m_flags & kObjectInCollisionPair, 0u);
    EXPECT_EQ(Object_Data(4)->m_flags & kObjectInCollisionPair, 0u);
}

// Deleting Child (the middle of Base <- Child <- Grandchild) must leave no
// instance, parent link, pair or list naming its record; re-parenting moves
// the instances' recursive memberships.
TEST_F(ObjectList, DeleteAndReparentLeaveNoLinkToFreedRecords)
{
    std::vector<uint8_t> f = Pack(ObjectsJson(15));
    ASSERT_TRUE(LoadObjects(f, 15));
    const bool fast = option_use_fast_collision;
    option_use_fast_collision = false;
    Create_Object_Lists();
    option_use_fast_collision = fast;
    auto* ofChild = new CInstance(0, 0, 100001, 1, true);
    auto* ofGrandchild = new CInstance(0, 0, 100002, 2, true);
    CObjectZV* base = Object_Data(0);
    CObjectZV* grandchild = Object_Data(2);
    // Base has no instance of its own; the two are those of Child and Grandchild, counted in every
    // ancestor.
    ASSERT_EQ(base->m_instancesRecursive.Count(), 2);

    // Re-parent Grandchild to Base directly: its instance leaves Child's list.
    grandchild->SetParent(0);
    EXPECT_EQ(Object_Data(1)->m_instancesRecursive.Count(), 1);
    // Unchanged, because Grandchild is still below Base, now without Child between them.
    EXPECT_EQ(base->m_instancesRecursive.Count(), 2);
    // Restores the three-level chain, so that the deletion hits an object with both a parent and a
    // child.
    grandchild->SetParent(1);

    EXPECT_TRUE(Object_Delete(1));
    EXPECT_EQ(ofChild->i_object, nullptr);
    EXPECT_EQ(grandchild->m_parent, nullptr);
    // Both are gone: Child's instance lost its object, and Grandchild's is no longer below Base
    // since its parent link was cut.
    EXPECT_EQ(base->m_instancesRecursive.Count(), 0);
    // Only the deleted index is taken out. Grandchild stays listed although the parent it
    // inherited the step from is gone.
    EXPECT_EQ(Listed(EVENT_STEP, 0), (std::vector<int>{0, 2}));
    for (int i = 0; i < obj_col_numb; ++i) {
        const SObjectColPair& pair = obj_col_pairs.entries[i];
        // A pair that named the deleted object may keep its place and its indexes, but must be
        // marked unused with its pointer cleared. Pairs between other objects must remain in use.
        EXPECT_TRUE(pair.a != 1 && pair.b != 1 ? pair.inUse == 1 : pair.inUse == 0 && pair.objectA == nullptr)
            << pair.a << "," << pair.b;
    }
    // Both instances leave through their own lists only.
    delete ofGrandchild;
    delete ofChild;
    EXPECT_EQ(grandchild->m_instances.Count(), 0);
    EXPECT_EQ(Object_Name(1), std::string("<undefined>"));
}

// --- With-iteration --------------------------------------------------------

class WithIterator : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        Object_Create(0, "a", -1);
        Object_Create(1, "b", 0);
        m_a = new CInstance(0, 0, 100001, 0, true);
        m_b1 = new CInstance(0, 0, 100002, 1, true);
        m_b2 = new CInstance(0, 0, 100003, 1, true);
        // Only m_b2 is entered in the id table, as one target below is looked up by instance id.
        CInstance::ms_ID2Instance.Insert(100003, m_b2);
    }

    void TearDown() override
    {
        // The order matters: the change array and the id table let go of the instances before
        // these are deleted, and the instances go before the base class frees the objects they are
        // linked to. eDelete_Leave removes the table entry without deleting m_b2, which is deleted
        // below.
        g_InstanceChangeArray.setLength(0);
        CInstance::ms_ID2Instance.Delete(100003, eDelete_Leave);
        delete m_a;
        delete m_b1;
        delete m_b2;
        ObjectTest::TearDown();
    }

    static std::vector<CInstance*> Yield(int target, CInstance* self, CInstance* other)
    {
        std::vector<CInstance*> out;
        // A null instance marks the end, so a target without instances yields an empty vector.
        for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) out.push_back(*it);
        return out;
    }

    CInstance* m_a = nullptr;
    CInstance* m_b1 = nullptr;
    CInstance* m_b2 = nullptr;
};

TEST_F(WithIterator, TargetsYieldTheirInstances)
{
    using List = std::vector<CInstance*>;
    EXPECT_EQ(Yield(0, m_a, m_b1), (List{m_a, m_b1, m_b2}));  // the object and its descendants
    EXPECT_EQ(Yield(1, m_a, m_b1), (List{m_b1, m_b2}));
    // -1 yields the self passed in and -2 the other, whatever their objects are.
    EXPECT_EQ(Yield(-1, m_a, m_b1), (List{m_a}));
    EXPECT_EQ(Yield(-2, m_a, m_b1), (List{m_b1}));
    EXPECT_EQ(Yield(-4, m_a, m_b1), List{});  // noone names no object
    EXPECT_EQ(Yield(100003, m_a, m_b1), (List{m_b2}));
    EXPECT_EQ(Yield(100009, m_a, m_b1), List{});
}

TEST_F(WithIterator, PendingChangesToTheObjectFollowItsInstances)
{
    // m_b1 is being changed to object a and is not relinked yet.
    m_b1->i_objindex = 0;
    // Both instances are pending, but only m_b1 now has index 0. It is yielded twice, first
    // through the list of b it is still linked in, then as a pending change. m_b2 is not repeated:
    // its index is 1, and a descendant of the target is not enough here.
    g_InstanceChangeArray.setLength(2);
    g_InstanceChangeArray[0] = m_b2;
    g_InstanceChangeArray[1] = m_b1;
    EXPECT_EQ(Yield(0, nullptr, nullptr), (std::vector<CInstance*>{m_a, m_b1, m_b2, m_b1}));
    // Puts back the index of the object m_b1 is still linked to before TearDown deletes it.
    m_b1->i_objindex = 1;
}

}  // namespace
