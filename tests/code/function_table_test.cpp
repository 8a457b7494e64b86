// The built-in function table: registration, lookup by name, the id space
// shared with scripts and extension functions, and reading records back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "code/function_table.h"
#include "code/game_data.h"
#include "value/rvalue.h"

namespace {

// Each stub below stores a different number through this, so the value read back from a call tells
// which body a record holds.
void SetResult(RValue& result, double value)
{
    result.val = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void F_One(RValue& result, CInstance*, CInstance*, int, RValue*) { SetResult(result, 1); }
void F_Two(RValue& result, CInstance*, CInstance*, int, RValue*) { SetResult(result, 2); }
void F_Three(RValue& result, CInstance*, CInstance*, int, RValue*) { SetResult(result, 3); }

// Calls the body stored for id and gives its result.
double CallById(int id)
{
    RValue result;
    // The start value is one that no stub returns, so a body that stores nothing shows up as -1
    // instead of passing for a real result.
    SetResult(result, -1);
    // The id is used as a plain index with no range check, so it must be that of a registered
    // record. An id such as 499999 has no record here and must not be passed in.
    the_functions[id].routine(result, nullptr, nullptr, 0, nullptr);
    return result.val;
}

// Code_Function_Find, checking that its result and the id agree.
int FindId(const char* name)
{
    // The start value differs from -1 on purpose. If a failed lookup left the id alone, found
    // would be false while id != -1 is true, and the check below would fail.
    int id = 12345;
    bool found = Code_Function_Find(name, &id);
    EXPECT_EQ(found, id != -1) << (name != nullptr ? name : "(null)");
    return id;
}

// The table and g_fQXC are globals shared by all tests. Emptying the table after each test lets
// the next one count its ids from 0, and restoring the flag keeps a test that switches it from
// changing later lookups.
class FunctionTable : public ::testing::Test {
protected:
    void SetUp() override { m_savedQXC = g_fQXC; }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_fQXC = m_savedQXC;
    }

private:
    bool m_savedQXC = false;
};

TEST_F(FunctionTable, RegistrationOrderGivesIdsFromZero)
{
    EXPECT_EQ(the_functions, nullptr);
    Function_Add("first", F_One, 2, false);
    Function_Add("second", F_Two, -1, true);
    Function_Add("third", F_Three, 0, false);

    ASSERT_EQ(the_numb, 3);
    // The first registration makes room for 500 records at once, so three functions leave the
    // capacity at 500.
    EXPECT_EQ(g_CurrentMaxLength, 500);
    EXPECT_EQ(FindId("first"), 0);
    EXPECT_EQ(FindId("second"), 1);
    EXPECT_EQ(FindId("third"), 2);
    EXPECT_EQ(CallById(2), 3);

    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argCount = 0;
    // A start value that is neither 0 nor 1 shows that the flag output is really written, as a
    // number made from the record's bool.
    int flag = 7;
    Code_Function_GET_the_function(1, &name, &routine, &argCount, &flag);
    EXPECT_EQ(name, the_functions[1].name);  // the record's own field
    EXPECT_STREQ(name, "second");
    EXPECT_EQ(routine, &F_Two);
    EXPECT_EQ(argCount, -1);
    EXPECT_EQ(flag, 1);
    // Outputs passed as null are skipped. The flag still holds 1 from the call before, so reading
    // 0 proves that this call wrote it.
    Code_Function_GET_the_function(0, nullptr, nullptr, nullptr, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(the_functions[0].reserved, -1);
}

TEST_F(FunctionTable, GrowthBy500KeepsEarlierRecords)
{
    // One buffer is reused for every name, so the lookups further down succeed only if each record
    // keeps its own copy of the text.
    char name[32];
    for (int i = 0; i < 500; ++i) {
        std::snprintf(name, sizeof(name), "fn_%d", i);
        Function_Add(name, (i % 2) != 0 ? F_Two : F_One, i % 7, false);
    }
    EXPECT_EQ(g_CurrentMaxLength, 500);
    // Records 0 to 499 fill the first block exactly. This 501st one forces the growth from 500 to
    // 1000.
    Function_Add("fn_500", F_Three, 1, false);
    EXPECT_EQ(g_CurrentMaxLength, 1000);
    EXPECT_EQ(the_numb, 501);

    // The ids are both ends and the middle of the first block, and the first record after the
    // growth.
    for (int i : {0, 1, 250, 499, 500}) {
        std::snprintf(name, sizeof(name), "fn_%d", i);
        EXPECT_EQ(FindId(name), i);
        EXPECT_STREQ(the_functions[i].name, name);
    }
    EXPECT_EQ(CallById(0), 1);
    // Odd ids were given F_Two, so 499 returns 2. Its argument count is 499 % 7 = 2, since 7 * 71
    // = 497.
    EXPECT_EQ(CallById(499), 2);
    EXPECT_EQ(CallById(500), 3);
    EXPECT_EQ(Function_GetArguments(499), 499 % 7);
}

TEST_F(FunctionTable, LookupIsExactAndCaseSensitive)
{
    Function_Add("draw_sprite", F_One, 4, false);
    Function_Add("draw_sprite_ext", F_Two, 9, false);

    struct Case {
        const char* name;
        int id;
    };
    // The first name is a prefix of the second, so a match by prefix would confuse them. The
    // misses differ by case, by one missing character or by a space at either end, and empty and
    // null names must give -1 too.
    const Case cases[] = {
        {"draw_sprite", 0}, {"draw_sprite_ext", 1}, {"Draw_Sprite", -1}, {"DRAW_SPRITE", -1},
        {"draw_sprit", -1}, {"draw_sprite ", -1}, {" draw_sprite", -1}, {"", -1}, {nullptr, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindId(c.name), c.id) << (c.name != nullptr ? c.name : "(null)");
}

TEST_F(FunctionTable, FirstOfTwoEqualNamesWinsAndIsTheOneReplaced)
{
    // Registered first so that the pair gets ids 1 and 2, and a lookup that wrongly fell back to 0
    // would be noticed.
    Function_Add("other_fn", F_Three, 0, false);
    Function_Add("twice", F_One, 1, false);
    Function_Add("twice", F_Two, 2, true);

    EXPECT_EQ(FindId("twice"), 1);
    Function_Replace("twice", F_Three);
    EXPECT_EQ(CallById(1), 3);
    EXPECT_EQ(CallById(2), 2);
    // Only the body changes: count, flag and id stay.
    EXPECT_EQ(Function_GetArguments(1), 1);
    // The values kept are those of record 1, count 1 and flag false. Its twin has count 2 and flag
    // true, so a mix-up would show.
    EXPECT_FALSE(the_functions[1].flag);
    EXPECT_EQ(FindId("twice"), 1);

    // A name that is not found, or null, changes no record: the three bodies still give 3, 3 and
    // 2.
    Function_Replace("unknown", F_Two);
    Function_Replace(nullptr, F_Two);
    EXPECT_EQ(CallById(0), 3);
    EXPECT_EQ(CallById(1), 3);
    EXPECT_EQ(CallById(2), 2);
}

TEST_F(FunctionTable, LongNameKeepsItsFirst63Characters)
{
    std::string longName(70, 'x');
    // Index 62 is the 63rd character, the last one kept. Making it differ from the rest means the
    // 63-character lookup also checks that the cut falls in the right place.
    longName[62] = 'y';
    Function_Add(longName.c_str(), F_One, 0, false);

    EXPECT_EQ(std::strlen(the_functions[0].name), 63u);
    EXPECT_EQ(FindId(longName.substr(0, 63).c_str()), 0);
    // The name searched for is not shortened, so all 70 characters are compared with the 63 stored
    // and do not match.
    EXPECT_EQ(FindId(longName.c_str()), -1);
}

TEST_F(FunctionTable, ScriptExecuteHasItsOwnIdInByteCodeMode)
{
    Function_Add("show_debug_message", F_One, 1, false);
    Function_Add("script_execute", F_Two, -1, false);

    g_fQXC = false;
    // With g_fQXC off, the name gives the fixed id although its record sits at index 1. With the
    // flag on, the lookup gives that index.
    EXPECT_EQ(FindId("script_execute"), FUNCTION_ID_SCRIPT_EXECUTE);
    EXPECT_EQ(FindId("script_execute"), 499999);
    g_fQXC = true;
    EXPECT_EQ(FindId("script_execute"), 1);
}

TEST_F(FunctionTable, ArgumentCountsOfEveryIdRange)
{
    Function_Add("takes_three", F_One, 3, false);
    Function_Add("takes_any", F_Two, -1, false);

    struct Case {
        int id;
        int count;
    };
    // A count of -1 means any number of arguments, while -100 means that the id names no function.
    // The rows sit on both sides of each border between the ranges.
    const Case cases[] = {
        {0, 3},         {1, -1},       // built-ins: their records
        {-5, -100},     {-1, -100},    // negative ids name nothing
        {2, -100},      {99999, -100},  // built-in ids beyond the table
        {100000, -1},   {100005, -1},  {499998, -1},  // scripts take any number
        {499999, -1},                  // script_execute
        {500000, -100}, {500007, -100},  // no extension function is loaded
    };
    for (const Case& c : cases) EXPECT_EQ(Function_GetArguments(c.id), c.count) << c.id;
    EXPECT_EQ(FUNCTION_ID_SCRIPT_BASE, 100000);
    EXPECT_EQ(FUNCTION_ID_EXTENSION_BASE, 500000);
}

TEST_F(FunctionTable, InvalidIdLeavesRecordOutputsUntouched)
{
    Function_Add("only", F_One, 5, true);
    for (int id : {-1, 1, 100000, 499999, 500000}) {
        // All four start values differ from those of the one record, so a write for any of these
        // ids would show. Id 1 is the first past the end of the table.
        const char* name = "untouched";
        TRoutine routine = F_Three;
        int argCount = 42;
        int flag = 42;
        Code_Function_GET_the_function(id, &name, &routine, &argCount, &flag);
        EXPECT_STREQ(name, "untouched") << id;
        EXPECT_EQ(routine, &F_Three) << id;
        EXPECT_EQ(argCount, 42) << id;
        EXPECT_EQ(flag, 42) << id;
    }
}

TEST_F(FunctionTable, UnknownNamesAndEmptyTable)
{
    // No array exists yet at this point, so both the lookup and the argument count have to cope
    // with a null table.
    EXPECT_EQ(FindId("anything"), -1);
    EXPECT_EQ(Function_GetArguments(0), -100);
    Function_Add("known", F_One, 0, false);
    EXPECT_EQ(FindId("unknown"), -1);
    // script_execute is unknown in compiled mode when not registered.
    g_fQXC = true;
    EXPECT_EQ(FindId("script_execute"), -1);
}

TEST_F(FunctionTable, BuiltInIdsStayBelowTheScriptRange)
{
    char name[32];
    for (int i = 0; i < FUNCTION_ID_SCRIPT_BASE; ++i) {
        std::snprintf(name, sizeof(name), "f%d", i);
        Function_Add(name, F_One, 0, false);
    }
    // The loop uses up ids 0 to 99999. One more record would get 100000, the first script id, so
    // the registration is dropped and the count stays as it is.
    Function_Add("one_too_many", F_Two, 0, false);
    EXPECT_EQ(the_numb, FUNCTION_ID_SCRIPT_BASE);
    EXPECT_EQ(FindId("one_too_many"), -1);
    EXPECT_EQ(FindId("f99999"), 99999);
}

TEST_F(FunctionTable, FinalizeEmptiesTheTable)
{
    Function_Add("gone", F_One, 0, false);
    FINALIZE_Code_Function();
    EXPECT_EQ(the_functions, nullptr);
    EXPECT_EQ(the_numb, 0);
    // The capacity returns to 0 together with the pointer and the count, so the refill below
    // starts over and gives id 0 again.
    EXPECT_EQ(g_CurrentMaxLength, 0);
    EXPECT_EQ(FindId("gone"), -1);
    // The table can be filled again afterwards.
    Function_Add("again", F_Two, 0, false);
    EXPECT_EQ(FindId("again"), 0);
}

}  // namespace
