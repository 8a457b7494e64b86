// Argument getters, value converters, the text of values, and the error
// report they go through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "object/object_base.h"
#include "value/array.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "value_test_support.h"

using namespace value_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Fills the 32-bit payload by hand and then sets the kind, so the tests get a true VALUE_INT32
// rather than a real number.
QXRValue Int32(int32_t n)
{
    QXRValue v;
    v.v32 = n;
    v.kind = VALUE_INT32;
    return v;
}

QXRValue Int64(int64_t n) { return QXRValue(n); }

// The payload of a bool is a double, which lets the tests build bools that hold a fraction or NaN.
QXRValue Bool(double d)
{
    QXRValue v(d);
    v.kind = VALUE_BOOL;
    return v;
}

// Sets the raw payload bits under a given kind. String and array kinds are built here with payload
// 0 only, because the destructor would take any other number for a record pointer.
QXRValue OfKind(uint32_t kind, int64_t payload = 0)
{
    QXRValue v;
    v.v64 = payload;
    v.kind = kind;
    return v;
}

// Breaks a reference cycle so the arrays can be freed.
void ClearCell(RValue* array, int index)
{
    // The variable must own its array. Otherwise this lookup would copy the array first, and the
    // cell of the copy would be cleared while the cycle stayed in place.
    RValue* cell = ARRAY_LVAL_RValue(array, index);
    FREE_RValue(cell);
    // Without this the cell would keep its released reference, and freeing the array would release
    // it a second time.
    SET_Undefined(cell);
}

// Objects whose "toString" is a native function. Slot 0 of the object holds
// the function, slot 1 whatever the function needs.
void GetOwnFromSlots(QXObjectBase* obj, RValue* out, const char* name)
{
    // For other names the output stays as the caller prepared it, so toString is the one property
    // this hook provides.
    if (std::strcmp(name, "toString") == 0) ASSIGN_RValue(out, &obj->m_denseValues[0]);
}

// Builds an object with two slots, puts the native function into slot 0 and installs the hook that
// hands it out. Slot 1 starts undefined and is filled by the test where the function needs it.
QXObjectBase* ObjectWithToString(TRoutine body)
{
    auto* function = new CScriptRef(0, VALUE_UNSET);  // the object list owns it
    function->m_callCppBuiltin = body;
    QXObjectBase* obj = QXObjectBase::Alloc(2, VALUE_UNDEFINED, true);
    obj->m_denseValues[0].kind = VALUE_OBJECT;
    obj->m_denseValues[0].pObj = function;
    obj->m_getOwnProperty = &GetOwnFromSlots;
    return obj;
}

// Wraps an object pointer in a value. A null pointer is allowed and gives the null object that
// some tables use.
QXRValue ObjectValue(QXObjectBase* obj)
{
    QXRValue v;
    v.kind = VALUE_OBJECT;
    v.pObj = obj;
    return v;
}

void ReturnsText(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    QXCreateString(&result, "custom text");
}

void ReturnsNumber(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Releases whatever the result holds before it is overwritten, since a plain store would lose
    // a reference.
    FREE_RValue(&result);
    result.val = 5.0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// Writes "<" + the text of its slot 1 + ">".
void PrintsSlotOne(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    // The object arrives through the instance parameter and has to be cast back to reach its
    // slots.
    QXObjectBase* obj = reinterpret_cast<QXObjectBase*>(self);
    std::string text(1, '<');
    // Starts a second text conversion inside the one that called this function. When slot 1 leads
    // back to the same object or array, this is what creates the recursion the tests need.
    text += Text(obj->m_denseValues[1]);
    text += '>';
    QXCreateString(&result, text.c_str());
}

}  // namespace

TEST(ConversionTruncate, Edges)
{
    EXPECT_EQ(TruncToInt64(-1.7), -1);
    // 2^63 is one past the largest int64, so it does not fit. Values that do not fit and NaN share
    // one result, INT64_MIN, which is also the correct answer for -2^63.
    EXPECT_EQ(TruncToInt64(0x1p63), INT64_MIN);
    EXPECT_EQ(TruncToInt64(-0x1p63), INT64_MIN);
    EXPECT_EQ(TruncToInt64(0x1p62), int64_t{1} << 62);
    EXPECT_EQ(TruncToInt64(kNaN), INT64_MIN);
    EXPECT_EQ(TruncToInt64(-kInf), INT64_MIN);
    // The fraction is dropped before the range matters: 2147483647.9 still fits as INT32_MAX,
    // while 2147483648.0 is one too many and gives INT32_MIN.
    EXPECT_EQ(TruncToInt32(2147483647.9), INT32_MAX);
    EXPECT_EQ(TruncToInt32(-2147483648.9), INT32_MIN);
    EXPECT_EQ(TruncToInt32(2147483648.0), INT32_MIN);
    EXPECT_EQ(TruncToInt32(kNaN), INT32_MIN);
}

TEST(ConversionGetInt32, Table)
{
    ErrorCapture errors;
    // Numbers wrap modulo 2^32: 3000000000 - 4294967296 is -1294967296, and 4294967297 leaves 1.
    // NaN, the infinities and values from 2^63 up give 0, which matches the low 32 bits of
    // INT64_MIN. Text must be a number as a whole, apart from outer blanks, so "12px" gives 0
    // rather than 12.
    struct Case {
        QXRValue value;
        int32_t expected;
    } cases[] = {
        {QXRValue(3000000000.0), -1294967296},
        {QXRValue(4294967297.0), 1},
        {QXRValue(-1.7), -1},
        {QXRValue(kNaN), 0},
        {QXRValue(kInf), 0},
        {QXRValue(-kInf), 0},
        {QXRValue(0x1p63), 0},
        {QXRValue(1e300), 0},
        {Bool(1.0), 1},
        {Int32(-7), -7},
        {Int64((int64_t{1} << 40) + 5), 5},
        {QXRValue("12"), 12},
        {QXRValue(" 12 "), 12},
        {QXRValue("0x10"), 16},
        {QXRValue("12px"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QXGetInt32(&c.value, 0), c.expected) << Text(c.value);
    // Odd numbers and unreadable text are not errors for this getter, so nothing may be reported
    // for the whole table.
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(ConversionGetInt32, ArrayReportsWithPositionAndKind)
{
    ErrorCapture errors;
    QXRValue args[2];
    args[0] = QXRValue(1.0);
    MakeArray(&args[1], {1});
    // The index counts from 0 but the message counts from 1, so index 1 is reported as argument 2.
    EXPECT_EQ(QXGetInt32(args, 1), 0);
    EXPECT_EQ(errors.OnlyMessage(), "test_fn argument 2 incorrect type (array) expecting a Number (QXGI32)");
    EXPECT_EQ(ExitStatuses(), std::vector<int>{1});
}

TEST(ConversionGetters, MessagesAndResultsOnError)
{
    QXRValue undefinedValue;
    // This text is a readable number, yet QXGetFloat and QXGetBool refuse strings, while
    // QXGetInt32 and QXGetReal convert them.
    QXRValue text("12");
    QXRValue number(1.0);
    RValue function = Raw(VALUE_UNSET);
    QXSetScriptRef(&function);
    // Each case pairs a getter with its fallback result and its exact message. The fallback is not
    // the same everywhere: QXGetPtrOrInt answers -1 and the pointer and string getters answer
    // null. A null message marks a case that must stay silent.
    struct Case {
        const char* name;
        std::function<bool()> call;  // true when the result on error came back
        const char* message;
    } cases[] = {
        {"QXGetReal", [&] { return QXGetReal(&undefinedValue, 0) == 0.0; },
         "test_fn argument 1 incorrect type (undefined) expecting a Number (QXGR)"},
        {"QXGetUint32", [&] { return QXGetUint32(&undefinedValue, 0) == 0u; },
         "test_fn argument 1 incorrect type (undefined) expecting a Number (QXGU32)"},
        {"QXGetInt64", [&] { return QXGetInt64(&undefinedValue, 0) == 0; },
         "test_fn argument 1 incorrect type (undefined) expecting a Number"},
        {"QXGetFloat", [&] { return QXGetFloat(&text, 0) == 0.0f; },
         "test_fn argument 1 incorrect type (string) expecting a Number (QXGF)"},
        {"QXGetBool", [&] { return !QXGetBool(&text, 0); },
         "test_fn argument 1 incorrect type (string) expecting a Number (QXGB)"},
        {"QXGetPtrOrInt", [&] { return QXGetPtrOrInt(&undefinedValue, 0) == -1; },
         "test_fn argument 1 incorrect type (undefined) expecting a Number or Pointer"},
        {"QXGetPtr", [&] { return QXGetPtr(&number, 0) == nullptr; },
         "test_fn argument 1 incorrect type (number) expecting a Pointer"},
        {"QXGetString", [&] { return QXGetString(&undefinedValue, 0) == nullptr; },
         "test_fn argument 1 incorrect type (undefined) expecting a String (QXGS)"},
        {"QXGetInt32 of a function", [&] { return QXGetInt32(&function, 0) == 0; }, nullptr},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the messages and exit statuses of one getter out of
        // the checks for the next.
        ErrorCapture errors;
        EXPECT_TRUE(c.call()) << c.name;
        if (c.message != nullptr) {
            EXPECT_EQ(errors.OnlyMessage(), c.message) << c.name;
        }
        // Objects convert through ToNumber: no report.
        EXPECT_EQ(ExitStatuses().size(), c.message != nullptr ? 1u : 0u) << c.name;
    }
}

TEST(ConversionGetters, NumbersOfEveryAcceptedKind)
{
    ErrorCapture errors;
    QXRValue minusOne(-1.0);
    // -1 wraps to 2^32 - 1 instead of being refused or clamped to 0.
    EXPECT_EQ(QXGetUint32(&minusOne, 0), 4294967295u);

    QXRValue big(0x1p40 + 0.5);
    QXRValue negative(-2.9);
    QXRValue nan(kNaN);
    QXRValue small = Int32(-5);
    QXRValue digits("12");
    EXPECT_EQ(QXGetInt64(&big, 0), int64_t{1} << 40);
    EXPECT_EQ(QXGetInt64(&negative, 0), -2);
    // NaN gives INT64_MIN here, although QXGetInt32 turns it into 0.
    EXPECT_EQ(QXGetInt64(&nan, 0), INT64_MIN);
    EXPECT_EQ(QXGetInt64(&small, 0), -5);
    EXPECT_EQ(QXGetInt64(&digits, 0), 12);

    QXRValue hex("0xFFFFFFFF");
    QXRValue spaced("\xC2\xA0 7 \xE2\x80\xA8");  // no-break space, line separator
    QXRValue infinity("-Infinity");
    QXRValue lower("infinity");
    QXRValue exponent("1e3");
    QXRValue empty("");
    QXRValue wide = Int64(-3);
    // Hexadecimal text ends up as a signed 32-bit number, so all 32 bits set reads as -1, not as
    // 4294967295.
    EXPECT_EQ(QXGetReal(&hex, 0), -1.0);
    EXPECT_EQ(QXGetReal(&spaced, 0), 7.0);
    EXPECT_EQ(QXGetReal(&infinity, 0), -kInf);
    // The word is matched with its exact capital letter. Text that is not a number gives NaN from
    // this getter, while empty text counts as 0.
    EXPECT_TRUE(std::isnan(QXGetReal(&lower, 0)));
    EXPECT_EQ(QXGetReal(&exponent, 0), 1000.0);
    EXPECT_EQ(QXGetReal(&empty, 0), 0.0);
    EXPECT_EQ(QXGetReal(&wide, 0), -3.0);

    RValue plain = Raw(VALUE_UNSET);
    QXSetInstance(&plain);
    EXPECT_TRUE(std::isnan(QXGetReal(&plain, 0)));  // no valueOf/toString yet

    QXRValue huge(1e300);
    QXRValue third(1.0 / 3.0);
    // The value is beyond the float range, so narrowing it gives infinity and no report.
    EXPECT_EQ(QXGetFloat(&huge, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(QXGetFloat(&third, 0), 1.0f / 3.0f);

    QXRValue tooBig(3e9);
    QXRValue truncated(-2.7);
    QXRValue pointer = OfKind(VALUE_PTR, 0x7FFF00000005);
    QXRValue wideInt = Int64(0x100000007);
    // A real number that does not fit gives INT32_MIN here instead of wrapping as in QXGetInt32.
    // Pointers and 64-bit integers are cut to their low 32 bits: 0x100000007 leaves 7.
    EXPECT_EQ(QXGetPtrOrInt(&tooBig, 0), INT32_MIN);
    EXPECT_EQ(QXGetPtrOrInt(&truncated, 0), -2);
    EXPECT_EQ(QXGetPtrOrInt(&pointer, 0), 5);
    EXPECT_EQ(QXGetPtrOrInt(&wideInt, 0), 7);
    EXPECT_EQ(QXGetPtr(&pointer, 0), reinterpret_cast<void*>(0x7FFF00000005));
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(ConversionGetBool, Thresholds)
{
    ErrorCapture errors;
    // A real number is false up to and including 0.5. NaN does not compare as less or equal, and
    // it counts as true. For the bool kind the rule differs: 0.2 is true and NaN is false.
    // Integers have to be above 0, so -1 is false.
    struct Case {
        QXRValue value;
        bool expected;
    } cases[] = {
        {QXRValue(0.5), false}, {QXRValue(0.51), true}, {QXRValue(kNaN), true}, {QXRValue(-3.0), false},
        {Bool(kNaN), false},    {Bool(0.2), true},      {Bool(0.0), false},    {Int32(0), false},
        {Int32(1), true},       {Int64(-1), false},     {Int64(2), true},
    };
    for (const Case& c : cases) EXPECT_EQ(QXGetBool(&c.value, 0), c.expected) << Text(c.value);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(ConversionGetString, TextsOfValues)
{
    ErrorCapture errors;
    struct Case {
        QXRValue value;
        const char* expected;
    } cases[] = {
        {QXRValue(3.0), "3"},
        {QXRValue(2.5), "2.50"},
        {Bool(1.0), "1"},
        {Int64(int64_t{1} << 40), "1099511627776"},
        {Int32(-12), "-12"},
        {ObjectValue(nullptr), "null"},
    };
    for (const Case& c : cases) EXPECT_STREQ(QXGetString(&c.value, 0), c.expected);

    QXRValue text("own");
    // A string value hands out the pointer to its own text, not a copy, so the result lives no
    // longer than the string record.
    EXPECT_EQ(QXGetString(&text, 0), text.pRefString->get());
    QXRValue noRecord = OfKind(VALUE_STRING);
    // A string without a record gives null and no report, so a null result does not prove that an
    // error was raised.
    EXPECT_EQ(QXGetString(&noRecord, 0), nullptr);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(ConversionGetString, KeepsRecentTextsAndLeaksNone)
{
    QXGetString_FreeTexts();  // texts of earlier tests in this process
    // The baseline is taken after the kept texts were freed. Otherwise blocks left by earlier
    // tests would be counted here and be gone at the final comparison.
    int64_t before = LiveBlocks();
    QXRValue numbers[12];
    const char* texts[12];
    // Twelve texts are asked for but only the last eight are read afterwards, because the first
    // four pointers may already be invalid.
    for (int i = 0; i < 12; ++i) {
        numbers[i] = QXRValue(static_cast<double>(i + 100));
        texts[i] = QXGetString(numbers, i);
    }
    // The last eight are all still valid at once.
    for (int i = 4; i < 12; ++i) EXPECT_EQ(std::string(texts[i]), std::to_string(i + 100));
    QXGetString_FreeTexts();
    EXPECT_EQ(LiveBlocks(), before);
    // And the getter works on after the texts were freed.
    EXPECT_STREQ(QXGetString(numbers, 0), "100");
}

TEST(ConversionReal, Converter)
{
    ErrorCapture errors;
    QXRValue exponent("1e3");
    QXRValue letters("abc");
    QXRValue noText = OfKind(VALUE_STRING);
    QXRValue undefinedValue;
    QXRValue small = Int32(-4);
    EXPECT_EQ(REAL_RValue_Ex(&exponent), 1000.0);
    // The converter is more lenient than the getter: unreadable text gives 0 instead of NaN, and
    // undefined gives 0 without a report.
    EXPECT_EQ(REAL_RValue_Ex(&letters), 0.0);
    EXPECT_EQ(REAL_RValue_Ex(&noText), 0.0);
    EXPECT_EQ(REAL_RValue_Ex(&undefinedValue), 0.0);
    EXPECT_EQ(REAL_RValue_Ex(&small), -4.0);
    EXPECT_TRUE(errors.Messages().empty());

    RValue unset = Raw(VALUE_UNSET);
    EXPECT_EQ(REAL_RValue_Ex(&unset), 0.0);
    EXPECT_EQ(errors.OnlyMessage(), "REAL argument is unset");

    // Starts with an empty list, so the message about the pointer is checked apart from the one
    // about the unset value.
    ErrorCapture second;
    QXRValue pointer = OfKind(VALUE_PTR, 8);
    EXPECT_EQ(REAL_RValue_Ex(&pointer), 0.0);
    EXPECT_EQ(second.OnlyMessage(), "REAL argument incorrect type 3");
}

TEST(ConversionReal, ArrayStandsForItsFirstElement)
{
    ErrorCapture errors;
    QXRValue inner;
    MakeArray(&inner, {2.5, 9});
    QXRValue outer;
    SET_RValue(&outer, &inner, 0);
    // The conversion follows first elements until it meets something that is not an array:
    // outer[0] is the inner array, and its element 0 is 2.5.
    EXPECT_EQ(REAL_RValue_Ex(&outer), 2.5);

    // An empty array gains element [0][0], the number 0.
    QXRValue empty;
    empty.kind = VALUE_ARRAY;
    empty.pRefArray = ARRAY_RefAlloc(&empty);
    EXPECT_EQ(REAL_RValue_Ex(&empty), 0.0);
    ASSERT_EQ(empty.pRefArray->rowCount, 1);
    EXPECT_EQ(empty.pRefArray->rows[0].length, 1);

    // Reading through a value that shares the array separates it first.
    QXRValue owner;
    MakeArray(&owner, {4});
    QXRValue sharer(owner);
    // The conversion reaches the first element through a writable lookup, which is why merely
    // reading a number can give the sharing value a record of its own.
    EXPECT_EQ(INT32_RValue(&sharer), 4);
    EXPECT_NE(sharer.pRefArray, owner.pRefArray);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(ConversionReal, ArrayHoldingItselfFirstStandsForNothing)
{
    QXRValue a;
    MakeArray(&a, {1});
    SET_RValue(&a, &a, 0);  // a[0] = a
    // Makes sure the cell refers to the same record. Were it a copy, there would be no cycle and
    // the test would prove nothing.
    ASSERT_EQ(a.pRefArray->rows[0].cells[0].pRefArray, a.pRefArray);
    QXRValue b;
    MakeArray(&b, {1});
    SET_RValue(&b, &a, 0);  // b[0] = a: the chain b, a, a, ...
    // Following first elements would never end here, so a record that was already visited has to
    // stop the walk and count as 0, or as null for a pointer.
    EXPECT_EQ(REAL_RValue_Ex(&a), 0.0);
    EXPECT_EQ(INT64_RValue(&b), 0);
    EXPECT_EQ(PTR_RValue(&a), nullptr);
    // The record holds a reference to itself, so its count could not reach 0 without this. The
    // other array only points into the loop and needs no such step.
    ClearCell(&a, 0);
}

TEST(ConversionInt, Converters)
{
    ErrorCapture errors;
    QXRValue hex("0x10");
    QXRValue digits("12abc");
    QXRValue beyond("3000000000");
    QXRValue large(3e9);
    QXRValue negative(-1.7);
    QXRValue pointer = OfKind(VALUE_PTR, 0x7FFF00000009);
    QXRValue wide = Int64(0x1FFFFFFFF);
    EXPECT_EQ(INT32_RValue(&hex), 0);  // base 10 stops at the x
    EXPECT_EQ(INT32_RValue(&digits), 12);
    // Text and numbers overflow in different ways: the text "3000000000" stops at INT32_MAX, while
    // the number 3e9 gives INT32_MIN.
    EXPECT_EQ(INT32_RValue(&beyond), INT32_MAX);
    EXPECT_EQ(INT32_RValue(&large), INT32_MIN);
    EXPECT_EQ(INT32_RValue(&negative), -1);
    EXPECT_EQ(INT32_RValue(&pointer), 9);
    // The low 32 bits of 0x1FFFFFFFF are all set, which reads as -1.
    EXPECT_EQ(INT32_RValue(&wide), -1);

    QXRValue longDigits("123456789012");
    QXRValue small = Int32(-1);
    EXPECT_EQ(INT64_RValue(&hex), 0);
    EXPECT_EQ(INT64_RValue(&longDigits), 123456789012);
    EXPECT_EQ(INT64_RValue(&pointer), 0x7FFF00000009);
    EXPECT_EQ(INT64_RValue(&small), -1);
    EXPECT_EQ(INT64_RValue(&negative), -1);

    QXRValue point7(0.7), point9(0.9), onePoint2(1.2);
    EXPECT_FALSE(BOOL_RValue(&point7));
    // 0.9 is false here although it is above the 0.5 limit of QXGetBool. The results fit a value
    // whose fraction is cut off first: 0.9 becomes 0 and 1.2 becomes 1.
    EXPECT_FALSE(BOOL_RValue(&point9));
    EXPECT_TRUE(BOOL_RValue(&onePoint2));
    EXPECT_TRUE(errors.Messages().empty());

    RValue unset = Raw(VALUE_UNSET);
    RValue vec4 = Raw(VALUE_VEC4);
    // The results are ignored on purpose, since this part checks only the messages: their order,
    // the I32 or I64 prefix, and the kind number at the end.
    INT32_RValue(&unset);
    INT32_RValue(&vec4);
    INT64_RValue(&unset);
    INT64_RValue(&vec4);
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"I32 argument is unset", "I32 argument incorrect type 8",
                                                          "I64 argument is unset", "I64 argument incorrect type 8"}));
}

TEST(ConversionPtr, Converter)
{
    ErrorCapture errors;
    QXRValue ff("ff");
    QXRValue prefixed("0x7fff12345678");
    QXRValue number(2.9);
    QXRValue small = Int32(-1);
    QXRValue pointer = OfKind(VALUE_PTR, 0x7FFF12345678);
    RValue obj = Raw(VALUE_UNSET);
    QXSetInstance(&obj);
    // Text is read as hexadecimal with or without the 0x prefix, so "ff" is 255.
    EXPECT_EQ(PTR_RValue(&ff), reinterpret_cast<void*>(255));
    EXPECT_EQ(PTR_RValue(&prefixed), reinterpret_cast<void*>(0x7fff12345678));
    EXPECT_EQ(PTR_RValue(&number), reinterpret_cast<void*>(2));
    // A negative 32-bit integer is extended with its sign, so -1 sets all bits of the pointer and
    // not just the lower half.
    EXPECT_EQ(PTR_RValue(&small), reinterpret_cast<void*>(intptr_t{-1}));
    EXPECT_EQ(PTR_RValue(&pointer), reinterpret_cast<void*>(0x7FFF12345678));
    // An object converts to its own address.
    EXPECT_EQ(PTR_RValue(&obj), obj.pObj);
    EXPECT_TRUE(errors.Messages().empty());

    RValue unset = Raw(VALUE_UNSET);
    RValue vec3 = Raw(VALUE_VEC3);
    EXPECT_EQ(PTR_RValue(&unset), nullptr);
    EXPECT_EQ(PTR_RValue(&vec3), nullptr);
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"PTR argument is unset", "PTR argument incorrect type 4"}));
}

TEST(ConversionHash, ByKind)
{
    ErrorCapture errors;
    QXRValue text("123456789");
    QXRValue noRecord = OfKind(VALUE_STRING);
    QXRValue undefinedValue;
    QXRValue number(3e9);
    QXRValue wide = Int64(0x500000007);
    // The expected value is the first constant with all bits flipped, 0x340BC6D9. Its top bit is
    // clear, so the cast to a signed number leaves it positive.
    EXPECT_EQ(HASH_RValue(&text), static_cast<int32_t>(0xCBF43926u ^ 0xFFFFFFFFu));
    EXPECT_EQ(HASH_RValue(&noRecord), 0);
    EXPECT_EQ(HASH_RValue(&undefinedValue), 0);
    // Numbers hash by their 32-bit conversion: 3e9 does not fit and gives INT32_MIN, and
    // 0x500000007 keeps its low half, 7.
    EXPECT_EQ(HASH_RValue(&number), INT32_MIN);
    EXPECT_EQ(HASH_RValue(&wide), 7);

    QXRValue array;
    MakeArray(&array, {1});
    QXRValue sharer(array);
    // Both values hold the same record, so they must hash alike no matter which of them is the
    // owner.
    EXPECT_EQ(HASH_RValue(&array), HASH_RValue(&sharer));
    EXPECT_TRUE(errors.Messages().empty());

    RValue unset = Raw(VALUE_UNSET, 0x100000002);
    // The report does not change the result: an unset value still hashes to the low 32 bits of its
    // payload, here 2.
    EXPECT_EQ(HASH_RValue(&unset), 2);
    EXPECT_EQ(errors.OnlyMessage(), "HASH argument is unset");
}

TEST(ConversionString, TextOfEachKind)
{
    ErrorCapture errors;
    QXRValue nullObject = ObjectValue(nullptr);
    // Whole numbers that fit into 64 bits print without decimals, others with two. So -2^63 prints
    // in full digits, but 1e19 is too large and gains ".00". The double nearest to 1.005 lies
    // slightly below it, which is why -1.005 rounds to "-1.00". NaN prints as INT64_MIN, the value
    // that truncation gives it. A bool holding NaN prints "1" even though QXGetBool calls it
    // false.
    struct Case {
        QXRValue value;
        const char* expected;
    } cases[] = {
        {QXRValue(3.0), "3"},
        {QXRValue(2.5), "2.50"},
        {QXRValue(-0.0), "0"},
        {QXRValue(-1.005), "-1.00"},
        {QXRValue(kNaN), "-9223372036854775808"},
        {QXRValue(-0x1p63), "-9223372036854775808"},
        {QXRValue(1e19), "10000000000000000000.00"},
        {QXRValue(kInf), "inf"},
        {Int32(-5), "-5"},
        {Int64(int64_t{1} << 40), "1099511627776"},
        {Bool(kNaN), "1"},
        {Bool(0.0), "0"},
        {QXRValue(), "undefined"},
        {OfKind(VALUE_NULL), ""},
        {OfKind(VALUE_VEC3, 5), ""},
        {OfKind(VALUE_ACCESSOR), ""},
        {OfKind(VALUE_ITERATOR, 5), ""},
        {OfKind(VALUE_PTR, 0), "0x0"},
        {OfKind(VALUE_PTR, 0x7fff1234abcd), "0x7fff1234abcd"},
        {nullObject, "null"},
        {OfKind(VALUE_STRING), ""},
        {QXRValue("text"), "text"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.expected) << "kind " << c.value.kind;
    EXPECT_TRUE(errors.Messages().empty());

    RValue unset = Raw(VALUE_UNSET);
    EXPECT_EQ(Text(unset), "");
    EXPECT_EQ(errors.OnlyMessage(), "STRING argument is unset");
}

TEST(ConversionString, GrowsToTwiceOrWhatIsNeeded)
{
    int capacity = 4;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(4, __FILE__, __LINE__, false));
    char* cursor = buffer;
    QXRValue undefinedValue;
    // The call appends at the cursor and may replace the block, so it takes the cursor, the buffer
    // and the capacity by address and updates them together. Pointers into the buffer that were
    // saved earlier may be invalid afterwards.
    STRING_RValue(&cursor, &buffer, &capacity, &undefinedValue);
    EXPECT_EQ(capacity, 11);  // max(2 * 4, 0 + 9 + 1 + 1)
    QXRValue two(12.0);
    STRING_RValue(&cursor, &buffer, &capacity, &two);
    EXPECT_EQ(capacity, 22);  // max(2 * 11, 9 + 2 + 1 + 1)
    EXPECT_STREQ(buffer, "undefined12");
    // The cursor is left on the closing zero, 9 + 2 characters in, so that the next append
    // overwrites it and the text stays in one piece.
    EXPECT_EQ(cursor, buffer + 11);
    // The caller owns the block, including one the call has enlarged, and frees it through the
    // same memory manager.
    MemoryManager::Free(buffer);

    // No block yet.
    char* none = nullptr;
    char* at = nullptr;
    int size = 0;
    STRING_RValue(&at, &none, &size, &two);
    EXPECT_STREQ(none, "12");
    MemoryManager::Free(none);
}

TEST(ConversionString, Arrays)
{
    QXRValue row;
    MakeArray(&row, {1, 2, 3});
    // Elements are joined by a bare ",", and each row is followed by ", ", the last one too. The
    // closing " }" then gives the two spaces at the end.
    EXPECT_EQ(Text(row), "{ { 1,2,3 },  }");

    QXRValue rows;
    QXRValue one(1.0), two(2.0);
    SET_RValue(&rows, &one, 0);
    SET_RValue(&rows, &two, ARRAY_ROW_STRIDE);
    EXPECT_EQ(Text(rows), "{ { 1 }, { 2 },  }");

    QXRValue withEmptyRow;
    SET_RValue(&withEmptyRow, &one, 2 * ARRAY_ROW_STRIDE);
    // Rows without cells are printed as well, so the text still shows the position of each row.
    EXPECT_EQ(Text(withEmptyRow), "{ {  }, {  }, { 1 },  }");

    QXRValue noRecord = OfKind(VALUE_ARRAY);
    // An array without a record prints like one without rows.
    EXPECT_EQ(Text(noRecord), "{  }");
}

TEST(ConversionString, RepeatedArraysPrintAsBefore)
{
    // An array met again in the first cell of a later row counts as
    // visited; after a "," it is printed again.
    QXRValue b;
    MakeArray(&b, {7});
    QXRValue inRows;
    SET_RValue(&inRows, &b, 0);
    SET_RValue(&inRows, &b, ARRAY_ROW_STRIDE);
    // Row 0 prints the inner array in full. In row 1 the same record is the first cell and already
    // known, so only the empty braces remain.
    EXPECT_EQ(Text(inRows), "{ { { { 7 },  } }, { {  } },  }");

    QXRValue inOneRow;
    SET_RValue(&inOneRow, &b, 0);
    SET_RValue(&inOneRow, &b, 1);
    // The second cell follows a ",", so the same record is printed in full once more.
    EXPECT_EQ(Text(inOneRow), "{ { { { 7 },  },{ { 7 },  } },  }");
}

TEST(ConversionString, ArraysHoldingThemselvesEnd)
{
    QXRValue first;
    MakeArray(&first, {1});
    SET_RValue(&first, &first, 0);  // a[0] = a
    // The inner mention of the array is cut to empty braces because its record is still being
    // printed at that point.
    EXPECT_EQ(Text(first), "{ { {  } },  }");
    ClearCell(&first, 0);

    QXRValue later;
    MakeArray(&later, {1});
    SET_RValue(&later, &later, 1);  // a[1] = a, after a ","
    // An array that is still being printed must be cut short after a "," as well. Printing it
    // again, as is done for a finished one, would never end here.
    EXPECT_EQ(Text(later), "{ { 1,{  } },  }");
    ClearCell(&later, 1);

    QXRValue a, b;
    QXRValue zero(0.0);
    SET_RValue(&a, &zero, 0);
    SET_RValue(&b, &zero, 0);
    SET_RValue(&a, &b, 1);  // a = [0, b]
    // a[1][1] = a: a's cell separates from b, then holds a.
    SET_RValue(&a.pRefArray->rows[0].cells[1], &a, 1);
    // The loop now runs through two arrays: the outer one, then the separated copy in its cell 1,
    // then the outer one again, which is where the text is cut.
    EXPECT_EQ(Text(a), "{ { 0,{ { 0,{  } },  } },  }");
    // The link to cut is in the separated copy, not in the outer array, so the cell itself is
    // passed as the array to clear.
    ClearCell(&a.pRefArray->rows[0].cells[1], 1);
}

TEST(ConversionString, ObjectTextFromToString)
{
    ErrorCapture errors;
    QXRValue withText = ObjectValue(ObjectWithToString(&ReturnsText));
    EXPECT_EQ(Text(withText), "custom text");

    QXRValue withNumber = ObjectValue(ObjectWithToString(&ReturnsNumber));
    // A toString that answers with something other than a string gives empty text. The number 5 is
    // not converted in its place.
    EXPECT_EQ(Text(withNumber), "");

    RValue plain = Raw(VALUE_UNSET);
    QXSetInstance(&plain);  // no properties at all
    EXPECT_EQ(Text(plain), "");
    EXPECT_TRUE(errors.Messages().empty());
}

TEST(ConversionString, ObjectsPrintingThemselvesEnd)
{
    QXObjectBase* self = ObjectWithToString(&PrintsSlotOne);
    self->m_denseValues[1].kind = VALUE_OBJECT;
    // The slot is filled directly, so the object refers to itself without any call that could copy
    // or count.
    self->m_denseValues[1].pObj = self;
    // The outer conversion calls the function, which asks for the text of the same object. That
    // inner request gives empty text, so only the two brackets remain.
    EXPECT_EQ(Text(ObjectValue(self)), "<>");

    // An array that holds, after a ",", an object whose text prints the array.
    QXObjectBase* obj = ObjectWithToString(&PrintsSlotOne);
    QXRValue array;
    MakeArray(&array, {0});
    QXRValue objValue = ObjectValue(obj);
    SET_RValue(&array, &objValue, 1);
    COPY_RValue(&obj->m_denseValues[1], &array);
    // The array prints 0, then the object prints "<" and asks for the array again. The array is
    // still in progress and gives empty braces, and the object closes with ">".
    EXPECT_EQ(Text(array), "{ { 0,<{  }> },  }");
    // The slot holds its own reference to the array, so it is released by hand to break the loop
    // between the array and the object. Setting the slot to undefined keeps it from being released
    // twice.
    FREE_RValue(&obj->m_denseValues[1]);
    SET_Undefined(&obj->m_denseValues[1]);
}

TEST(ConversionErrorReport, LayoutConsoleAndExit)
{
    ErrorCapture errors;
    QXError("bad %s %d", "thing", 7);
    ASSERT_EQ(errors.lines.size(), 1u);
    std::string hashes(92, '#');
    std::string dashes(92, '-');
    // The whole report arrives as one piece of output, so the comparison covers each line break
    // and both kinds of rule, 92 characters wide.
    EXPECT_EQ(errors.lines[0], "ERROR!!! :: " + hashes +
                                     "\nFATAL ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nbad thing 7\n" +
                                     hashes + "\n" + dashes + "\n\n");
    // The exit request is recorded rather than carried out, which lets the test go on and check
    // what the report left behind.
    EXPECT_EQ(ExitStatuses(), std::vector<int>{1});
    EXPECT_TRUE(Display_Error_Occurred);
    ASSERT_NE(Display_Error_Message, nullptr);
    EXPECT_NE(std::strstr(Display_Error_Message->get(), "bad thing 7"), nullptr);
}

TEST(ConversionErrorReport, SuppressedOnlyRaisesTheFlag)
{
    ErrorCapture errors;
    g_fSuppressErrors = true;
    QXError("hidden");
    // The flag is global, so it is lowered right after the call and before the checks. Left
    // raised, it would hide the errors of later tests.
    g_fSuppressErrors = false;
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_TRUE(errors.lines.empty());
    EXPECT_TRUE(ExitStatuses().empty());
}

TEST(ConversionErrorReport, LaunchedFromPlayerEndsTheGameNotTheProcess)
{
    ErrorCapture errors;
    g_bLaunchedFromPlayer = true;
    QXError("ends the game");
    EXPECT_TRUE(ExitStatuses().empty());
    // The game is ended by setting the next room and the abort flag, and no exit status is
    // requested, unlike in the normal report.
    EXPECT_EQ(New_Room, -100);
    EXPECT_TRUE(aborterror);
    // Once the game has ended on an error, further errors are dropped.
    QXError("dropped");
    g_bLaunchedFromPlayer = false;
    // Only the first message is in the list, so the second report was dropped rather than shown or
    // queued.
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"ends the game"});
}

TEST(ConversionErrorReport, WindowTextLayout)
{
    // Shown through the window when it is enabled; the text goes to stderr
    // until the desktop window exists.
    ErrorCapture errors;
    g_fNoErrorWindow = false;
    testing::internal::CaptureStderr();
    Error_Show("a\tb\r\nc", false);
    std::string shown = testing::internal::GetCapturedStderr();
    // The tab is widened to 7 spaces, which puts the "b" at column 8 counted from 0. The line
    // break inside the message is kept, and a rule of 43 underscores precedes the text.
    EXPECT_EQ(shown, "\r\n" + std::string(43, '_') + "\r\na       b\r\nc\n");
    EXPECT_TRUE(aborterror);  // the window's one answer ends the game
    // This path sets another room number than the -100 of the launched-from-player case, so the
    // two ways of ending the game can be told apart.
    EXPECT_EQ(New_Room, -400);
}
