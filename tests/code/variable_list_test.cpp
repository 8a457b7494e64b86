// Variable lists: four chained buckets over a shared free store, lookups by
// id, name and value, the console dump of values.
#include <gtest/gtest.h>

#include <string>

#include "code/variable_list.h"
#include "code/variable_names.h"
#include "real_value.h"
#include "config/options.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/rvalue.h"
#include "recording_console.h"

namespace {

// Takes over the value it is given and frees it after printing, so callers don't free what they
// pass in.
std::string Printed(RValue v)
{
    test_support::RecordingConsole con;
    OutputValue(&con, &v);
    FREE_RValue(&v);
    return con.Text();
}

// Counts matches that don't overlap, since each search resumes after the last hit: "1" occurs
// twice in "1 ,1". The piece must not be empty, or the search would stay where it is.
size_t Occurrences(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// Two lists, because the free store is shared between lists and some rules only show with a second
// one. Both are cleared before the finalizer of the store runs.
class VariableListTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The option is global, so it is put back for the tests that follow.
        option_variableerrors = false;
        list.Clear();
        other.Clear();
        FINALIZE_Variable_List();
        FINALIZE_Code_Variable();
    }
    CVariableList list;
    CVariableList other;
};

TEST_F(VariableListTest, MissingIdReadsZeroOrTheErrorMarkerByOption)
{
    struct Case {
        bool option;
        bool expected;
        double value;
    };
    for (const Case& c : {Case{false, true, 0.0}, Case{true, false, 12345678.9}}) {
        option_variableerrors = c.option;
        RValue result;
        // Starts as a string so that the checks can tell a value written by GetVar from one left
        // untouched.
        QXSetString(&result, "old");
        EXPECT_EQ(list.GetVar(42, ARRAY_INDEX_NO_INDEX, &result), c.expected);
        EXPECT_EQ(result.kind, VALUE_REAL);
        EXPECT_DOUBLE_EQ(result.val, c.value);
    }
    // Reading a missing id must not create an entry for it.
    EXPECT_EQ(list.m_count, 0);
}

TEST_F(VariableListTest, SetVarWithAnIndexMakesTheEntryAndTheArray)
{
    RValue seven = Real(7);
    // The index packs row 1, column 2. One call creates both the entry and the array, since id 5
    // doesn't exist yet.
    list.SetVar(5, 1 * ARRAY_ROW_STRIDE + 2, &seven);
    ASSERT_TRUE(list.Exists(5));
    EXPECT_EQ(list.m_count, 1);
    EXPECT_EQ(KIND_RValue(&list.Find(5)->m_value), VALUE_ARRAY);
    RValue got = Real(0);
    EXPECT_TRUE(list.GetVar(5, 1 * ARRAY_ROW_STRIDE + 2, &got));
    EXPECT_DOUBLE_EQ(got.val, 7);
    // An element past the array's end is out of range, and says so.
    EXPECT_FALSE(list.GetVar(5, 9 * ARRAY_ROW_STRIDE, &got));
    EXPECT_TRUE(g_fIndexOutOfRange);
    // A later plain write replaces the whole value.
    RValue one = Real(1);
    list.SetVar(5, ARRAY_INDEX_NO_INDEX, &one);
    EXPECT_TRUE(list.GetVar(5, ARRAY_INDEX_NO_INDEX, &got));
    // The failed read above left the flag raised; a successful access lowers it again.
    EXPECT_FALSE(g_fIndexOutOfRange);
    EXPECT_DOUBLE_EQ(got.val, 1);
    EXPECT_EQ(list.m_count, 1);
}

TEST_F(VariableListTest, TheLaterOfTwoEqualKeysIsFoundAndDumpedFirst)
{
    // Alloc only prepares an entry. It isn't in a list until Add, and Add doesn't look for an
    // equal key, so both entries end up in the list.
    RVariable* first = CVariableList::Alloc(8);
    first->m_value = Real(1);
    RVariable* second = CVariableList::Alloc(8);
    second->m_value = Real(2);
    list.Add(first);
    list.Add(second);
    list.Init(8);  // an existing entry is left alone
    EXPECT_EQ(list.m_count, 2);
    // The newer entry sits ahead of the older one in its chain, so it hides it from lookups.
    EXPECT_EQ(list.Find(8), second);
    test_support::RecordingConsole con;
    list.Dump(con);
    // Asked from the name function, so the expected text matches whatever name id 8 is given.
    const std::string name = Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_INSTANCE, 8);
    EXPECT_EQ(con.Text(), name + "(8) = 2\n" + name + "(8) = 1\n");
}

TEST_F(VariableListTest, DumpNamesIdsAndStringKeys)
{
    const int id = Variable_FindName("speed_bonus");
    RValue two = Real(2.5);
    list.SetVar(id, ARRAY_INDEX_NO_INDEX, &two);
    RVariable* named = CVariableList::Alloc("title");
    QXSetString(&named->m_value, "hi");
    list.Add(named);
    EXPECT_EQ(list.Find("title"), named);
    // Keys match as whole strings; sharing a beginning isn't enough.
    EXPECT_EQ(list.Find("titles"), nullptr);
    test_support::RecordingConsole con;
    list.Dump(con);
    // Buckets in order: the id's bucket (id & 3 = 0) before the name's.
    const std::string idLine = "speed_bonus(" + std::to_string(id) + ") = 2.500000\n";
    EXPECT_NE(con.Text().find(idLine), std::string::npos);
    EXPECT_NE(con.Text().find("title = \"hi\"\n"), std::string::npos);
    // The total length shows that the dump holds these two lines and nothing else. Their order
    // isn't checked here.
    EXPECT_EQ(con.Text().size(), idLine.size() + std::string("title = \"hi\"\n").size());
}

TEST_F(VariableListTest, ValueKeysMatchByValue)
{
    RValue key;
    QXSetString(&key, "door");
    RVariable* byString = CVariableList::Alloc(&key);
    list.Add(byString);
    RValue five = Real(5);
    RVariable* byNumber = CVariableList::Alloc(&five);
    list.Add(byNumber);

    RValue probe;
    // A separate string with the same text, so finding the entry depends on the content and not on
    // sharing one string.
    QXSetString(&probe, "door");
    EXPECT_EQ(list.Find(&probe), byString);
    EXPECT_EQ(list.Find(&five), byNumber);
    RValue six = Real(6);
    EXPECT_EQ(list.Find(&six), nullptr);
    FREE_RValue(&probe);
    FREE_RValue(&key);
}

TEST_F(VariableListTest, FreedEntriesAreReusedUndefined)
{
    RVariable* e = CVariableList::Alloc(3);
    QXSetString(&e->m_value, "held");
    list.Add(e);
    // Remove does more than unlink: the entry goes to the shared free store, with its key and
    // value reset to undefined.
    list.Remove(e);
    EXPECT_EQ(list.m_count, 0);
    EXPECT_EQ(list.Find(3), nullptr);
    EXPECT_EQ(CVariableList::ms_freeEntries, e);
    EXPECT_EQ(e->m_key.kind, VALUE_UNDEFINED);
    EXPECT_EQ(e->m_value.kind, VALUE_UNDEFINED);

    // A value key reuses the entry and keeps its undefined value.
    RValue key = Real(1);
    EXPECT_EQ(CVariableList::Alloc(&key), e);
    EXPECT_EQ(e->m_value.kind, VALUE_UNDEFINED);
    EXPECT_EQ(CVariableList::ms_freeEntries, nullptr);
    // This entry was not added to a list, so Clear in TearDown wouldn't reach it.
    CVariableList::Free(e);
}

TEST_F(VariableListTest, RemovingAnEntryOfAnotherListChangesNothing)
{
    // Both entries have key 4, so each list has one in the same bucket. Remove therefore has to go
    // by the entry itself, not by its key.
    RVariable* mine = CVariableList::Alloc(4);
    RVariable* theirs = CVariableList::Alloc(4);
    list.Add(mine);
    other.Add(theirs);
    list.Remove(theirs);
    EXPECT_EQ(list.m_count, 1);
    EXPECT_EQ(other.m_count, 1);
    EXPECT_EQ(other.Find(4), theirs);
    // The free store stays empty. Had the entry been freed while still linked in the other list,
    // Alloc could hand it out a second time.
    EXPECT_EQ(CVariableList::ms_freeEntries, nullptr);
    list.Remove(nullptr);
    EXPECT_EQ(list.m_count, 1);
}

TEST_F(VariableListTest, ClearOntoACallersChainThenSplice)
{
    // With id & 3 picking the bucket, 1 and 5 share bucket 1 and 2 lies alone in bucket 2. The
    // clear must therefore join chains of different lengths.
    for (int id : {1, 2, 5}) list.Init(id);
    RVariable* head = nullptr;
    RVariable* tail = nullptr;
    list.Clear(&head, &tail);
    EXPECT_EQ(list.m_count, 0);
    EXPECT_EQ(list.Find(1), nullptr);
    // Given a head and a tail, Clear hands the entries to the caller instead of the free store.
    EXPECT_EQ(CVariableList::ms_freeEntries, nullptr);
    int chained = 0;
    for (RVariable* e = head; e != nullptr; e = e->m_pNextFree) {
        ++chained;
        if (e->m_pNextFree == nullptr) {
            // The tail has to be the true last entry, because the splice below writes through it;
            // a wrong tail would lose part of the chain.
            EXPECT_EQ(e, tail);
        }
    }
    EXPECT_EQ(chained, 3);
    // The collector's splice: the whole chain joins the store at once.
    tail->m_pNextFree = CVariableList::ms_freeEntries;
    CVariableList::ms_freeEntries = head;
    EXPECT_EQ(CVariableList::Alloc(9), head);
    CVariableList::Free(head);
}

TEST_F(VariableListTest, AssignCopiesEveryEntryWithChainsReversed)
{
    RValue v = Real(0);
    // Ids 0, 4 and 8 fall into bucket 0 and 1 into bucket 1, which gives a chain long enough to
    // show its order.
    for (int id : {0, 4, 8, 1}) {
        v.val = id * 10;
        other.SetVar(id, ARRAY_INDEX_NO_INDEX, &v);
    }
    // Present only before the copy, to show that Assign replaces the contents rather than merging
    // them.
    list.Init(77);
    list.Assign(&other);
    EXPECT_EQ(list.m_count, 4);
    EXPECT_FALSE(list.Exists(77));
    // Bucket 0 of the source is 8, 4, 0; the copy is 0, 4, 8.
    std::string order;
    for (RVariable* e = list.m_buckets[0]; e != nullptr; e = e->m_pNext) order += std::to_string(e->m_key.v32) + ",";
    EXPECT_EQ(order, "0,4,8,");
    RValue got = Real(0);
    EXPECT_TRUE(list.GetVar(8, ARRAY_INDEX_NO_INDEX, &got));
    EXPECT_DOUBLE_EQ(got.val, 80);
    // Assigning a list to itself must not clear the source before it is copied.
    list.Assign(&list);
    EXPECT_EQ(list.m_count, 4);
}

TEST(VariableListOutput, ValuesPrintByKind)
{
    RValue str;
    QXSetString(&str, "abc");
    RValue noText;
    // A string value made from a null pointer prints as empty quotes.
    QXSetString(&noText, nullptr);
    auto make = [](uint32_t kind, int64_t payload) {
        RValue v;
        v.v64 = payload;
        v.flags = 0;
        v.kind = kind;
        return v;
    };
    RValue i32 = make(VALUE_INT32, 0);
    i32.v32 = -7;
    // A bool keeps its truth in val, as a double, so it is set there and not through the integer
    // payload.
    RValue boolTrue = make(VALUE_BOOL, 0);
    boolTrue.val = 1.0;
    RValue flagged = Real(3);
    flagged.kind |= 0x01000000;  // a flag bit in the kind word: not a number any more
    // Whole reals print without decimals, but 1e10, which is above the 32-bit range, gets six. The
    // last kinds in the table have no text and print nothing.
    const struct {
        RValue v;
        const char* text;
    } cases[] = {
        {Real(3.0), "3"},
        {Real(-2.0), "-2"},
        {Real(3.5), "3.500000"},
        {Real(1e10), "10000000000.000000"},
        {str, "\"abc\""},
        {noText, "\"\""},
        {i32, "-7"},
        {make(VALUE_INT64, -9000000000LL), "-9000000000"},
        {boolTrue, "true"},
        {make(VALUE_BOOL, 0), "false"},
        {make(VALUE_UNDEFINED, 0), "undefined"},
        {make(VALUE_UNSET, 0), "unset"},
        {make(VALUE_OBJECT, 0), "[[Object]]"},
        {make(VALUE_VEC3, 0), ""},
        {make(VALUE_NULL, 0), ""},
        {flagged, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Printed(c.v), c.text) << c.text;
}

TEST(VariableListOutput, ArraysStopAtThirtyRowsOfThirty)
{
    RValue array = Real(0);
    RValue item = Real(1);
    // Fills 40 rows of 40 with ones, ten more each way than the dump prints, so both limits are
    // reached.
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 40; ++col) SET_RValue(&array, &item, row * ARRAY_ROW_STRIDE + col);
    const std::string text = Printed(array);
    EXPECT_EQ(text.rfind("{ { 1 ,1", 0), 0u);
    // 30 rows of 30 items make 900 printed ones.
    EXPECT_EQ(Occurrences(text, "1"), 900u);
    EXPECT_EQ(Occurrences(text, " ... },  "), 30u);
    // One mark for each of the 30 rows cut short, and one more for the rows left out.
    EXPECT_EQ(Occurrences(text, " ... "), 31u);
    EXPECT_EQ(text.substr(text.size() - 11), "},   ...  }");
    RValue small = Real(0);
    RValue two = Real(2);
    // Writing index 1 turns the real into an array of one row. Element 0 wasn't written by this
    // call and prints as 0.
    SET_RValue(&small, &two, 1);
    EXPECT_EQ(Printed(small), "{ { 0 ,2},   }");
    RValue none;
    // An array value without an array behind it must print as empty braces rather than be
    // followed.
    none.pRefArray = nullptr;
    none.flags = 0;
    none.kind = VALUE_ARRAY;
    EXPECT_EQ(Printed(none), "{  }");
}

}  // namespace
