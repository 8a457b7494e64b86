// The type tests, typeof and the array built-ins, each called by name
// through the function table, against the worked examples of their
// behaviour: kind tests by the whole kind word, packed indexes reaching
// later rows, out-of-range reports, stores visible to every holder, array
// equality within the math epsilon, creation and overlapping copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "object/builtins_hooks.h"
#include "object/object_base.h"
#include "registration_check.h"
#include "value/builtins_math.h"
#include "value_test_support.h"

namespace {

using value_test::ErrorCapture;
using value_test::ExitStatuses;
using value_test::MakeArray;
using value_test::Raw;
using value_test::RefCount;

// Runs the type and array built-ins through the function table and checks the value they return,
// the arrays they change and the messages they raise. Before a test starts, the table is emptied
// and filled with the type and array block; a test that needs other built-ins registers them
// itself. Arguments are built as QXRValue, passed by name through Call, and the outcome is read
// from the result or straight from the array record. A copied array value shares its record, so a
// store made through one holder is checked through another. ErrorCapture collects the messages
// raised while it is in scope, which lets a test demand one exact message or none.
class TypeArrayBuiltins : public testing::Test {
protected:
    void SetUp() override
    {
        // Names left in the table by an earlier test would shift the indexes and the count that
        // the registration test expects to start from 0, so the table is emptied before it is
        // filled.
        FINALIZE_Code_Function();
        InitTypeArrayFunctions();
    }
    void TearDown() override { FINALIZE_Code_Function(); }

    // Calls the built-in registered under name with args; result starts as
    // the caller prepared it.
    static void Call(const char* name, QXRValue& result, std::vector<QXRValue>& args)
    {
        // A failed ASSERT returns from the enclosing function, which must be void; that is why the
        // result travels by reference here. The failure leaves this helper but not the calling
        // test, which goes on with the result as prepared.
        ASSERT_TRUE(test_support::RunBuiltin(result, name, args)) << name;
    }
    // Takes the arguments by value, so a braced list can be written at the call. The vector dies
    // on return and gives up its references, which matters to the tests that compare reference
    // counts afterwards.
    static QXRValue Call(const char* name, std::vector<QXRValue> args)
    {
        QXRValue result;
        Call(name, result, args);
        return result;
    }

    // A one-row array of numbers.
    static QXRValue Array(std::initializer_list<double> numbers)
    {
        QXRValue a;
        MakeArray(&a, numbers);
        return a;
    }
    // Reads the number without checking the kind, the row or the column, so the cell must be known
    // to exist and to hold a real or bool.
    static double Cell(const RValue& a, int row, int column) { return a.pRefArray->rows[row].cells[column].val; }
    static int Length(const RValue& a, int row) { return a.pRefArray->rows[row].length; }
};

// v64 is cleared before v32 is written, so the payload starts from a known value; clearing it
// afterwards could wipe the number where the two share storage.
QXRValue Int32(int32_t n)
{
    QXRValue v;
    v.v64 = 0;
    v.v32 = n;
    v.kind = VALUE_INT32;
    return v;
}

// Changes the kind word alone and leaves the payload as the constructor made it. With VALUE_ARRAY
// this gives an array value that has no record behind it, a case that several tests below rely on.
QXRValue Kind(uint32_t kind)
{
    QXRValue v;
    v.kind = kind;
    return v;
}

// The position in this list is the expected table index, so a built-in added or moved in the
// registration has to be added or moved here too. The -1 of array_create marks a variable count:
// the tests below call it with none, one and two arguments.
TEST_F(TypeArrayBuiltins, EveryNameIsRegisteredInOrderWithItsArgumentCount)
{
    const struct {
        const char* name;
        int argCount;
    } names[] = {
        {"is_bool", 1},          {"is_real", 1},          {"is_string", 1},         {"is_array", 1},
        {"is_undefined", 1},     {"is_int32", 1},         {"is_int64", 1},          {"is_ptr", 1},
        {"is_vec3", 1},          {"is_vec4", 1},          {"is_matrix", 1},         {"typeof", 1},
        {"array_length_1d", 1},  {"array_length_2d", 2},  {"array_height_2d", 1},   {"array_get", 2},
        {"array_set", 3},        {"array_set_pre", 3},    {"array_set_post", 3},    {"array_get_2D", 3},
        {"array_set_2D", 4},     {"array_set_2D_pre", 4}, {"array_set_2D_post", 4}, {"array_equals", 2},
        {"array_create", -1},    {"array_copy", 5},
    };
    // Fatal on purpose: the loop below reads records 0 to 25, and with a shorter table it would
    // look at entries that were not registered.
    ASSERT_EQ(the_numb, 26);
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(names[i].name);
        ASSERT_NO_FATAL_FAILURE(test_support::ExpectRecord(i, names[i].name, names[i].argCount, 0));
    }
}

// The math area is 116 names: the random block follows array_copy at once,
// and the array literal's hook is not among them (the object runtime
// registers it after the service built-ins).
TEST_F(TypeArrayBuiltins, TheMathAreaHoldsItsFourBlocksAndNothingElse)
{
    // SetUp has already registered 26 names; they are dropped so that the count below covers
    // InitMathFunctions alone.
    FINALIZE_Code_Function();
    InitMathFunctions();
    EXPECT_EQ(the_numb, 116);
    int copy = -1, random = -1, hook = -1;
    ASSERT_TRUE(Code_Function_Find("array_copy", &copy));
    ASSERT_TRUE(Code_Function_Find("random", &random));
    EXPECT_EQ(copy, 25);
    EXPECT_EQ(random, 26);
    EXPECT_FALSE(Code_Function_Find("@@NewZVLArray@@", &hook));
}

// Runs 11 tests over 14 values. Values 0 to 10 have one matching test apiece; the last three, an
// object, an unset value and a real with a marked kind word, must get 0 from every test. The
// marked real would pass is_real if the kind were masked to its low bits before comparing.
TEST_F(TypeArrayBuiltins, KindTestsCompareTheWholeKindWord)
{
    QXRValue object;
    QXSetInstance(&object);
    QXRValue a = Array({1});
    std::vector<QXRValue> values = {
        QXRValue(1.5), QXRValue(true), QXRValue("s"), a, QXRValue(), Int32(3), QXRValue(int64_t{3}),
        Kind(VALUE_PTR), Kind(VALUE_VEC3), Kind(VALUE_VEC4), Kind(VALUE_VEC44), object, Kind(VALUE_UNSET),
        // A number whose kind word carries a mark above the low 24 bits.
        Kind(VALUE_REAL | 0x80000000u),
    };
    // Each test answers 1 for exactly one of the values above.
    const struct {
        const char* name;
        size_t yes;
    } tests[] = {
        {"is_real", 0},  {"is_bool", 1},  {"is_string", 2}, {"is_array", 3}, {"is_undefined", 4}, {"is_int32", 5},
        {"is_int64", 6}, {"is_ptr", 7},   {"is_vec3", 8},   {"is_vec4", 9},  {"is_matrix", 10},
    };
    ErrorCapture errors;
    for (const auto& t : tests) {
        for (size_t i = 0; i < values.size(); ++i) {
            QXRValue result = Call(t.name, {values[i]});
            EXPECT_EQ(result.kind, VALUE_REAL);
            EXPECT_EQ(result.val, i == t.yes ? 1.0 : 0.0) << t.name << " of value " << i;
        }
    }
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(TypeArrayBuiltins, TypeofNamesTheKind)
{
    QXRValue plain, method;
    QXSetInstance(&plain);
    QXSetScriptRef(&method);
    const struct {
        QXRValue value;
        const char* name;
    } cases[] = {
        {QXRValue(1.0), "number"}, {QXRValue("s"), "string"},    {Array({1}), "array"},
        {Kind(VALUE_PTR), "ptr"},  {Kind(VALUE_VEC3), "vec3"},   {QXRValue(), "undefined"},
        {plain, "object"},         {method, "method"},           {Int32(1), "int32"},
        {Kind(VALUE_VEC4), "vec4"}, {Kind(VALUE_VEC44), "vec44"}, {QXRValue(int64_t{1}), "int64"},
        {Kind(VALUE_NULL), "null"}, {QXRValue(false), "bool"},   {Kind(VALUE_ITERATOR), "iterator"},
        {Kind(VALUE_UNSET), "unknown"}, {Kind(15), "unknown"},
    };
    for (const auto& c : cases) {
        QXRValue result = Call("typeof", {c.value});
        ASSERT_EQ(result.kind, VALUE_STRING);
        EXPECT_STREQ(result.pRefString->get(), c.name);
        // A count of 1 shows that the returned string belongs to the result alone and is not
        // shared with some other holder.
        EXPECT_EQ(RefCount(result), 1);
    }
}

TEST_F(TypeArrayBuiltins, Shape)
{
    QXRValue grid = Array({1, 2, 3});
    // 2 * 32000 + 4 = 64004 splits into row 2, column 4, so row 2 gets length 5. The store also
    // brings the height to 3, which the height case below expects.
    SET_RValue(&grid, &grid.pRefArray->rows[0].cells[0], 2 * ARRAY_ROW_STRIDE + 4);  // row 2 of 5, row 1 empty
    // Wrong kinds, missing rows and a surplus argument all answer a real 0 here without a message,
    // in contrast to array_get and the stores, which report misuse.
    const struct {
        const char* name;
        std::vector<QXRValue> args;
        double expected;
    } cases[] = {
        {"array_length_1d", {grid}, 3},
        {"array_length_1d", {QXRValue(4.0)}, 0},
        {"array_length_1d", {Kind(VALUE_ARRAY)}, 0},  // no record
        {"array_length_2d", {grid, QXRValue(2.0)}, 5},
        {"array_length_2d", {grid, QXRValue(1.0)}, 0},
        {"array_length_2d", {grid, QXRValue(3.0)}, 0},
        {"array_length_2d", {grid, QXRValue(-1.0)}, 0},
        {"array_length_2d", {QXRValue(1.0), QXRValue(0.0)}, 0},
        {"array_height_2d", {grid}, 3},
        {"array_height_2d", {grid, grid}, 0},
        {"array_height_2d", {QXRValue("x")}, 0},
    };
    ErrorCapture errors;
    for (const auto& c : cases) {
        std::vector<QXRValue> args = c.args;
        QXRValue result;
        Call(c.name, result, args);
        EXPECT_EQ(result.kind, VALUE_REAL);
        EXPECT_EQ(result.val, c.expected) << c.name << " with " << args.size() << " arguments";
    }
    EXPECT_TRUE(errors.Messages().empty());

    // The row is read first, so its wrong kind is reported even for a non-array.
    QXRValue result = Call("array_length_2d", {QXRValue(1.0), grid});
    // This message counts arguments from 1, so the row at args[1] is argument 2. The messages of
    // the array_set family count from 0.
    EXPECT_EQ(errors.OnlyMessage(), "test_fn argument 2 incorrect type (array) expecting a Number (QXGI32)");
    EXPECT_EQ(result.val, 0.0);
}

// An index splits into row = index / 32000 and column = the remainder, both truncated toward zero.
// A value that is not an array, or has no record, reads as undefined silently; an index outside an
// existing array is reported and reads as a real 0.
TEST_F(TypeArrayBuiltins, ArrayGetReadsPackedIndexesAndReportsOutOfRange)
{
    QXRValue a = Array({10, 11, 12, 13, 14});
    QXRValue later(99.0);
    SET_RValue(&a, &later, ARRAY_ROW_STRIDE);  // row 1, column 0
    ErrorCapture errors;

    EXPECT_EQ(Call("array_get", {a, QXRValue(3.0)}).val, 13.0);
    EXPECT_EQ(Call("array_get", {a, QXRValue(32000.0)}).val, 99.0);
    EXPECT_EQ(Call("array_get", {QXRValue(1.0), QXRValue(0.0)}).kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("array_get", {Kind(VALUE_ARRAY), QXRValue(0.0)}).kind, VALUE_UNDEFINED);
    // A record left by an earlier access does not make a good read report.
    g_fIndexOutOfRange = true;
    EXPECT_EQ(Call("array_get", {a, QXRValue(0.0)}).val, 10.0);
    EXPECT_TRUE(errors.Messages().empty());

    // The first pair in a message is the row and column asked for, the second the row count and
    // the length of that row, or -1 where the row does not exist. For 32001: row 1, column 1, in
    // an array of 2 rows whose row 1 has length 1. For -2147483648: -67108 * 32000 - 27648.
    const struct {
        double index;
        const char* message;
    } cases[] = {
        {5, "array_get :: Index [0,5] out of range [2,5]"},
        {32001, "array_get :: Index [1,1] out of range [2,1]"},
        {64000, "array_get :: Index [2,0] out of range [2,-1]"},
        {-1, "array_get :: Index [0,-1] out of range [2,5]"},
        // The smallest integer is an index like any other here.
        {-2147483648.0, "array_get :: Index [-67108,-27648] out of range [2,-1]"},
    };
    for (const auto& c : cases) {
        // A new capture for each index, since OnlyMessage expects a single message.
        ErrorCapture one;
        QXRValue result = Call("array_get", {a, QXRValue(c.index)});
        EXPECT_EQ(one.OnlyMessage(), c.message);
        EXPECT_EQ(result.kind, VALUE_REAL);
        EXPECT_EQ(result.val, 0.0);
    }
}

TEST_F(TypeArrayBuiltins, StoresGoIntoTheSharedArray)
{
    QXRValue a = Array({1, 2});
    QXRValue holder = a;  // shares the record
    ErrorCapture errors;

    // 42 is a marker: if array_set wrote any result, it would be gone.
    QXRValue prepared(42.0);
    std::vector<QXRValue> args = {a, QXRValue(1.0), QXRValue("v")};
    Call("array_set", prepared, args);
    EXPECT_EQ(prepared.val, 42.0);  // no result: left as prepared
    EXPECT_STREQ(holder.pRefArray->rows[0].cells[1].pRefString->get(), "v");

    // The pre form returns the value just stored, the post form the one it replaced. Cell 0 goes
    // from 1 to 7 and then to 8, so the calls answer 7 and 7.
    QXRValue pre = Call("array_set_pre", {a, QXRValue(0.0), QXRValue(7.0)});
    EXPECT_EQ(pre.val, 7.0);
    QXRValue post = Call("array_set_post", {a, QXRValue(0.0), QXRValue(8.0)});
    EXPECT_EQ(post.val, 7.0);
    EXPECT_EQ(Cell(holder, 0, 0), 8.0);
    // The previous value of a cell that did not exist is 0; the store grows.
    QXRValue fresh = Call("array_set_post", {a, QXRValue(32003.0), QXRValue(5.0)});
    EXPECT_EQ(fresh.val, 0.0);
    EXPECT_EQ(Length(holder, 1), 4);

    // (row, column) packs to row * 32000 + column.
    std::vector<QXRValue> twoD = {a, QXRValue(2.0), QXRValue(1.0), QXRValue(6.0)};
    QXRValue untouched(42.0);
    Call("array_set_2D", untouched, twoD);
    EXPECT_EQ(untouched.val, 42.0);
    EXPECT_EQ(Cell(holder, 2, 1), 6.0);
    // Cell (2,1) holds 6 from the store above. The pre form writes 3 and returns it, the post form
    // writes 4 and returns 3, and the read then finds 4.
    EXPECT_EQ(Call("array_set_2D_pre", {a, QXRValue(2.0), QXRValue(1.0), QXRValue(3.0)}).val, 3.0);
    EXPECT_EQ(Call("array_set_2D_post", {a, QXRValue(2.0), QXRValue(1.0), QXRValue(4.0)}).val, 3.0);
    EXPECT_EQ(Call("array_get_2D", {a, QXRValue(2.0), QXRValue(1.0)}).val, 4.0);
    EXPECT_EQ(Call("array_get_2D", {a, QXRValue(0.0), QXRValue(32003.0)}).val, 5.0);  // row 1, column 3
    // Row 9 does not exist, yet the read gives 0 with no message, as the check at the end of the
    // test confirms. array_get would report the same miss.
    EXPECT_EQ(Call("array_get_2D", {a, QXRValue(9.0), QXRValue(0.0)}).val, 0.0);
    // A row beyond any 32-bit packed index stores nothing and reads 0.
    std::vector<QXRValue> far = {a, QXRValue(100000.0), QXRValue(0.0), QXRValue(1.0)};
    // 100000 * 32000 is 3200000000, above the 32-bit limit of 2147483647. The row count must stay
    // 3, so the product may not wrap into some valid index.
    Call("array_set_2D", untouched, far);
    EXPECT_EQ(holder.pRefArray->rowCount, 3);
    EXPECT_EQ(Call("array_get_2D", {a, QXRValue(100000.0), QXRValue(0.0)}).val, 0.0);
    // Not three arguments: no result.
    std::vector<QXRValue> two = {a, QXRValue(0.0)};
    Call("array_get_2D", untouched, two);
    EXPECT_EQ(untouched.val, 42.0);
    EXPECT_TRUE(errors.Messages().empty());
}

// The pre and post forms report under the base name, and the 2D ones as array_set_2d. An array
// value without a record gets the argument count message, not the one about a wrong kind.
TEST_F(TypeArrayBuiltins, MisusedArgumentsAreReportedAndNothingIsStored)
{
    QXRValue a = Array({1});
    QXRValue n(1.0);
    const struct {
        const char* name;
        std::vector<QXRValue> args;
        const char* message;
    } cases[] = {
        {"array_set", {n, QXRValue(0.0), n}, "array_set :: argument 0 is not an array"},
        {"array_set_pre", {a, QXRValue(0.0)}, "array_set :: takes 3 arguments"},
        {"array_set_post", {Kind(VALUE_ARRAY), QXRValue(0.0), n}, "array_set :: takes 3 arguments"},
        {"array_set", {}, "array_set :: takes 3 arguments"},
        {"array_set_2D", {n, QXRValue(0.0), QXRValue(0.0), n}, "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D_pre", {a, QXRValue(0.0), QXRValue(0.0)}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D_post", {a, QXRValue(0.0), QXRValue(0.0), n, n}, "array_set_2d :: takes 4 arguments"},
        {"array_equals", {a}, "array_equals :: takes 2 arguments"},
        {"array_equals", {n, a}, "array_equals :: argument 0 is not an array"},
        {"array_equals", {a, n}, "array_equals :: argument 1 is not an array"},
        {"array_copy", {a, n, a, n}, "array_copy :: takes 5 arguments"},
        {"array_copy", {n, n, a, n, n}, "array_copy :: argument 0 is not an array"},
        {"array_copy", {a, n, n, n, n}, "array_copy :: argument 2 is not an array"},
    };
    for (const auto& c : cases) {
        ErrorCapture errors;
        std::vector<QXRValue> args = c.args;
        // The marker 42 must survive every case, so a refused call leaves its result untouched,
        // array_equals included.
        QXRValue result(42.0);
        Call(c.name, result, args);
        EXPECT_EQ(errors.OnlyMessage(), c.message);
        EXPECT_EQ(result.kind, VALUE_REAL);
        EXPECT_EQ(result.val, 42.0) << c.message;
    }
    // The cases hold copies of a that share its record, so a store made by a refused call would
    // show up here.
    EXPECT_EQ(a.pRefArray->rowCount, 1);
    EXPECT_EQ(Length(a, 0), 1);
    EXPECT_EQ(Cell(a, 0, 0), 1.0);
}

TEST_F(TypeArrayBuiltins, ArrayEqualsComparesCellsWithinTheMathEpsilon)
{
    QXRValue shared = Array({1});
    QXRValue sameContent = Array({1});
    QXRValue object;
    QXSetInstance(&object);
    // Builds a one-row array from cells of any kind; the first SET_RValue turns the undefined
    // value into an array. An empty list would therefore return undefined, which is why noRows is
    // put together by hand.
    auto row = [](std::vector<QXRValue> cells) {
        QXRValue a;
        for (size_t i = 0; i < cells.size(); ++i) SET_RValue(&a, &cells[i], static_cast<int>(i));
        return a;
    };
    QXRValue twoRows = Array({1, 2});
    QXRValue second(3.0);
    SET_RValue(&twoRows, &second, ARRAY_ROW_STRIDE);
    // An array with a record but no rows, to be found equal to an array value with no record at
    // all.
    QXRValue noRows;
    noRows.kind = VALUE_ARRAY;
    noRows.pRefArray = ARRAY_RefAlloc(&noRows);
    // The epsilon lies between 5e-11, which still passes, and 1e-9, which does not. Nested arrays
    // match by identity: the same record is equal, a second one with the same content is not. A
    // bool matches a number of the same value, while a string never matches the number 0 here.
    const struct {
        QXRValue a, b;
        bool equal;
    } cases[] = {
        {Array({1, 2}), Array({1 + 5e-11, 2}), true},
        {Array({1, 2}), Array({1 + 1e-9, 2}), false},
        {Array({1, 2}), Array({1, 2, 3}), false},
        {Array({1, 2}), twoRows, false},
        {twoRows, twoRows, true},
        {noRows, Kind(VALUE_ARRAY), true},
        {row({QXRValue("ab")}), row({QXRValue("ab")}), true},
        {row({QXRValue("ab")}), row({QXRValue("ac")}), false},
        {row({QXRValue("ab")}), Array({0}), false},
        // int32 against a number in single precision: 5.00000001 rounds to 5.
        {row({Int32(5)}), Array({5.00000001}), true},
        {row({Int32(5)}), Array({5.7}), false},
        // int64 against a number: the number is truncated.
        {row({QXRValue(int64_t{5})}), Array({5.7}), true},
        {row({QXRValue(true)}), Array({1}), true},
        {row({QXRValue()}), row({QXRValue()}), true},
        {row({shared}), row({shared}), true},
        {row({shared}), row({sameContent}), false},
        {row({object}), row({object}), true},
    };
    ErrorCapture errors;
    int i = 0;
    for (const auto& c : cases) {
        QXRValue result = Call("array_equals", {c.a, c.b});
        EXPECT_EQ(result.kind, VALUE_BOOL);
        // A bool keeps its truth value in val as 1.0 or 0.0, so it is read like a real.
        EXPECT_EQ(result.val, c.equal ? 1.0 : 0.0) << "case " << i++;
    }
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(TypeArrayBuiltins, ArrayCreate)
{
    QXRValue s("text");
    int before = RefCount(s);
    // The temporary argument list is gone once Call returns, so the references that remain beyond
    // the starting count are those of the three cells.
    QXRValue three = Call("array_create", {QXRValue(3.0), s});
    ASSERT_EQ(three.kind, VALUE_ARRAY);
    ASSERT_EQ(three.pRefArray->rowCount, 1);
    ASSERT_EQ(Length(three, 0), 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(three.pRefArray->rows[0].cells[c].pRefString, s.pRefString);
    EXPECT_EQ(RefCount(s), before + 3);

    // A count of zero or less still yields an array with a record, just one without rows.
    for (double n : {0.0, -2.0}) {
        QXRValue empty = Call("array_create", {QXRValue(n)});
        ASSERT_EQ(empty.kind, VALUE_ARRAY);
        ASSERT_NE(empty.pRefArray, nullptr);
        EXPECT_EQ(empty.pRefArray->rowCount, 0);
    }
    QXRValue none = Call("array_create", {});
    ASSERT_EQ(none.kind, VALUE_ARRAY);
    EXPECT_EQ(none.pRefArray->rowCount, 0);

    QXRValue zeros = Call("array_create", {QXRValue(4.0)});
    ASSERT_EQ(Length(zeros, 0), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(zeros.pRefArray->rows[0].cells[c].kind, VALUE_REAL);
        EXPECT_EQ(Cell(zeros, 0, c), 0.0);
    }

    // A count above 32000 continues into row 1, with or without a value.
    for (std::vector<QXRValue> args : {std::vector<QXRValue>{QXRValue(32001.0), QXRValue(7.0)},
                                       std::vector<QXRValue>{QXRValue(32001.0)}}) {
        QXRValue big = Call("array_create", args);
        double fill = args.size() == 2 ? 7.0 : 0.0;
        ASSERT_EQ(big.pRefArray->rowCount, 2);
        EXPECT_EQ(Length(big, 0), 32000);
        EXPECT_EQ(Length(big, 1), 1);
        EXPECT_EQ(Cell(big, 0, 0), fill);
        EXPECT_EQ(Cell(big, 0, 31999), fill);
        EXPECT_EQ(Cell(big, 1, 0), fill);
    }
}

// The array literal of compiled code: copies of the arguments in order,
// strings taking a reference; none gives an empty array.
TEST_F(TypeArrayBuiltins, ArrayLiteralHoldsCopiesOfItsElementsInOrder)
{
    // Adds to the table that SetUp filled; the literal's hook is not part of the type and array
    // block.
    InitJavaScriptFunctions();
    QXRValue text("sword");
    QXRValue literal = Call("@@NewZVLArray@@", {QXRValue(4.0), text, QXRValue(-1.5)});
    ASSERT_EQ(KIND_RValue(&literal), VALUE_ARRAY);
    ASSERT_EQ(Length(literal, 0), 3);
    EXPECT_EQ(Cell(literal, 0, 0), 4.0);
    EXPECT_EQ(Cell(literal, 0, 2), -1.5);
    // Refers to the cell inside the array, so it is valid only while literal keeps its record, and
    // the check after text is reassigned looks at the array's own cell.
    const RValue& second = literal.pRefArray->rows[0].cells[1];
    ASSERT_EQ(KIND_RValue(&second), VALUE_STRING);
    EXPECT_EQ(second.pRefString, text.pRefString);
    text = 0.0;  // the array keeps its own reference
    EXPECT_EQ(KIND_RValue(&second), VALUE_STRING);

    QXRValue empty = Call("@@NewZVLArray@@", {});
    ASSERT_EQ(KIND_RValue(&empty), VALUE_ARRAY);
    EXPECT_EQ(empty.pRefArray->rowCount, 0);
}

TEST_F(TypeArrayBuiltins, ArrayCopy)
{
    ErrorCapture errors;
    // Overlapping, destination above the source: copied from the top down.
    QXRValue a = Array({1, 2, 3, 4});
    // Cells 0 to 2 go to 1 to 3. From the top, 3 lands in cell 3, 2 in cell 2 and 1 in cell 1,
    // giving 1, 1, 2, 3. Going upward, the first copy would overwrite the next source cell and the
    // result would be 1, 1, 1, 1.
    Call("array_copy", {a, QXRValue(1.0), a, QXRValue(0.0), QXRValue(3.0)});
    EXPECT_EQ(Length(a, 0), 4);
    const double shifted[] = {1, 1, 2, 3};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Cell(a, 0, c), shifted[c]);

    // A missing source cell leaves the destination cell as it was.
    QXRValue dest = Array({9, 9, 9, 9});
    QXRValue src = Array({5, 6});
    // Source cells 1, 2 and 3 are asked for, but src has just cells 0 and 1. The 6 lands in cell
    // 1, and cells 2 and 3 keep their 9.
    Call("array_copy", {dest, QXRValue(1.0), src, QXRValue(1.0), QXRValue(3.0)});
    const double kept[] = {9, 6, 9, 9};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Cell(dest, 0, c), kept[c]);

    // Packed indexes run on into the next row; a length of 0 or less copies nothing.
    Call("array_copy", {dest, QXRValue(31999.0), src, QXRValue(0.0), QXRValue(2.0)});
    EXPECT_EQ(Cell(dest, 0, 31999), 5.0);
    EXPECT_EQ(Cell(dest, 1, 0), 6.0);
    Call("array_copy", {dest, QXRValue(0.0), src, QXRValue(0.0), QXRValue(-4.0)});
    // Source index -1 counts as a missing cell: nothing is copied and no message is raised, so
    // cell 0 still holds 9 after both calls.
    Call("array_copy", {dest, QXRValue(0.0), src, QXRValue(-1.0), QXRValue(1.0)});
    EXPECT_EQ(Cell(dest, 0, 0), 9.0);
    EXPECT_TRUE(errors.Messages().empty());
}

}  // namespace
