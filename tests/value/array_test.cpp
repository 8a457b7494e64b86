// Arrays of values: packed indices, growth, copy on write, reads out of
// range, and the two builders.
#include <gtest/gtest.h>

#include <climits>

#include "value/array.h"
#include "value/rvalue.h"
#include "value_test_support.h"

using namespace value_test;

namespace {

// Fixture that puts the range-report globals into a known state before each test and offers short
// ways to write a number at a packed index and to look at the record behind a value.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 12345 is a value that none of the range checks expects, so a matching tuple proves that
        // the call under test wrote all four numbers itself.
        g_fIndexOutOfRange = false;
        g_nIndexOutOfRange1 = g_nIndexOutOfRange2 = g_nMaxIndexRange1 = g_nMaxIndexRange2 = 12345;
    }
    // The out-of-range globals as one tuple.
    static std::tuple<bool, int, int, int, int> OutOfRange()
    {
        return {g_fIndexOutOfRange, g_nIndexOutOfRange1, g_nIndexOutOfRange2, g_nMaxIndexRange1,
                g_nMaxIndexRange2};
    }
    static void Set(RValue* dst, double number, int index)
    {
        QXRValue value(number);
        SET_RValue(dst, &value, index);
    }
    // Follows the pointer without looking at the kind, so the value must already hold an array
    // with a record. Tests that are unsure assert the kind first.
    static const RefDynamicArrayOfRValue& Record(const RValue& v) { return *v.pRefArray; }
};

// Packs a row and a column into one index. With the stride of 32000, Index(2, 1) is 64001. A
// column at or above the stride would spill into the next row.
int Index(int row, int column) { return row * ARRAY_ROW_STRIDE + column; }

}  // namespace

TEST_F(ArrayTest, WriteElementFiveOfFreshVariable)
{
    QXRValue v;
    Set(&v, 9.0, 5);
    ASSERT_EQ(v.kind, VALUE_ARRAY);
    EXPECT_EQ(Owner(v), &v);
    EXPECT_EQ(RefCount(v), 1);
    ASSERT_EQ(Record(v).rowCount, 1);
    // Column 5 needs cells 0 to 5, so the length is 6. The skipped cells are the number 0, not
    // undefined.
    ASSERT_EQ(Record(v).rows[0].length, 6);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(Record(v).rows[0].cells[c].kind, VALUE_REAL);
        EXPECT_EQ(Record(v).rows[0].cells[c].val, 0.0);
    }
    EXPECT_EQ(Record(v).rows[0].cells[5].val, 9.0);
}

TEST_F(ArrayTest, SecondRowIndexMakesEmptyRowsBefore)
{
    QXRValue v;
    Set(&v, 1.0, Index(0, 0));
    // A row that is only passed over gets an entry in the row table but no block for cells: its
    // length is 0 and its pointer null.
    Set(&v, 4.0, Index(2, 1));
    ASSERT_EQ(Record(v).rowCount, 3);
    EXPECT_EQ(Record(v).rows[1].length, 0);
    EXPECT_EQ(Record(v).rows[1].cells, nullptr);
    ASSERT_EQ(Record(v).rows[2].length, 2);
    EXPECT_EQ(Record(v).rows[2].cells[0].val, 0.0);
    EXPECT_EQ(Record(v).rows[2].cells[1].val, 4.0);

    // The same jump, but from a variable that holds no array yet, so row 0 has to come out empty
    // as well.
    QXRValue empty;
    Set(&empty, 4.0, Index(2, 1));
    EXPECT_EQ(Record(empty).rows[0].length, 0);
    EXPECT_EQ(Record(empty).rows[1].length, 0);
    EXPECT_EQ(Record(empty).rows[2].length, 2);
}

TEST_F(ArrayTest, PackedIndexSplitsTowardZero)
{
    QXRValue v;
    Set(&v, 1.0, 32001);  // row 1, column 1
    EXPECT_EQ(Record(v).rowCount, 2);
    EXPECT_EQ(Record(v).rows[1].length, 2);

    QXRValue result;
    // Integer division cuts toward zero: -32000 / 32000 is row -1 with remainder 0. The report
    // gives the row count 2 as the row limit, and -1 as the column limit because there is no such
    // row to measure.
    EXPECT_FALSE(GET_RValue(&result, &v, -32000));  // row -1, column 0
    EXPECT_EQ(OutOfRange(), std::make_tuple(true, -1, 0, 2, -1));
}

TEST_F(ArrayTest, WriteThroughNonOwnerCopiesFirst)
{
    QXRValue owner;
    Set(&owner, 1.0, 0);
    QXRValue other(owner);
    RefDynamicArrayOfRValue* shared = owner.pRefArray;
    // Copying the value shares the record and raises its count to 2, while the first variable
    // stays the owner.
    ASSERT_EQ(shared->refcount.load(), 2);

    // The writer is not the owner, so it receives a copy of its own with count 1 and gives up its
    // reference to the shared record, whose count falls from 2 to 1.
    Set(&other, 2.0, 0);
    EXPECT_NE(other.pRefArray, shared);
    EXPECT_EQ(RefCount(other), 1);
    EXPECT_EQ(Owner(other), &other);
    EXPECT_EQ(shared->refcount.load(), 1);
    EXPECT_EQ(owner.pRefArray->rows[0].cells[0].val, 1.0);
    EXPECT_EQ(other.pRefArray->rows[0].cells[0].val, 2.0);
}

TEST_F(ArrayTest, WriteThroughOwnerChangesItForBoth)
{
    QXRValue owner;
    Set(&owner, 1.0, 0);
    QXRValue other(owner);
    // Ownership decides about copying, not the reference count. The owner writes in place even
    // though the count is 2, so the other holder sees the 3 too.
    Set(&owner, 3.0, 0);
    EXPECT_EQ(owner.pRefArray, other.pRefArray);
    EXPECT_EQ(other.pRefArray->rows[0].cells[0].val, 3.0);
    EXPECT_EQ(RefCount(owner), 2);
}

TEST_F(ArrayTest, CopyGivesInnerArraysWithoutOwnerTheNewCell)
{
    QXRValue inner;
    Set(&inner, 5.0, 0);
    QXRValue outer;
    SET_RValue(&outer, &inner, 0);
    QXRValue text("s");
    SET_RValue(&outer, &text, 1);
    // Clearing the owner leaves the inner array free to be adopted, which makes visible which cell
    // the copy hands it to.
    inner.pRefArray->owner.store(nullptr);

    outer.pRefArray->refcount.fetch_add(1);  // the reference that the copy takes over
    RefDynamicArrayOfRValue* copy = CopyRefArrayAndUnref(outer.pRefArray, &outer);
    // The call used up the extra reference taken above, so the count of the source is back at 1.
    EXPECT_EQ(RefCount(outer), 1);
    // Holding the copy in a plain RValue lets the test release it with FREE_RValue at a chosen
    // point and then look at the counts.
    RValue copied = Raw(VALUE_ARRAY);
    copied.pRefArray = copy;
    EXPECT_EQ(RefCount(copied), 1);
    // The three holders are the variable, the cell in the source array and the cell in the copy.
    // The text is counted the same way, and freeing the copy takes both back to 2.
    EXPECT_EQ(RefCount(inner), 3);
    EXPECT_EQ(Owner(inner), &copy->rows[0].cells[0]);
    EXPECT_EQ(RefCount(text), 3);
    FREE_RValue(&copied);
    EXPECT_EQ(RefCount(inner), 2);
    EXPECT_EQ(RefCount(text), 2);
    EXPECT_EQ(CopyRefArrayAndUnref(nullptr, &outer), nullptr);
}

TEST_F(ArrayTest, ReadRowBeyondRowCount)
{
    QXRValue v;
    Set(&v, 1.0, Index(1, 0));  // two rows
    // The result starts out as a string to show that a failed read replaces it with the number 0
    // instead of leaving the old content.
    QXRValue result("old text");
    EXPECT_FALSE(GET_RValue(&result, &v, Index(3, 4)));
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.val, 0.0);
    EXPECT_EQ(OutOfRange(), std::make_tuple(true, 3, 4, 2, -1));
}

TEST_F(ArrayTest, ReadColumnBeyondRowLength)
{
    QXRValue v;
    Set(&v, 1.0, 3);  // row 0 of length 4
    QXRValue result;
    EXPECT_FALSE(GET_RValue(&result, &v, 7));
    // Row 0 exists this time, so the report carries real limits: 1 row, and length 4 for that row.
    EXPECT_EQ(OutOfRange(), std::make_tuple(true, 0, 7, 1, 4));
}

TEST_F(ArrayTest, ReadExistingElementAndWholeArray)
{
    QXRValue v;
    QXRValue text("cell");
    SET_RValue(&v, &text, 2);
    QXRValue result(1.5);
    EXPECT_TRUE(GET_RValue(&result, &v, 2));
    EXPECT_EQ(result.pRefString, text.pRefString);
    // The variable, the array cell and the result share one string record, so reading an element
    // adds a reference and does not copy the text.
    EXPECT_EQ(RefCount(text), 3);
    EXPECT_FALSE(g_fIndexOutOfRange);

    v.pRefArray->owner.store(nullptr);
    QXRValue whole;
    EXPECT_TRUE(GET_RValue(&whole, &v, ARRAY_INDEX_NO_INDEX));
    EXPECT_EQ(whole.pRefArray, v.pRefArray);
    EXPECT_EQ(Owner(v), &v);  // the source took the ownerless record first
}

TEST_F(ArrayTest, NegativeWriteStoresNothing)
{
    QXRValue v;
    Set(&v, 1.0, 0);
    // -5 splits into row 0 and column -5. The row is valid, so the refusal rests on the column
    // alone, and the report names the row count 1 and the length 1.
    Set(&v, 2.0, -5);
    EXPECT_EQ(OutOfRange(), std::make_tuple(true, 0, -5, 1, 1));
    EXPECT_EQ(Record(v).rows[0].length, 1);
    EXPECT_EQ(Record(v).rows[0].cells[0].val, 1.0);
}

TEST_F(ArrayTest, LvalOfEmptyArrayCreatesFirstElement)
{
    QXRValue empty;
    empty.kind = VALUE_ARRAY;
    empty.pRefArray = ARRAY_RefAlloc(&empty);  // a record without rows
    // Asking for a writable cell has to create row 0 and its first cell here, since the record has
    // no rows to point into.
    RValue* cell = ARRAY_LVAL_RValue(&empty, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->kind, VALUE_REAL);
    EXPECT_EQ(cell->val, 0.0);
    EXPECT_EQ(Record(empty).rowCount, 1);
    EXPECT_EQ(Record(empty).rows[0].length, 1);
    EXPECT_EQ(Owner(empty), &empty);

    // A negative index cannot be created, so callers must be ready for a null pointer even from
    // the creating lookup.
    EXPECT_EQ(ARRAY_LVAL_RValue(&empty, -1), nullptr);

    // The kind says array but no record was assigned, so the lookup has to make the record as well
    // as the row and the cell.
    QXRValue noRecord;
    noRecord.kind = VALUE_ARRAY;
    ASSERT_NE(ARRAY_LVAL_RValue(&noRecord, 0), nullptr);
    EXPECT_EQ(Record(noRecord).rows[0].length, 1);
}

TEST_F(ArrayTest, LvalSeparatesSharedArray)
{
    QXRValue a;
    Set(&a, 1.0, 0);
    QXRValue b(a);
    // The caller may write through the returned pointer, so a value that is not the owner gets its
    // own copy before the pointer is handed out, just as for a write.
    RValue* cell = ARRAY_LVAL_RValue(&b, 0);
    EXPECT_NE(b.pRefArray, a.pRefArray);
    EXPECT_EQ(cell, &b.pRefArray->rows[0].cells[0]);
    EXPECT_EQ(RefCount(a), 1);
}

TEST_F(ArrayTest, IndexedWriteTurnsStringIntoArray)
{
    QXRValue text("was a string");
    QXRValue v(text);
    ASSERT_EQ(RefCount(text), 2);
    Set(&v, 1.0, 0);
    EXPECT_EQ(v.kind, VALUE_ARRAY);
    // Turning the variable into an array has to release its old string, which takes the count from
    // 2 back to 1.
    EXPECT_EQ(RefCount(text), 1);
}

TEST_F(ArrayTest, IndexedWriteOfAValueIntoItself)
{
    // s[1] = s, s a string: the string lands in the new array.
    QXRValue s("me");
    // Source and destination are the same variable, so the string must be held before the variable
    // is turned into an array.
    SET_RValue(&s, &s, 1);
    ASSERT_EQ(s.kind, VALUE_ARRAY);
    const RValue& cell = Record(s).rows[0].cells[1];
    ASSERT_EQ(cell.kind, VALUE_STRING);
    EXPECT_STREQ(cell.pRefString->get(), "me");
    // A count of 1 shows that the cell is the only holder left. A reference forgotten during the
    // conversion would show up as 2.
    EXPECT_EQ(cell.pRefString->m_refCount.load(), 1);
}

TEST_F(ArrayTest, WriteFromACellOfTheGrowingRow)
{
    // a[9] = a[0]: the source cell moves when the row grows.
    QXRValue a;
    QXRValue text("moved");
    SET_RValue(&a, &text, 0);
    // The source pointer leads into the block that has to grow from 1 to 10 cells. Reading it
    // after the old block is gone would use freed memory, so the value has to be secured first.
    SET_RValue(&a, &a.pRefArray->rows[0].cells[0], 9);
    ASSERT_EQ(Record(a).rows[0].length, 10);
    EXPECT_EQ(Record(a).rows[0].cells[9].pRefString, text.pRefString);
    EXPECT_EQ(RefCount(text), 3);
}

TEST_F(ArrayTest, AppendingOneAtATimeMovesTheRowRarely)
{
    // a[i] = i for 10,000 i: the row keeps its exact length, the cells
    // between a write and the last length read as 0, and the block moves a
    // few dozen times, not once per element.
    QXRValue a;
    int moves = 0;
    const RValue* cells = nullptr;
    for (int i = 0; i < 10000; ++i) {
        Set(&a, i, i);
        ASSERT_EQ(Record(a).rows[0].length, i + 1);
        // The first block counts as a move because the pointer starts out null. A block that is
        // enlarged at the same address does not count.
        if (Record(a).rows[0].cells != cells) ++moves;
        cells = Record(a).rows[0].cells;
    }
    // Doubling from 1 would reach 10,000 cells with about 15 blocks, so the limit also leaves room
    // for a smaller growth factor, while one move per element would fail at once.
    EXPECT_LT(moves, 40);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(Record(a).rows[0].cells[i].val, i);

    // A gap inside the spare cells reads as 0; a copy holds only the length.
    QXRValue b;
    Set(&b, 1.0, 0);
    Set(&b, 3.0, 2);
    ASSERT_EQ(Record(b).rows[0].length, 3);
    EXPECT_EQ(Record(b).rows[0].cells[1].kind, VALUE_REAL);
    EXPECT_EQ(Record(b).rows[0].cells[1].val, 0.0);
    QXRValue c;
    SET_RValue(&c, &b, ARRAY_INDEX_NO_INDEX);
    // The variable c shares the record that b owns, so this write copies first. The length of b
    // stays 3 while c grows to 4.
    Set(&c, 4.0, 3);
    EXPECT_EQ(Record(b).rows[0].length, 3);
    ASSERT_EQ(Record(c).rows[0].length, 4);
    EXPECT_EQ(Record(c).rows[0].cells[2].val, 3.0);
    EXPECT_EQ(Record(c).rows[0].cells[3].val, 4.0);
}

TEST_F(ArrayTest, NonArrayWithIndexReportsAndCopies)
{
    ErrorCapture errors;
    QXRValue number(4.0);
    QXRValue result;
    // The read still succeeds after the report: the index is ignored and the number itself is
    // copied to the result.
    EXPECT_TRUE(GET_RValue(&result, &number, 3));
    EXPECT_EQ(errors.OnlyMessage(), "trying to index a variable which is not an array");
    EXPECT_EQ(ExitStatuses(), std::vector<int>{1});
    EXPECT_EQ(result.val, 4.0);
}

TEST_F(ArrayTest, RvalFindsOnlyExistingElements)
{
    QXRValue v;
    Set(&v, 8.0, Index(1, 2));
    RValue* cell = ARRAY_RVAL_RValue(&v, Index(1, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->val, 8.0);
    // Row 1 has length 3 and there are 2 rows, so these lookups fall just past the end. Unlike the
    // ARRAY_LVAL_RValue lookup, this one answers null and creates nothing.
    EXPECT_EQ(ARRAY_RVAL_RValue(&v, Index(1, 3)), nullptr);
    EXPECT_EQ(ARRAY_RVAL_RValue(&v, Index(2, 0)), nullptr);
    EXPECT_EQ(ARRAY_RVAL_RValue(&v, -1), nullptr);
    QXRValue number(1.0);
    EXPECT_EQ(ARRAY_RVAL_RValue(&number, 0), nullptr);

    ErrorCapture errors;
    // An unset value is reported in addition to the null answer.
    RValue unset = Raw(VALUE_UNSET);
    EXPECT_EQ(ARRAY_RVAL_RValue(&unset, 0), nullptr);
    EXPECT_EQ(errors.OnlyMessage(), "ARRAY argument is unset");
}

TEST_F(ArrayTest, WholeValueAssignment)
{
    QXRValue a;
    Set(&a, 1.0, 0);
    QXRValue b;
    Set(&b, 2.0, 0);
    a.pRefArray->owner.store(nullptr);
    RefDynamicArrayOfRValue* old = b.pRefArray;
    // The old array of b has no other holder, so assigning over it must free that record as well
    // as share the new one.
    SET_RValue(&b, &a, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(b.pRefArray, a.pRefArray);
    EXPECT_EQ(Owner(a), &a);  // the source became the owner, not b
    EXPECT_EQ(RefCount(a), 2);
    (void)old;  // freed by the assignment (the live-block check would see it)
}

TEST_F(ArrayTest, IndexedWriteAdoptsAnOwnerlessArray)
{
    // b = a; a goes out of scope; b[0] = 5; c = b; c[0] = 9. The write
    // through b, now the array's only holder, makes b its owner, so c's
    // write copies the array instead of changing b's.
    QXRValue b;
    {
        QXRValue a;
        Set(&a, 1.0, 0);
        SET_RValue(&b, &a, ARRAY_INDEX_NO_INDEX);
    }
    // The end of the inner scope destroys the owner. The record lives on through the reference of
    // b, but its owner is cleared so that it does not point at a dead variable.
    ASSERT_EQ(Owner(b), nullptr);
    Set(&b, 5.0, 0);
    EXPECT_EQ(Owner(b), &b);
    QXRValue c;
    SET_RValue(&c, &b, ARRAY_INDEX_NO_INDEX);
    Set(&c, 9.0, 0);

    QXRValue read;
    EXPECT_TRUE(GET_RValue(&read, &b, 0));
    EXPECT_EQ(read.val, 5.0);
    EXPECT_TRUE(GET_RValue(&read, &c, 0));
    EXPECT_EQ(read.val, 9.0);
    EXPECT_NE(b.pRefArray, c.pRefArray);
}

TEST_F(ArrayTest, HighestPackedIndex)
{
    // Taken outside the inner scope, so the later comparison also covers what the destructor of
    // the variable releases.
    int64_t before = LiveBlocks();
    {
        QXRValue v;
        // 67108 * 32000 is 2147456000, and the remaining 27647 is the column, so the highest index
        // needs 67109 rows and a last row of 27648 cells.
        Set(&v, 1.0, INT_MAX);  // row 67108, column 27647
        EXPECT_EQ(Record(v).rowCount, 67109);
        EXPECT_EQ(Record(v).rows[67108].length, 27648);
        EXPECT_EQ(Record(v).rows[67108].cells[27647].val, 1.0);
        Set(&v, 1.0, INT_MIN + 1);  // row -67108: refused
        EXPECT_EQ(g_nIndexOutOfRange1, -67108);
        EXPECT_EQ(Record(v).rowCount, 67109);
    }
    EXPECT_EQ(LiveBlocks(), before);
}

TEST_F(ArrayTest, CreateArrayOfNumbers)
{
    RValue result = Raw(VALUE_UNDEFINED);
    CreateArray(&result, 3, 1.0, 2.5, -3.0);
    ASSERT_EQ(result.kind, VALUE_ARRAY);
    EXPECT_EQ(Owner(result), &result);
    ASSERT_EQ(Record(result).rowCount, 1);
    ASSERT_EQ(Record(result).rows[0].length, 3);
    EXPECT_EQ(Record(result).rows[0].cells[1].val, 2.5);
    EXPECT_EQ(Record(result).rows[0].cells[2].kind, VALUE_REAL);
    FREE_RValue(&result);

    RValue empty = Raw(VALUE_UNDEFINED);
    CreateArray(&empty, 0);
    // A count of 0 still gives one row, of length 0, unlike a bare ARRAY_RefAlloc record, which
    // has no rows.
    EXPECT_EQ(Record(empty).rowCount, 1);
    EXPECT_EQ(Record(empty).rows[0].length, 0);
    FREE_RValue(&empty);
}

TEST_F(ArrayTest, CreateArrayOfNumbersAndTexts)
{
    RValue result = Raw(VALUE_UNDEFINED);
    // Each element is passed as a pair of number and text, and a null text selects the number. The
    // pairs (1.0, null), (0.0, "two") and (3.0, null) therefore give 1, "two" and 3.
    CreateArrayValOrString(&result, 3, 1.0, static_cast<const char*>(nullptr), 0.0, "two", 3.0,
                           static_cast<const char*>(nullptr));
    const ArrayRow& row = Record(result).rows[0];
    ASSERT_EQ(row.length, 3);
    EXPECT_EQ(row.cells[0].kind, VALUE_REAL);
    EXPECT_EQ(row.cells[0].val, 1.0);
    ASSERT_EQ(row.cells[1].kind, VALUE_STRING);
    EXPECT_STREQ(row.cells[1].pRefString->get(), "two");
    EXPECT_EQ(row.cells[2].val, 3.0);
    FREE_RValue(&result);
}
