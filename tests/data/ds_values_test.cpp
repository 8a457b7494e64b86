// What the ds containers do with one value: the comparison, the grid cell
// arithmetic, and value records written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "data/ds_values.h"
#include "data/memory_stream.h"
#include "ds_test_fixture.h"
#include "value/array.h"
#include "value/console.h"

namespace {

using ds_test::Int32;
using ds_test::Int64;
using ds_test::TextOf;
using ds_test::Undefined;

QXRValue Pointer(void* p)
{
    // The pointer and the kind are set by hand, and the value does not own what it points to; the
    // tests pass addresses of static variables.
    QXRValue v;
    v.ptr = p;
    v.kind = VALUE_PTR;
    return v;
}

// Stores a copy of v at a packed index of an array value.
void SetElement(QXRValue& array, int index, const QXRValue& v)
{
    // The index packs row and column as row * ARRAY_ROW_STRIDE + column, so plain 0 and 1 are the
    // first two cells of row 0.
    ASSIGN_RValue(ARRAY_LVAL_RValue(&array, index), &v);
}

QXRValue Bool(double d)
{
    // The number stays in the real field; the kind alone is changed.
    QXRValue v(d);
    v.kind = VALUE_BOOL;
    return v;
}

}  // namespace

TEST(DsCompare, ThePairsOfKinds)
{
    // These tests run without the ds fixture, so the precision that theprec holds has to be set
    // here.
    DS_SetPrecision(1e-8);
    static int a, b;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QXRValue left, right;
        int expected;
    };
    // With a precision of 1e-8, 1.0 and 1.000000005 differ by 5e-9 and are equal, while 1.00000002
    // is 2e-8 away and greater. Against an int64 the real 5.7 is cut to 5 and matches; against an
    // int32 it keeps its fraction and is greater. The address order of a and b is not known
    // beforehand, so the pointer case picks the lower one at run time.
    const Case cases[] = {
        {"within the precision", 1.0, 1.000000005, 0},
        {"beyond the precision", 1.0, 1.00000002, -1},
        {"NaN within epsilon", nan, 3.0, 0},
        {"real truncated against int64", 5.7, Int64(5), 0},
        {"real against int32 in single precision", 5.7, Int32(5), 1},
        {"int32 ends of the range", Int32(2147483647), Int32(-1), 1},
        {"int64 against real, right truncated", Int64(5), 5.9, 0},
        {"int32 against bool", Int32(1), Bool(1.0), 0},
        {"bool against real", Bool(1.0), 1.0, 0},
        {"two undefined", Undefined(), Undefined(), 0},
        {"undefined against real", Undefined(), 1.0, 1},
        {"real against string", 1.0, QXRValue("1"), -1},
        {"string before string", QXRValue("abc"), QXRValue("abd"), -1},
        {"equal strings", QXRValue("abc"), QXRValue("abc"), 0},
        {"pointers: lower address is greater", Pointer(&a < &b ? &a : &b), Pointer(&a < &b ? &b : &a), 1},
        {"same pointer", Pointer(&a), Pointer(&a), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QXCompareVal(c.left, c.right, theprec), c.expected) << c.what;

    // An empty text and a string without text are equal; a mark is ignored.
    QXRValue empty(""), none(static_cast<const char*>(nullptr)), marked(7.0);
    EXPECT_EQ(QXCompareVal(empty, none, theprec), 0);
    // The mark is a bit added to the kind word, so the comparison has to look past it to see a
    // real.
    marked.kind |= kDsMarkMap;
    EXPECT_EQ(QXCompareVal(marked, QXRValue(7.0), theprec), 0);
    // The same array is equal to itself; two arrays never are.
    QXRValue arrayA, arrayB;
    SetElement(arrayA, 0, 1.0);
    SetElement(arrayB, 0, 1.0);
    QXRValue sameA = arrayA;
    EXPECT_EQ(QXCompareVal(arrayA, sameA, theprec), 0);
    EXPECT_EQ(QXCompareVal(arrayA, arrayB, theprec), 1);
}

TEST(DsCellArithmetic, SetAddMultiply)
{
    QXRValue cell("ab");
    QXRValue text("cd");
    // The first argument selects the operation: 1 stores, 2 adds and 3 multiplies. The result
    // replaces the first cell, so each step here starts from what the one before it left.
    DoOperation(2, &cell, &text);
    EXPECT_EQ(TextOf(cell), "abcd");  // the cell's text first

    QXRValue three(3.0);
    DoOperation(3, &cell, &three);
    EXPECT_EQ(TextOf(cell), "abcd");  // multiplying a text changes nothing
    DoOperation(2, &cell, &three);
    EXPECT_EQ(cell.kind, VALUE_REAL);  // one text, one number: the number
    EXPECT_EQ(cell.val, 3.0);
    QXRValue four(Int32(4));
    // The int32 4 is added to the real 3.0 to give 7.0, and multiplying by 3.0 then gives 21.0.
    DoOperation(2, &cell, &four);
    EXPECT_EQ(cell.val, 7.0);
    DoOperation(3, &cell, &three);
    EXPECT_EQ(cell.val, 21.0);
    DoOperation(1, &cell, &text);
    EXPECT_EQ(TextOf(cell), "cd");
    // A number that is none of the three operations leaves the cell as it is.
    DoOperation(9, &cell, &three);
    EXPECT_EQ(TextOf(cell), "cd");
}

TEST(DsCellArithmetic, JoinedTextsAreNotCut)
{
    // Two texts whose join passes 1,023 bytes keep every byte.
    QXRValue cell(std::string(1000, 'a').c_str());
    QXRValue more(std::string(1000, 'b').c_str());
    DoOperation(2, &cell, &more);
    EXPECT_EQ(TextOf(cell), std::string(1000, 'a') + std::string(1000, 'b'));
}

namespace {

// Writes a value and reads it back in the current layout.
QXRValue RoundTrip(const RValue& value)
{
    CStream stream;
    WriteValue(stream, value);
    // The position after writing is the number of bytes written, so the reader's limit is the end
    // of the record. Nothing left over afterwards shows that reading consumes as many bytes as
    // writing produced.
    DsReader reader(stream.GetMemory(), static_cast<size_t>(stream.GetPosition()));
    QXRValue back;
    EXPECT_TRUE(ReadValue(back, reader, 0));
    EXPECT_EQ(reader.Left(), 0u);
    return back;
}

}  // namespace

TEST(DsValueRecords, EveryKindComesBackEqual)
{
    static int anything;
    QXRValue nested;
    SetElement(nested, 0, "inner");
    QXRValue array;
    SetElement(array, 0, 1.5);
    SetElement(array, 1, nested);                       // an array in an array
    SetElement(array, 2 * ARRAY_ROW_STRIDE + 1, Int32(9));  // row 1 stays empty
    // INT64_MIN + 3 needs more digits than a double holds, so a record that passed through a real
    // would come back changed.
    const QXRValue values[] = {QXRValue(-2.25), QXRValue("t\xc3\xa9xt"), QXRValue(""), Undefined(), Int32(-5),
                               Int64(INT64_MIN + 3), Bool(1.0), Pointer(&anything)};
    for (const QXRValue& v : values) {
        SCOPED_TRACE(v.kind);
        QXRValue back = RoundTrip(v);
        // The kind is checked separately because values of different kinds can compare equal, such
        // as int32 1 and a true bool.
        EXPECT_EQ(back.kind, v.kind);
        EXPECT_EQ(QXCompareVal(back, v, 0.0), 0);
    }
    QXRValue back = RoundTrip(array);
    // Two separate arrays never compare equal, so the array is checked cell by cell.
    ASSERT_EQ(back.kind, VALUE_ARRAY);
    ASSERT_EQ(back.pRefArray->rowCount, 3);
    EXPECT_EQ(back.pRefArray->rows[0].cells[0].val, 1.5);
    const RValue& inner = back.pRefArray->rows[0].cells[1];
    ASSERT_EQ(inner.kind, VALUE_ARRAY);
    EXPECT_EQ(TextOf(inner.pRefArray->rows[0].cells[0]), "inner");
    EXPECT_EQ(back.pRefArray->rows[1].length, 0);
    EXPECT_EQ(back.pRefArray->rows[2].cells[1].v32, 9);
}

TEST(DsValueRecords, KindsWithoutRecordsReadAsUndefined)
{
    test_support::RecordingConsole console;
    test_support::ConsoleRoute route(dbg_csol, console);
    QXRValue object;
    object.kind = VALUE_NULL;
    CStream stream;
    WriteValue(stream, object);
    WriteValue(stream, QXRValue(4.0));
    EXPECT_TRUE(console.Has("Attempting to WriteValue for unsupported type 12\n"));
    // One reader serves both records: the real 4.0 can be read only if the first record ends where
    // the reader expects.
    DsReader reader(stream.GetMemory(), static_cast<size_t>(stream.GetPosition()));
    QXRValue first, second;
    EXPECT_TRUE(ReadValue(first, reader, 0));
    EXPECT_TRUE(ReadValue(second, reader, 0));
    EXPECT_EQ(first.kind, VALUE_UNDEFINED);
    EXPECT_TRUE(console.Has("Attempting to ReadValue for unsupported type 12\n"));
    EXPECT_EQ(second.val, 4.0);  // the stream kept its place
}
