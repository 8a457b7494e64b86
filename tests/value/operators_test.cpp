// Operators of the compiled game logic on QXRValue: compound assignment,
// increment and decrement, the two-operand forms, comparisons within the
// math epsilon, element access, and the reports of operands that cannot be
// combined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "value/array.h"
#include "value/rvalue.h"
#include "value/value_ops.h"
#include "value_test_support.h"

using namespace value_test;

// Where only an int form exists, a double argument does not compile (it
// would be truncated silently); the int and value forms do.
template <typename L, typename R>
concept Subtracts = requires(L l, R r) { l - r; };
template <typename L, typename R>
concept Multiplies = requires(L l, R r) { l * r; };
template <typename L, typename R>
concept ComparesEqual = requires(L l, R r) { l == r; };
template <typename L, typename R>
concept ComparesLess = requires(L l, R r) { l < r; };
static_assert(!Subtracts<QXRValue, double>);
static_assert(!Multiplies<QXRValue, double>);
static_assert(!Multiplies<double, QXRValue>);
static_assert(!ComparesEqual<QXRValue, double>);
static_assert(!ComparesLess<QXRValue, double>);
static_assert(!ComparesLess<double, QXRValue>);
static_assert(Subtracts<QXRValue, int> && Subtracts<QXRValue, QXRValue>);
static_assert(Multiplies<QXRValue, int> && Multiplies<int, QXRValue>);
static_assert(ComparesEqual<int, QXRValue> && ComparesLess<int, QXRValue>);

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value described for the table. Arrays are always the one-row array
// {4, 2}, whose text is kArrayText.
struct Shape {
    uint32_t kind = VALUE_UNDEFINED;  // the whole kind word
    double d = 0;                     // number, bool
    int64_t i = 0;                    // int32, int64, pointer payload
    const char* text = nullptr;       // string: its text, null for none
    bool record = true;               // string: holds a record
};

const char* const kArrayText = "{ { 4,2 },  }";

Shape Num(double d) { return {VALUE_REAL, d, 0, nullptr, true}; }
Shape Boo(double d) { return {VALUE_BOOL, d, 0, nullptr, true}; }
Shape I32(int32_t n) { return {VALUE_INT32, 0, n, nullptr, true}; }
Shape I64(int64_t n) { return {VALUE_INT64, 0, n, nullptr, true}; }
Shape Str(const char* text) { return {VALUE_STRING, 0, 0, text, true}; }
Shape StrNoText() { return {VALUE_STRING, 0, 0, nullptr, true}; }
Shape StrNoRecord() { return {VALUE_STRING, 0, 0, nullptr, false}; }
Shape Arr() { return {VALUE_ARRAY, 0, 0, nullptr, true}; }
Shape Undef() { return {VALUE_UNDEFINED, 0, 0, nullptr, true}; }
Shape Ptr() { return {VALUE_PTR, 0, 0x10, nullptr, true}; }    // text "0x10"
Shape NullObj() { return {VALUE_OBJECT, 0, 0, nullptr, true}; }  // text "null"
Shape Unset() { return {VALUE_UNSET, 0, 0, nullptr, true}; }
// A number whose kind word has a top bit set.
Shape HighNum(double d) { return {0x01000000u | VALUE_REAL, d, 0, nullptr, true}; }

// Fills a fresh value as the shape describes.
void Fill(QXRValue& v, const Shape& s)
{
    switch (s.kind & MASK_KIND_RVALUE) {
        case VALUE_REAL:
        case VALUE_BOOL:
            v.val = s.d;
            break;
        case VALUE_INT32:
            v.v32 = static_cast<int32_t>(s.i);
            break;
        case VALUE_INT64:
            v.v64 = s.i;
            break;
        case VALUE_PTR:
            v.ptr = reinterpret_cast<void*>(static_cast<intptr_t>(s.i));
            break;
        case VALUE_STRING:
            if (s.record) QXSetString(&v, s.text);
            break;
        case VALUE_ARRAY: {
            QXRValue four(4.0);
            QXRValue two(2.0);
            SET_RValue(&v, &four, 0);
            SET_RValue(&v, &two, 1);
            break;
        }
        default:
            break;
    }
    v.kind = s.kind;
}

void ExpectIs(const QXRValue& v, const Shape& s, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(v.kind, s.kind);
    switch (s.kind & MASK_KIND_RVALUE) {
        case VALUE_REAL:
        case VALUE_BOOL:
            if (std::isnan(s.d))
                EXPECT_TRUE(std::isnan(v.val));
            else
                EXPECT_EQ(v.val, s.d);
            break;
        case VALUE_INT32:
            EXPECT_EQ(v.v32, s.i);
            break;
        case VALUE_INT64:
        case VALUE_PTR:
            EXPECT_EQ(v.v64, s.i);
            break;
        case VALUE_STRING:
            ASSERT_EQ(v.pRefString != nullptr, s.record);
            if (!s.record) break;
            if (s.text == nullptr)
                EXPECT_EQ(v.pRefString->get(), nullptr);
            else
                EXPECT_STREQ(v.pRefString->get(), s.text);
            break;
        case VALUE_ARRAY:
            EXPECT_EQ(Text(v), kArrayText);
            break;
        case VALUE_OBJECT:
            EXPECT_EQ(v.pObj, nullptr);
            break;
        default:
            break;
    }
}

enum class Op {
    Add, Sub, Mul, Div, AddDouble, AddInt,   // compound assignment
    Inc, Dec, PostInc, PostDec,              // increment, decrement
    Plus, Minus, Times, Over,                // l op r, two values
    PlusDouble, PlusInt, MinusInt, TimesInt, OverDouble,  // l op scalar
    IntTimes, DoubleOver,                    // scalar op r
    Equal, Less, IntLess,                    // v == a, v < a, a < v
};

const char* Name(Op op)
{
    static const char* const names[] = {"+=", "-=", "*=", "/=", "+=(double)", "+=(int)", "++x", "--x", "x++",
                                        "x--", "l+r", "l-r", "l*r", "l/r", "l+double", "l+int", "l-int", "l*int",
                                        "l/double", "int*r", "double/r", "v==int", "v<int", "int<v"};
    return names[static_cast<int>(op)];
}

bool IsCompound(Op op) { return op <= Op::Dec; }
bool IsPostfix(Op op) { return op == Op::PostInc || op == Op::PostDec; }
// The left operand is the scalar of a Num shape, not a value.
bool ScalarLeft(Op op) { return op == Op::IntTimes || op == Op::DoubleOver || op == Op::IntLess; }
// The right operand is the scalar of a Num shape, not a value.
bool ScalarRight(Op op)
{
    return op == Op::AddDouble || op == Op::AddInt || (op >= Op::PlusDouble && op <= Op::OverDouble) ||
           op == Op::Equal || op == Op::Less;
}

// Applies op; compound operators must hand back their left operand.
QXRValue Apply(Op op, QXRValue& l, QXRValue& r, double x)
{
    // The int scalar of the int operators; a double operator's scalar
    // beyond the int range (1e10) is never converted.
    const int a = x >= INT32_MIN && x <= INT32_MAX ? static_cast<int>(x) : 0;
    auto back = [&l](QXRValue& returned) {
        EXPECT_EQ(&returned, &l) << "a compound operator returns its left operand";
        return l;
    };
    switch (op) {
        case Op::Add: return back(l += r);
        case Op::Sub: return back(l -= r);
        case Op::Mul: return back(l *= r);
        case Op::Div: return back(l /= r);
        case Op::AddDouble: return back(l += x);
        case Op::AddInt: return back(l += a);
        case Op::Inc: return back(++l);
        case Op::Dec: return back(--l);
        case Op::PostInc: return l++;
        case Op::PostDec: return l--;
        case Op::Plus: return l + r;
        case Op::Minus: return l - r;
        case Op::Times: return l * r;
        case Op::Over: return l / r;
        case Op::PlusDouble: return l + x;
        case Op::PlusInt: return l + a;
        case Op::MinusInt: return l - a;
        case Op::TimesInt: return l * a;
        case Op::OverDouble: return l / x;
        case Op::IntTimes: return a * r;
        case Op::DoubleOver: return x / r;
        case Op::Equal: return QXRValue(l == a);
        case Op::Less: return QXRValue(l < a);
        case Op::IntLess: return QXRValue(a < r);
    }
    return QXRValue();
}

struct Case {
    Case(Shape l, Op o, Shape r, Shape res, std::vector<std::string> errs = {}, std::optional<Shape> after = {})
        : left(l), op(o), right(r), result(res), errors(std::move(errs)), leftAfter(after)
    {
    }
    Shape left;
    Op op;
    Shape right;
    Shape result;                        // what the operator returns
    std::vector<std::string> errors;    // the reports, in order
    std::optional<Shape> leftAfter;      // postfix: the left operand after
};

std::string Invalid(const char* op, const char* l, int lk, const char* r, int rk)
{
    return std::string("invalid type for ") + op + " lhs=" + l + " (type=" + std::to_string(lk) + "), rhs=" + r +
           " (type=" + std::to_string(rk) + ")";
}

const char* const kNumberToString = "unable to add a number to string";

// Runs each case in a fresh pair of operands and checks the result, both
// operands afterwards and the reports.
void RunCases(std::span<const Case> cases)
{
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(testing::Message() << "case " << n << ": " << Name(c.op));
        ErrorCapture errors;
        QXRValue l;
        QXRValue r;
        Fill(l, c.left);
        Fill(r, c.right);

        QXRValue result = Apply(c.op, l, r, ScalarLeft(c.op) ? c.left.d : c.right.d);

        ExpectIs(result, c.result, "result");
        if (!ScalarLeft(c.op)) {
            const Shape& after = IsCompound(c.op) ? c.result : IsPostfix(c.op) ? *c.leftAfter : c.left;
            ExpectIs(l, after, "left operand after");
        }
        if (!ScalarRight(c.op)) ExpectIs(r, c.right, "right operand after");
        EXPECT_EQ(errors.Messages(), c.errors);
    }
}

}  // namespace

TEST(OperatorTable, KindByKindByOperator)
{
    const Case cases[] = {
        // += with a value: numbers and bools add the double of r.
        {Num(1), Op::Add, Num(2), Num(3)},
        {Num(1), Op::Add, Str("2"), Num(3)},
        {Num(1), Op::Add, Str("abc"), Num(1)},
        {Num(1), Op::Add, StrNoRecord(), Num(1)},
        {Num(1), Op::Add, I32(2), Num(3)},
        {Num(1), Op::Add, I64(2), Num(3)},
        {Num(1), Op::Add, Boo(1), Num(2)},
        {Num(1), Op::Add, Arr(), Num(5)},
        {Num(1), Op::Add, Undef(), Num(1)},
        {Num(1), Op::Add, Ptr(), Num(1), {"REAL argument incorrect type 3"}},
        {Num(1), Op::Add, NullObj(), Num(1), {"REAL argument incorrect type 6"}},
        {Num(1), Op::Add, Unset(), Num(1), {"REAL argument is unset"}},
        {Boo(1), Op::Add, Num(2), Boo(3)},
        {HighNum(1), Op::Add, Num(2), HighNum(3)},
        // int32 adds the 32-bit integer of r and wraps.
        {I32(5), Op::Add, Num(2.9), I32(7)},
        {I32(5), Op::Add, Str("2.5"), I32(7)},
        {I32(kMax32), Op::Add, I32(1), I32(kMin32)},
        {I32(5), Op::Add, I64(0x100000002), I32(7)},
        {I32(5), Op::Add, Arr(), I32(9)},
        {I32(5), Op::Add, Ptr(), I32(21)},
        {I32(5), Op::Add, NullObj(), I32(5), {"I32 argument incorrect type 6"}},
        // int64 adds the 64-bit integer of r and wraps.
        {I64(5), Op::Add, Num(-2.5), I64(3)},
        {I64(kMax64), Op::Add, I32(1), I64(kMin64)},
        {I64(5), Op::Add, Str("10"), I64(15)},
        // Strings join with strings only; a missing text counts as empty.
        {Str("ab"), Op::Add, Str("cd"), Str("abcd")},
        {Str("ab"), Op::Add, StrNoText(), Str("ab")},
        {StrNoText(), Op::Add, Str("cd"), Str("cd")},
        {StrNoRecord(), Op::Add, StrNoRecord(), Str("")},
        {Str("ab"), Op::Add, Num(1), Str("ab"), {Invalid("+=", "ab", 1, "1", 0)}},
        {Str("ab"), Op::Add, I32(5), Str("ab"), {Invalid("+=", "ab", 1, "5", 7)}},
        // Other left kinds cannot add.
        {Arr(), Op::Add, Num(1), Arr(), {Invalid("+=", kArrayText, 2, "1", 0)}},
        {Undef(), Op::Add, Num(1), Undef(), {Invalid("+=", "undefined", 5, "1", 0)}},
        {Ptr(), Op::Add, Num(1), Ptr(), {Invalid("+=", "0x10", 3, "1", 0)}},
        {NullObj(), Op::Add, Str("x"), NullObj(), {Invalid("+=", "null", 6, "x", 1)}},
        {Unset(), Op::Add, Num(1), Unset(), {"STRING argument is unset", Invalid("+=", "", 0xFFFFFF, "1", 0)}},

        // -=
        {Num(5), Op::Sub, Num(1.5), Num(3.5)},
        {Boo(1), Op::Sub, Num(1), Boo(0)},
        {Num(1), Op::Sub, NullObj(), Num(1), {"REAL argument incorrect type 6"}},
        {I32(kMin32), Op::Sub, I32(1), I32(kMax32)},
        {I32(5), Op::Sub, Str("7"), I32(-2)},
        {I64(kMin64), Op::Sub, I64(1), I64(kMax64)},
        {I64(5), Op::Sub, I32(-5), I64(10)},
        {Str("ab"), Op::Sub, Str("b"), Str("ab"), {Invalid("-=", "ab", 1, "b", 1)}},
        {Arr(), Op::Sub, Num(1), Arr(), {Invalid("-=", kArrayText, 2, "1", 0)}},
        {Undef(), Op::Sub, Undef(), Undef(), {Invalid("-=", "undefined", 5, "undefined", 5)}},

        // *=: int32 by int32 stays 32-bit, an int64 widens, anything else
        // gives a number.
        {Num(1.5), Op::Mul, Num(2), Num(3)},
        {Num(2), Op::Mul, Str("2.5"), Num(5)},
        {Boo(1), Op::Mul, Num(0), Boo(0)},
        {I32(6), Op::Mul, I32(7), I32(42)},
        {I32(65536), Op::Mul, I32(65536), I32(0)},
        {I32(-1), Op::Mul, I64(2), I64(-2)},
        {I32(3), Op::Mul, Num(1.5), Num(4.5)},
        {I32(3), Op::Mul, Boo(1), Num(3)},
        {I32(3), Op::Mul, Str("2"), Num(6)},
        {I32(3), Op::Mul, Undef(), Num(0)},
        {I32(3), Op::Mul, NullObj(), Num(0), {"REAL argument incorrect type 6"}},
        {I64(kMin32), Op::Mul, I32(-1), I64(2147483648)},
        {I64(kMax64), Op::Mul, I32(2), I64(-2)},
        {I64(4), Op::Mul, Num(0.5), Num(2)},
        {Str("ab"), Op::Mul, Num(2), Str("ab"), {Invalid("*=", "ab", 1, "2", 0)}},
        {Arr(), Op::Mul, Num(2), Arr(), {Invalid("*=", kArrayText, 2, "2", 0)}},
        {Ptr(), Op::Mul, I32(2), Ptr(), {Invalid("*=", "0x10", 3, "2", 7)}},

        // /=: doubles follow IEEE; integer quotients truncate toward zero;
        // an integer quotient by 0 is reported and leaves the left alone;
        // the smallest integer by -1 wraps to itself.
        {Num(7), Op::Div, Num(2), Num(3.5)},
        {Num(1), Op::Div, Num(0), Num(kInf)},
        {Num(-1), Op::Div, Num(0), Num(-kInf)},
        {Num(0), Op::Div, Num(0), Num(kNaN)},
        {Num(1), Op::Div, I32(0), Num(kInf)},
        {Boo(1), Op::Div, Num(2), Boo(0.5)},
        {I32(7), Op::Div, I32(2), I32(3)},
        {I32(-7), Op::Div, I32(2), I32(-3)},
        {I32(7), Op::Div, Num(2), Num(3.5)},
        {I32(7), Op::Div, I64(2), I64(3)},
        {I32(7), Op::Div, Num(0), Num(kInf)},
        {I32(kMin32), Op::Div, I32(-1), I32(kMin32)},
        {I32(kMin32), Op::Div, I64(-1), I64(2147483648)},
        {I32(7), Op::Div, I32(0), I32(7), {"integer division by zero for /= lhs=7 (type=7), rhs=0 (type=7)"}},
        {I32(7), Op::Div, I64(0), I32(7), {"integer division by zero for /= lhs=7 (type=7), rhs=0 (type=10)"}},
        {I64(kMin64), Op::Div, I64(-1), I64(kMin64)},
        {I64(kMin64), Op::Div, I32(-1), I64(kMin64)},
        {I64(-9), Op::Div, I32(2), I64(-4)},
        {I64(9), Op::Div, I32(0), I64(9), {"integer division by zero for /= lhs=9 (type=10), rhs=0 (type=7)"}},
        {I64(9), Op::Div, I64(0), I64(9), {"integer division by zero for /= lhs=9 (type=10), rhs=0 (type=10)"}},
        {I64(9), Op::Div, Str("2"), Num(4.5)},
        {Str("ab"), Op::Div, Num(1), Str("ab"), {Invalid("/=", "ab", 1, "1", 0)}},
        {Undef(), Op::Div, Num(1), Undef(), {Invalid("/=", "undefined", 5, "1", 0)}},

        // += a double: the whole kind word decides; int32 and int64 add the
        // truncated double (out of range truncates to the smallest int32).
        {Num(1), Op::AddDouble, Num(0.5), Num(1.5)},
        {Boo(0), Op::AddDouble, Num(1), Boo(1)},
        {I32(5), Op::AddDouble, Num(2.9), I32(7)},
        {I32(5), Op::AddDouble, Num(-2.9), I32(3)},
        {I32(kMax32), Op::AddDouble, Num(1), I32(kMin32)},
        {I32(5), Op::AddDouble, Num(1e10), I32(kMin32 + 5)},
        {I64(5), Op::AddDouble, Num(2.9), I64(7)},
        {Str("ab"), Op::AddDouble, Num(1), Str("ab"), {kNumberToString}},
        {Undef(), Op::AddDouble, Num(1), Undef()},
        {Arr(), Op::AddDouble, Num(1), Arr()},
        {HighNum(1), Op::AddDouble, Num(1), HighNum(1)},

        // += an int
        {Num(1), Op::AddInt, Num(2), Num(3)},
        {Boo(1), Op::AddInt, Num(-1), Boo(0)},
        {I32(kMax32), Op::AddInt, Num(1), I32(kMin32)},
        {I64(kMax64), Op::AddInt, Num(1), I64(kMin64)},
        {I64(-5), Op::AddInt, Num(-1), I64(-6)},
        {Str("ab"), Op::AddInt, Num(1), Str("ab"), {kNumberToString}},
        {NullObj(), Op::AddInt, Num(1), NullObj()},
        {Unset(), Op::AddInt, Num(1), Unset()},
        {HighNum(1), Op::AddInt, Num(1), HighNum(1)},

        // ++ and --, prefix and postfix (the postfix result is the value as
        // it was).
        {Num(1.5), Op::Inc, Undef(), Num(2.5)},
        {Boo(0), Op::Inc, Undef(), Boo(1)},
        {I32(kMax32), Op::Inc, Undef(), I32(kMin32)},
        {I64(kMax64), Op::Inc, Undef(), I64(kMin64)},
        {HighNum(1), Op::Inc, Undef(), HighNum(2)},
        {Str("ab"), Op::Inc, Undef(), Str("ab"), {Invalid("++", "ab", 1, "ab", 1)}},
        {Undef(), Op::Inc, Undef(), Undef(), {Invalid("++", "undefined", 5, "undefined", 5)}},
        {Num(1.5), Op::Dec, Undef(), Num(0.5)},
        {I32(kMin32), Op::Dec, Undef(), I32(kMax32)},
        {I64(kMin64), Op::Dec, Undef(), I64(kMax64)},
        {Arr(), Op::Dec, Undef(), Arr(), {Invalid("--", kArrayText, 2, kArrayText, 2)}},
        {I32(5), Op::PostInc, Undef(), I32(5), {}, I32(6)},
        {Str("ab"), Op::PostInc, Undef(), Str("ab"), {Invalid("++", "ab", 1, "ab", 1)}, Str("ab")},
        {Num(1), Op::PostDec, Undef(), Num(1), {}, Num(0)},
        {I64(kMin64), Op::PostDec, Undef(), I64(kMin64), {}, I64(kMax64)},

        // Two operands: a copy of l takes the compound operator.
        {Num(1), Op::Plus, Num(2), Num(3)},
        {Str("ab"), Op::Plus, Str("cd"), Str("abcd")},
        {Str("ab"), Op::Plus, Num(1), Str("ab"), {Invalid("+=", "ab", 1, "1", 0)}},
        {Arr(), Op::Plus, Num(1), Arr(), {Invalid("+=", kArrayText, 2, "1", 0)}},
        {I32(5), Op::Minus, Num(1.5), I32(4)},
        {I32(-1), Op::Times, I64(2), I64(-2)},
        {I32(7), Op::Over, I32(2), I32(3)},
        {I32(kMin32), Op::Over, I32(-1), I32(kMin32)},
        {I32(7), Op::Over, I32(0), I32(7), {"integer division by zero for /= lhs=7 (type=7), rhs=0 (type=7)"}},
        {Num(1), Op::PlusDouble, Num(0.5), Num(1.5)},
        {I32(5), Op::PlusDouble, Num(0.5), I32(5)},
        {I32(kMax32), Op::PlusInt, Num(1), I32(kMin32)},
        {Str("ab"), Op::PlusInt, Num(1), Str("ab"), {kNumberToString}},
        // An int or double operand is first made a number.
        {I32(7), Op::MinusInt, Num(2), I32(5)},
        {I32(3), Op::TimesInt, Num(2), Num(6)},
        {I64(3), Op::TimesInt, Num(2), Num(6)},
        {Num(3), Op::TimesInt, Num(2), Num(6)},
        {I32(7), Op::OverDouble, Num(2), Num(3.5)},
        {I32(7), Op::OverDouble, Num(0), Num(kInf)},
        {Num(2), Op::IntTimes, I32(3), Num(6)},
        {Num(2), Op::IntTimes, Str("ab"), Num(0)},
        {Num(2), Op::IntTimes, Arr(), Num(8)},
        {Num(1), Op::DoubleOver, I32(4), Num(0.25)},
        {Num(1), Op::DoubleOver, Num(0), Num(kInf)},
        {Num(1), Op::DoubleOver, NullObj(), Num(kInf), {"REAL argument incorrect type 6"}},

        // == an int: only number, int32, int64 and bool (whole kind word),
        // within the epsilon.
        {Num(3.00000000001), Op::Equal, Num(3), Boo(1)},
        {Num(3.0000000002), Op::Equal, Num(3), Boo(0)},
        {Num(1 + 1e-11), Op::Equal, Num(1), Boo(1)},
        {Num(1 + 1e-9), Op::Equal, Num(1), Boo(0)},
        {Num(kNaN), Op::Equal, Num(0), Boo(0)},
        {I32(3), Op::Equal, Num(3), Boo(1)},
        {I64(3), Op::Equal, Num(3), Boo(1)},
        {Boo(1), Op::Equal, Num(1), Boo(1)},
        {Str("3"), Op::Equal, Num(3), Boo(0)},
        {Arr(), Op::Equal, Num(4), Boo(0)},
        {Undef(), Op::Equal, Num(0), Boo(0)},
        {HighNum(3), Op::Equal, Num(3), Boo(0)},
        // v < int and int < v: any kind, read as a double.
        {Num(2.99999999995), Op::Less, Num(3), Boo(0)},
        {Num(2.9), Op::Less, Num(3), Boo(1)},
        {I32(-5), Op::Less, Num(-4), Boo(1)},
        {I64(3), Op::Less, Num(3), Boo(0)},
        {Str("2"), Op::Less, Num(3), Boo(1)},
        {Arr(), Op::Less, Num(5), Boo(1)},
        {NullObj(), Op::Less, Num(3), Boo(1), {"REAL argument incorrect type 6"}},
        {Num(3), Op::IntLess, Num(3.00000000005), Boo(0)},
        {Num(3), Op::IntLess, Num(3.1), Boo(1)},
        {Num(3), Op::IntLess, Str("4"), Boo(1)},
        {Num(3), Op::IntLess, Undef(), Boo(0)},
    };

    RunCases(cases);
}

// int64 arithmetic takes the whole 64 bits of its right operand: right
// operands of 2^31 and beyond, and below -2^31, for every int64 compound
// operator, and for int32 left operands that an int64 widens.
TEST(OperatorTable, Int64TakesWideRightOperands)
{
    constexpr int64_t k2p31 = int64_t{1} << 31;
    constexpr int64_t k2p32 = int64_t{1} << 32;
    constexpr int64_t k2p40 = int64_t{1} << 40;
    const Case cases[] = {
        {I64(5), Op::Add, I64(k2p31), I64(k2p31 + 5)},
        {I64(5), Op::Add, I64(k2p32 + 3), I64(k2p32 + 8)},
        {I64(5), Op::Add, I64(-k2p31 - 1), I64(-k2p31 + 4)},
        {I64(0), Op::Add, I64(-k2p40), I64(-k2p40)},
        {I64(1), Op::Add, Num(3e9), I64(3000000001)},
        {I64(1), Op::Add, Num(-1e12), I64(-999999999999)},
        {I64(1), Op::Add, Str("4294967296"), I64(k2p32 + 1)},
        {I64(5), Op::Sub, I64(k2p31), I64(5 - k2p31)},
        {I64(0), Op::Sub, I64(-k2p32), I64(k2p32)},
        {I64(0), Op::Sub, Num(-3e9), I64(3000000000)},
        {I64(kMin64), Op::Sub, I64(k2p32), I64(kMax64 - k2p32 + 1)},
        {I64(3), Op::Mul, I64(k2p31), I64(3 * k2p31)},
        {I64(-1), Op::Mul, I64(k2p32 + 1), I64(-k2p32 - 1)},
        {I32(3), Op::Mul, I64(k2p31), I64(3 * k2p31)},
        {I32(-2), Op::Mul, I64(-k2p40), I64(2 * k2p40)},
        {I64(k2p40), Op::Div, I64(k2p31), I64(512)},
        {I64(k2p40), Op::Div, I64(-k2p32), I64(-256)},
        {I64(kMax64), Op::Div, I64(k2p32), I64(kMax32)},
        {I32(kMin32), Op::Div, I64(k2p31), I64(-1)},
        {I32(kMax32), Op::Div, I64(k2p32), I64(0)},
        {I64(5), Op::AddDouble, Num(3e9), I64(3000000005)},
        {I64(0), Op::AddDouble, Num(2147483648.0), I64(k2p31)},
        {I64(1), Op::AddDouble, Num(-4294967296.7), I64(1 - k2p32)},
        {I64(0), Op::AddDouble, Num(-1e12), I64(-1000000000000)},
        {I64(0), Op::AddInt, Num(kMin32), I64(kMin32)},
        {I64(k2p32), Op::AddInt, Num(-1), I64(k2p32 - 1)},
        {I64(5), Op::AddInt, Num(kMax32), I64(k2p31 + 4)},
        // The two-operand forms go through the same compound operators.
        {I64(5), Op::Plus, I64(k2p31), I64(k2p31 + 5)},
        {I64(5), Op::Minus, I64(k2p31), I64(5 - k2p31)},
        {I64(5), Op::PlusDouble, Num(3e9), I64(3000000005)},
    };
    RunCases(cases);
}

TEST(OperatorComparison, ToleranceIsTheMathEpsilon)
{
    struct Restore {
        double saved = g_ZVLMathEpsilon;
        ~Restore() { g_ZVLMathEpsilon = saved; }
    } restore;
    EXPECT_EQ(g_ZVLMathEpsilon, 1e-10);

    struct Case {
        double epsilon;
        double v;
        bool equal;    // v == 1
        bool below;    // v < 1
        bool above;    // 1 < v
    } cases[] = {
        {1e-10, 1 + 1e-11, true, false, false},
        {1e-10, 1 + 1e-9, false, false, true},
        {1e-10, 1 - 1e-9, false, true, false},
        {1e-8, 1 + 1e-9, true, false, false},
        {1e-8, 1 - 1e-9, true, false, false},
        {0, 1 + 1e-11, false, false, true},
        {0, 1, true, false, false},
        {0.5, 1.4, true, false, false},
        {0.5, 0.4, false, true, false},
    };
    for (const Case& c : cases) {
        g_ZVLMathEpsilon = c.epsilon;
        QXRValue v(c.v);
        SCOPED_TRACE(testing::Message() << "epsilon " << c.epsilon << ", v " << c.v);
        EXPECT_EQ(v == 1, c.equal);
        EXPECT_EQ(v < 1, c.below);
        EXPECT_EQ(1 < v, c.above);
    }
}

TEST(OperatorString, JoiningMakesANewRecordAndLeavesTheRightOne)
{
    QXRValue left("ab");
    QXRValue alias(left);
    QXRValue right("cd");
    RefString* oldLeft = left.pRefString;
    RefString* oldRight = right.pRefString;

    left += right;

    EXPECT_NE(left.pRefString, oldLeft);
    EXPECT_STREQ(left.pRefString->get(), "abcd");
    EXPECT_EQ(RefCount(left), 1);
    EXPECT_EQ(alias.pRefString, oldLeft);  // the old record lives on in the alias
    EXPECT_STREQ(alias.pRefString->get(), "ab");
    EXPECT_EQ(RefCount(alias), 1);
    EXPECT_EQ(right.pRefString, oldRight);
    EXPECT_EQ(RefCount(right), 1);

    left += left;  // joined before the old record is let go
    EXPECT_STREQ(left.pRefString->get(), "abcdabcd");
}

TEST(OperatorTwoOperands, ReleaseTheirCopiesAlsoAfterAReport)
{
    ErrorCapture errors;
    QXRValue array;
    QXRValue cell(1.0);
    SET_RValue(&array, &cell, 0);
    QXRValue text("x");

    {
        QXRValue sum = array + QXRValue(1.0);  // reported: arrays cannot add
        EXPECT_EQ(sum.pRefArray, array.pRefArray);
        EXPECT_EQ(RefCount(array), 2);
        QXRValue product = 2 * text;  // a copy of the right operand is used
        EXPECT_EQ(product.val, 0.0);
        EXPECT_EQ(RefCount(text), 1);
    }
    EXPECT_EQ(errors.Messages().size(), 1u);
    EXPECT_EQ(RefCount(array), 1);
    EXPECT_EQ(Owner(array), &array);
    EXPECT_EQ(RefCount(text), 1);
}

TEST(OperatorElementAccess, ReadsExistingCellsAndReportsTheRest)
{
    // a[0] = {4, 2}, a[1] = {7}
    QXRValue a;
    const double numbers[] = {4, 2, 7};
    const int indices[] = {0, 1, 32000};
    for (int n = 0; n < 3; ++n) {
        QXRValue cell(numbers[n]);
        SET_RValue(&a, &cell, indices[n]);
    }

    struct Case {
        int index;
        double cell;         // the element read, when it exists
        const char* error;   // else the report
    } cases[] = {
        {0, 4, nullptr},
        {1, 2, nullptr},
        {32000, 7, nullptr},
        {2, 0, "second index out of bounds request 0,2 maximum size is 2"},
        {-1, 0, "second index out of bounds request 0,-1 maximum size is 2"},
        {32001, 0, "second index out of bounds request 1,1 maximum size is 1"},
        {64000, 0, "first index out of bounds request 2 maximum size is 2"},
        {-32000, 0, "first index out of bounds request -1 maximum size is 2"},
        {ARRAY_INDEX_NO_INDEX, 0, "first index out of bounds request -67108 maximum size is 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ErrorCapture errors;
        QXRValue* element = a[c.index];
        ASSERT_NE(element, nullptr);
        if (c.error == nullptr) {
            int row = c.index / 32000;
            EXPECT_EQ(element, &a.pRefArray->rows[row].cells[c.index % 32000]);  // the cell itself, no copy
            EXPECT_EQ(element->val, c.cell);
            EXPECT_TRUE(errors.Messages().empty());
        } else {
            // Reading on after the report reads undefined.
            EXPECT_EQ(element->kind, VALUE_UNDEFINED);
            EXPECT_EQ(errors.OnlyMessage(), c.error);
        }
    }
}

TEST(OperatorElementAccess, EdgesOfTheRecord)
{
    ErrorCapture errors;

    // The one-row array of the documented case: row 1 does not exist.
    QXRValue one;
    QXRValue cell(1.0);
    SET_RValue(&one, &cell, 0);
    one[32000 * 1 + 0];
    EXPECT_EQ(errors.OnlyMessage(), "first index out of bounds request 1 maximum size is 1");

    // A record without rows.
    errors.lines.clear();
    QXRValue empty;
    empty.pRefArray = ARRAY_RefAlloc(&empty);
    empty.kind = VALUE_ARRAY;
    empty[0];
    EXPECT_EQ(errors.OnlyMessage(), "first index out of bounds request 0 maximum size is 0");

    // Not an array, or an array without record: the value itself.
    QXRValue number(3.0);
    QXRValue noRecord;
    noRecord.kind = VALUE_ARRAY;
    for (QXRValue* v : {&number, &noRecord}) {
        errors.lines.clear();
        EXPECT_EQ((*v)[0], v);
        EXPECT_EQ(errors.OnlyMessage(), "trying to index variable that is not an array");
    }

    // An array left without owner takes the reading value as its owner.
    QXRValue shared(one);
    one = QXRValue();  // the owner lets go
    ASSERT_EQ(Owner(shared), nullptr);
    EXPECT_EQ(shared[0]->val, 1.0);
    EXPECT_EQ(Owner(shared), &shared);
}
