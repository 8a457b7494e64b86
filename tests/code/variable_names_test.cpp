// The variable name tables: global, instance and local slot names, the
// flat list, ids, lookups by name and by id, and the reader of the local
// names in the game data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/variable_names.h"
#include "game_bytes.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "code/game_data.h"
#include "value/array_class.h"
#include "value/console.h"
#include "recording_console.h"

namespace {

// Returned for an id that can't be named. It differs from the null given for an empty slot below
// the count, and the tests keep the two apart.
constexpr const char* kUnknown = "<unknown variable>";

using test_support::ExitStatuses;

// Stands in for the process exit, so a fatal load error is recorded and the test can go on to look
// at the tables. The abort flag is cleared because the process lives on.
void RecordExit(int status)
{
    test_support::RecordExit(status);
    aborterror = false;
}

// The name tables are global, so TearDown finalizes them and each test builds its own with
// Code_Variable_Init.
class VariableNamesTest : public ::testing::Test {
protected:
    // With this option on, names are looked up per scope. With it off, ids are named from the flat
    // list whatever the scope.
    void SetUp() override { g_subFunctionsOption = true; }

    void TearDown() override
    {
        for (QXObjectBase* object : m_objects) QXObjectBase::Free(object);
        QXObjectBase::FreeAll();
        FINALIZE_Code_Variable();
        g_subFunctionsOption = false;
        // Some tests point g_pGlobal at an object from NewObject, which has just been freed, so
        // the earlier pointer is put back.
        g_pGlobal = m_savedGlobal;
        g_fJSGarbageCollection = false;
    }

    // The objects have no slots because the name lookups only need to know which object is asked.
    // The fixture keeps them and frees them in TearDown.
    QXObjectBase* NewObject()
    {
        m_objects.push_back(QXObjectBase::Alloc(0, static_cast<int>(VALUE_UNSET), false));
        return m_objects.back();
    }

    // Makes a null name comparable as text, since building a std::string from a null pointer is
    // undefined.
    static std::string Name(const char* name) { return name != nullptr ? name : "(null)"; }

private:
    std::vector<QXObjectBase*> m_objects;
    QXObjectBase* m_savedGlobal = g_pGlobal;
};

TEST_F(VariableNamesTest, GlobalNameAtItsSlot)
{
    // The first argument sizes the global names and the second the instance names.
    Code_Variable_Init(10, 8, 0);
    EXPECT_EQ(Code_Variable_Find_Set("score", VARIABLE_SCOPE_GLOBAL, 3), 100003);
    // The count is the highest slot used plus one, so a single name at slot 3 gives 4 and leaves
    // slots 0 to 2 empty.
    EXPECT_EQ(g_VarNamesGlobal.Count(), 4);
    EXPECT_EQ(g_VarNamesGlobal.Get(2), nullptr);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("score"), 3);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("lives"), -1);
    EXPECT_EQ(Name(Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_GLOBAL, 100003)), "score");
    // An empty slot below the count has no name; the count is the limit.
    EXPECT_EQ(Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_GLOBAL, 100002), nullptr);
    EXPECT_STREQ(Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_GLOBAL, 100004), kUnknown);
    // A slot outside the array the chunk's count sized is refused.
    EXPECT_EQ(Code_Variable_Find_Set("far", VARIABLE_SCOPE_GLOBAL, 10), -1);
    EXPECT_EQ(Code_Variable_Find_Set("neg", VARIABLE_SCOPE_GLOBAL, -2), -1);
    // The refused names must not have moved the count.
    EXPECT_EQ(g_VarNamesGlobal.Count(), 4);
}

TEST_F(VariableNamesTest, InstanceSlotBeyondTheArrayLivesInTheHashOnly)
{
    Code_Variable_Init(0, 4, 0);
    EXPECT_EQ(Code_Variable_Find_Set("hp", VARIABLE_SCOPE_INSTANCE, 1), 100001);
    // Slot 20 is past the array of 4, yet it is accepted: instance names also go into a hash,
    // whereas a global in this position is refused.
    EXPECT_EQ(Code_Variable_Find_Set("far", VARIABLE_SCOPE_INSTANCE, 20), 100020);
    EXPECT_EQ(Code_Variable_Find_Set("arguments", VARIABLE_SCOPE_INSTANCE, kArgumentsSlot), 100000 + kArgumentsSlot);
    // Only "hp" at slot 1 is in the array, so the count is 2. The names beyond it neither count
    // nor enlarge the array.
    EXPECT_EQ(g_VarNamesInstance.Count(), 2);
    EXPECT_EQ(g_VarNamesInstance.Capacity(), 4);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("far"), 20);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("arguments"), kArgumentsSlot);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("hp"), 1);
    // Named again through the array, and beyond it through the hash.
    EXPECT_EQ(Name(Variable_GetName_Scope(nullptr, VARIABLE_SCOPE_INSTANCE, 100001)), "hp");
    for (int scope : {int{VARIABLE_SCOPE_INSTANCE}, -9, -11, 100005})
        EXPECT_EQ(Name(Variable_GetName_Scope(nullptr, scope, 100020)), "far") << scope;
    EXPECT_STREQ(Variable_GetName_Scope(nullptr, VARIABLE_SCOPE_INSTANCE, 100021), kUnknown);
    EXPECT_STREQ(Variable_GetName_Scope(nullptr, -3, 100001), kUnknown);  // not a scope that names
    // Recording a name again moves it to its new slot.
    EXPECT_EQ(Code_Variable_Find_Set("far", VARIABLE_SCOPE_INSTANCE, 21), 100021);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("far"), 21);
}

TEST_F(VariableNamesTest, LookupScopeFindsGlobalThenInstanceThenBuiltIn)
{
    Code_Variable_Init(4, 4, 0);
    Code_Variable_Find_Set("hp", VARIABLE_SCOPE_GLOBAL, 1);
    // The same name at a different slot in each table, so the id that comes back tells which table
    // was searched first.
    Code_Variable_Find_Set("hp", VARIABLE_SCOPE_INSTANCE, 2);
    Code_Variable_Find_Set("stamina", VARIABLE_SCOPE_INSTANCE, 3);
    // The slot passed in plays no part in the result: 100001 is the global's own slot, found
    // before the instance's slot 2.
    EXPECT_EQ(Code_Variable_Find_Set("hp", VARIABLE_SCOPE_LOOKUP, -6), 100001);
    EXPECT_EQ(Code_Variable_Find_Set("stamina", VARIABLE_SCOPE_LOOKUP, -6), 100003);
    EXPECT_EQ(Code_Variable_Find_Set("nowhere", VARIABLE_SCOPE_LOOKUP, -6), -1);  // no built-in either
    EXPECT_EQ(New_Code_Variable_Find("stamina"), 100003);
    EXPECT_EQ(New_Code_Variable_Find("nowhere"), -1);
    // Any other scope stores nothing and gives the slot's id.
    EXPECT_EQ(Code_Variable_Find_Set("i", VARIABLE_SCOPE_LOCAL, 2), 100002);
    // The local's name wasn't recorded, although the call above returned an id for it.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("i"), -1);
}

TEST_F(VariableNamesTest, NewInstanceNameTakesTheFirstFreeSlotForEveryInstance)
{
    Code_Variable_Init(0, 8, 0);
    Code_Variable_Find_Set("a", VARIABLE_SCOPE_INSTANCE, 0);
    // Names at 0 and 2 leave a hole at slot 1 for the first new name.
    Code_Variable_Find_Set("c", VARIABLE_SCOPE_INSTANCE, 2);
    QXObjectBase* first = NewObject();
    QXObjectBase* second = NewObject();

    // The plain find must not allocate; only the FindAlloc variant below gives the name a slot.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(first, "b"), -1);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(first, "b"), 1);  // the empty slot
    // A second object gets the same slot, because the instance names are one table shared by the
    // objects and not kept per object.
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(second, "b"), 1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(second, "b"), 1);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(second, "d"), 3);  // then the end
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(first, "c"), 2);
    EXPECT_EQ(g_VarNamesInstance.Count(), 4);
    EXPECT_EQ(Name(Variable_GetName_Scope(nullptr, VARIABLE_SCOPE_INSTANCE, 100003)), "d");
}

TEST_F(VariableNamesTest, NewInstanceNameNeverTakesASlotTheHashGaveAnotherName)
{
    // The array has room for two names, so the four new ones below force it to grow past slot 3.
    Code_Variable_Init(0, 2, 0);
    Code_Variable_Find_Set("far", VARIABLE_SCOPE_INSTANCE, 3);  // beyond the array
    QXObjectBase* object = NewObject();
    std::vector<int> slots;
    for (const char* name : {"w", "x", "y", "z"}) slots.push_back(Code_Variable_FindAlloc_Slot_From_Name(object, name));
    // Slots 0 and 1 fit, 2 comes with the growth, 3 is passed over because the hash gives it to
    // "far", and the last name lands in 4. Sharing slot 3 would make two variables overwrite each
    // other.
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 4}));
    // After the growth the array names slot 3 as well, so looking up by slot and by name agree.
    EXPECT_EQ(Name(g_VarNamesInstance.Get(3)), "far");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, "far"), 3);
}

TEST_F(VariableNamesTest, GlobalObjectUsesGlobalNamesOnlyWithoutTheCollector)
{
    Code_Variable_Init(2, 8, 0);
    Code_Variable_Find_Set("level", VARIABLE_SCOPE_GLOBAL, 0);
    // Slot 0 as a global and slot 5 as an instance variable, so the slot returned shows which
    // table served the lookup.
    Code_Variable_Find_Set("level", VARIABLE_SCOPE_INSTANCE, 5);
    g_pGlobal = NewObject();

    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(g_pGlobal, "level"), 0);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(g_pGlobal, "music"), 1);
    // The array was sized for two names. This path enlarges it, whereas Code_Variable_Find_Set
    // refuses a global slot outside it.
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(g_pGlobal, "volume"), 2);  // grows past the chunk's count
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("volume"), 2);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("volume"), -1);

    g_fJSGarbageCollection = true;
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(g_pGlobal, "level"), 5);
    // "music" was recorded only among the globals, so once the collector is on even the global
    // object can't find it.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(g_pGlobal, "music"), -1);
}

TEST_F(VariableNamesTest, InitResizesTheArraysAndStartsAnEmptyHash)
{
    Code_Variable_Init(4, 4, 0);
    Code_Variable_Find_Set("g0", VARIABLE_SCOPE_GLOBAL, 0);
    Code_Variable_Find_Set("g3", VARIABLE_SCOPE_GLOBAL, 3);
    Code_Variable_Find_Set("i1", VARIABLE_SCOPE_INSTANCE, 1);

    // Shrinks the globals from 4 to 2 and grows the instance names from 4 to 6, to cover both
    // directions in one call.
    Code_Variable_Init(2, 6, 0);
    EXPECT_EQ(g_VarNamesGlobal.Capacity(), 2);
    EXPECT_EQ(g_VarNamesGlobal.Count(), 2);  // the name beyond the new capacity is gone
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("g0"), 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Global_Name("g3"), -1);
    EXPECT_EQ(g_VarNamesInstance.Capacity(), 6);
    EXPECT_EQ(Name(g_VarNamesInstance.Get(1)), "i1");
    // The array still names slot 1 as "i1", but looking up the slot by name goes through the hash,
    // which starts empty. The name has to be recorded again to be found.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("i1"), -1);  // the hash is new
}

TEST_F(VariableNamesTest, FlatListAddsEachNameOnce)
{
    // The NoAlloc variant leaves the list as it is, so the name still gets the first id, 100000,
    // on the next line.
    EXPECT_EQ(Variable_FindNameNoAlloc("speed"), -1);
    const int id = Variable_FindName("speed");
    EXPECT_EQ(id, 100000);
    EXPECT_EQ(Variable_FindName("speed"), id);
    EXPECT_EQ(VarNumb, 1);
    // This call also adds a missing name, as the second id and the count of 2 show.
    EXPECT_EQ(Code_Variable_Find("facing"), 100001);
    EXPECT_EQ(Variable_FindNameNoAlloc("facing"), 100001);
    EXPECT_EQ(VarNumb, 2);
    EXPECT_STREQ(Variable_GetName(100001), "facing");
    EXPECT_STREQ(Variable_GetName(99999), kUnknown);
    EXPECT_STREQ(Variable_GetName(100002), kUnknown);
    // Older game data names every id from the flat list.
    g_subFunctionsOption = false;
    EXPECT_STREQ(Variable_GetName_Scope(nullptr, VARIABLE_SCOPE_GLOBAL, 100000), "speed");
}

// Game data holding names, and a local-name block built after them.
class VariableNamesLocalTest : public VariableNamesTest {
protected:
    void SetUp() override
    {
        VariableNamesTest::SetUp();
        // Routes the fatal exit to the recorder above; otherwise a refused block would end the
        // whole test program.
        g_pfnErrorExit = &RecordExit;
        g_fNoErrorWindow = true;
        // The recorded statuses outlive a single test, so leftovers are removed before any are
        // compared.
        ExitStatuses().clear();
    }

    void TearDown() override
    {
        // The game data in use is this fixture's own buffer, so it is let go before the buffer is
        // destroyed.
        test_support::ForgetGameData();
        g_fNoErrorWindow = false;
        g_pfnErrorExit = std::exit;
        aborterror = false;
        VariableNamesTest::TearDown();
    }

    // Puts a name into the game data and returns its offset.
    uint32_t AddName(const char* name)
    {
        // The offset is the size before the append. The terminating zero is stored too, because
        // the reader needs it to find where the name ends.
        const uint32_t offset = static_cast<uint32_t>(m_data.size());
        m_data.insert(m_data.end(), name, name + std::strlen(name) + 1);
        return offset;
    }
    // Appends the word lowest byte first, so 7 becomes the bytes 7, 0, 0, 0.
    void Word(std::vector<unsigned char>& block, uint32_t word)
    {
        for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(word >> (8 * i)));
    }
    bool Read(const std::vector<unsigned char>& block, size_t length)
    {
        // Registered on each read, because adding names may have moved the vector's storage since
        // the last one.
        test_support::UseAsGameData(m_data);
        return Code_Variable_Read_Local_Names(block.data(), length);
    }
    bool Read(const std::vector<unsigned char>& block) { return Read(block, block.size()); }

    // Two functions: "scr_move" with the locals "dx" and "dy", and
    // "scr_idle" without locals.
    std::vector<unsigned char> GoodBlock()
    {
        // Names go into the data before the block is built, since the block refers to them by
        // offset.
        const uint32_t move = AddName("scr_move");
        const uint32_t dx = AddName("dx");
        const uint32_t dy = AddName("dy");
        const uint32_t idle = AddName("scr_idle");
        std::vector<unsigned char> block;
        // The layout is the function count, then for each function its local count, its name and a
        // slot and name pair for each local. Here that is nine words, 36 bytes, and the bad cases
        // below count on these positions.
        for (uint32_t word : {2u, 2u, move, 7u, dx, 3u, dy, 0u, idle}) Word(block, word);
        return block;
    }

    std::vector<unsigned char> m_data = std::vector<unsigned char>(16, 0);  // offset 0 means no name
    test_support::RecordingConsole m_console;  // the release console: one line a report

private:
    // Declared after m_console, which it refers to, so it is built later and destroyed earlier
    // than the console.
    test_support::ConsoleRoute m_route{rel_csol, m_console};
};

TEST_F(VariableNamesLocalTest, LocalNamesByPositionPerFunction)
{
    ASSERT_TRUE(Read(GoodBlock()));
    EXPECT_EQ(g_numFunctionsForLocalVars, 2);
    for (int scope : {int{VARIABLE_SCOPE_LOCAL}, -12}) {
        // Position j holds the j-th name; the slot words are not used.
        EXPECT_EQ(Name(Variable_GetName_Scope("scr_move", scope, 100000)), "dx");
        EXPECT_EQ(Name(Variable_GetName_Scope("scr_move", scope, 100001)), "dy");
        EXPECT_STREQ(Variable_GetName_Scope("scr_move", scope, 100002), kUnknown);
        EXPECT_STREQ(Variable_GetName_Scope("scr_idle", scope, 100000), kUnknown);
        EXPECT_STREQ(Variable_GetName_Scope("scr_none", scope, 100000), kUnknown);
    }
    EXPECT_EQ(m_console.lines.size(), 0u);

    // A new block replaces the lists.
    std::vector<unsigned char> block;
    for (uint32_t word : {1u, 1u, AddName("scr_jump"), 0u, AddName("height")}) Word(block, word);
    ASSERT_TRUE(Read(block));
    EXPECT_EQ(Name(Variable_GetName_Scope("scr_jump", VARIABLE_SCOPE_LOCAL, 100000)), "height");
    // The first block's functions are gone rather than kept beside the new one.
    EXPECT_STREQ(Variable_GetName_Scope("scr_move", VARIABLE_SCOPE_LOCAL, 100000), kUnknown);
}

// One defect applied to a good block: a replaced word, a shortened block or a name without its
// end. The fields of the other defects hold values that change nothing.
struct BadBlockCase {
    const char* name;
    int word;          // index of the word to replace, -1 for none
    uint32_t value;    // its new value
    size_t cutBytes;   // bytes taken off the block's end
    bool dropNameEnd;  // the game data ends inside the last name
};

class VariableNamesBadLocalBlock : public VariableNamesLocalTest, public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(VariableNamesBadLocalBlock, IsRefusedAndKeepsThePreviousLists)
{
    const BadBlockCase& c = GetParam();
    // Loads good lists first, so there is something that the refused block could damage.
    ASSERT_TRUE(Read(GoodBlock()));
    std::vector<unsigned char> block = GoodBlock();
    if (c.word >= 0) {
        // Word n starts at byte 4 * n and is written lowest byte first, as in Word.
        for (int i = 0; i < 4; ++i) block[4 * c.word + i] = static_cast<unsigned char>(c.value >> (8 * i));
    }
    // The last name added is "scr_idle" at the very end of the data, so dropping one byte removes
    // just its terminating zero.
    if (c.dropNameEnd) m_data.pop_back();

    EXPECT_FALSE(Read(block, block.size() - c.cutBytes));
    // A single report: the reader stops at the first defect instead of going on through the block.
    EXPECT_EQ(m_console.lines.size(), 1u);
    EXPECT_EQ(ExitStatuses(), std::vector<int>{1});  // a load error is fatal
    // The count and the names must both be the old ones; a reader that replaced its lists before
    // checking the whole block would fail here.
    EXPECT_EQ(g_numFunctionsForLocalVars, 2);
    EXPECT_EQ(Name(Variable_GetName_Scope("scr_move", VARIABLE_SCOPE_LOCAL, 100001)), "dy");
}

// The word indices follow GoodBlock: 0 is the function count, 1 the locals of "scr_move", 2 its
// name and 4 its first local's name. A local count of 3 swallows words 7 and 8 as a third pair and
// leaves nothing for the second function. The huge count 0x80000000 times 8 bytes is 0 in 32-bit
// arithmetic, so a size check done that way would let it through. Cutting 36 bytes removes all
// nine words.
INSTANTIATE_TEST_SUITE_P(
    VariableNames, VariableNamesBadLocalBlock,
    ::testing::Values(BadBlockCase{"FunctionCountTooLarge", 0, 3, 0, false},
                      BadBlockCase{"FunctionCountHuge", 0, 0xFFFFFFFFu, 0, false},
                      BadBlockCase{"LocalCountTooLarge", 1, 3, 0, false},
                      BadBlockCase{"LocalCountHuge", 1, 0x80000000u, 0, false},
                      BadBlockCase{"FunctionNameOutsideTheData", 2, 0x7FFFFFF0u, 0, false},
                      BadBlockCase{"LocalNameOutsideTheData", 4, 100000, 0, false},
                      BadBlockCase{"NameWithoutItsEnd", -1, 0, 0, true},
                      BadBlockCase{"BlockCutShort", -1, 0, 2, false},
                      BadBlockCase{"EmptyBlock", -1, 0, 36, false}),
    [](const ::testing::TestParamInfo<BadBlockCase>& info) { return std::string(info.param.name); });

}  // namespace
