// Array objects through the property operations: elements put, read and
// deleted by name, "length" read and written through its accessor, holes,
// the array-literal hook, and huge lengths refused before any allocation.
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "object/array_object.h"
#include "object/builtins_hooks.h"
#include "object/exceptions.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object_test_support.h"
#include "real_value.h"
#include "value/make_value.h"

namespace {

using object_test::ObjectValue;
using object_test::SlotOf;

// Elements stored by put or by define carry exactly these flags, so they are not enumerable; the
// tests compare the whole value, not single bits.
constexpr uint32_t kElementFlags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
// Elements made by the array-literal hook are enumerable as well, which sets them apart from
// elements that were put later.
constexpr uint32_t kLiteralFlags = kElementFlags | RVALUE_FLAG_ENUMERABLE;

class ArrayObjects : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // A game's own instance variables hold the first slot ids; Array
        // objects keep their constructor holder and element store under ids
        // 0 and 1.
        SlotOf("first game variable");
        // Two names are needed because two ids are taken: with only one, the next new property
        // name could get id 1 and collide with the element store.
        SlotOf("second game variable");
        g_fThrownExceptionUnwinding = false;
    }
    void TearDown() override
    {
        // The flag is global and outlives a test, so it is cleared on both sides; a refused put
        // would otherwise look like a pending exception to the next test.
        g_fThrownExceptionUnwinding = false;
        FINALIZE_Code_Function();
        ObjectRuntimeTest::TearDown();
    }

    // Calls the constructor builtin directly, without self or other, so no function table is
    // needed. The elements are the numbers in order: {10, 11} gives "0" = 10, "1" = 11 and length
    // 2; an empty list passes a count of zero.
    static QXObjectBase* NumberArray(const std::vector<double>& numbers)
    {
        std::vector<RValue> args;
        for (double n : numbers) args.push_back(Real(n));
        RValue result = MakeUnsetValue();
        F_JSNewArray(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result.pObj;
    }
    // Reads through the general property get, so the accessor runs. A result that is no number
    // becomes -1, which no expected length equals, so it can't pass for an empty array.
    static double Length(QXObjectBase* array)
    {
        QXRValue out;
        F_JS_Object_Get(array, &out, "length");
        return KIND_RValue(&out) == VALUE_REAL ? out.val : -1.0;
    }
    // The value is a by-value copy only so that its address can be passed. A caller that puts a
    // string keeps its own reference and must still free it.
    static void Put(QXObjectBase* array, const char* name, RValue value)
    {
        JS_Object_Put(array, &value, name, true);
    }
    // The kind of own property `name`, and its number when it has one.
    static std::pair<uint32_t, double> Element(QXObjectBase* array, const char* name)
    {
        // An absent property comes back as VALUE_UNSET, a present one holding undefined as
        // VALUE_UNDEFINED. Telling holes from filled gaps rests on this difference.
        QXRValue out;
        JS_GetOwnProperty(array, &out, name);
        return {KIND_RValue(&out), KIND_RValue(&out) == VALUE_REAL ? out.val : 0.0};
    }
};

TEST_F(ArrayObjects, ArrayLiteralHookMakesAnArrayObject)
{
    QXObjectBase* arrayPrototype = JS_NewOrdinaryObject(nullptr);
    JS_Standard_Builtin_Array_Prototype = arrayPrototype;
    // The function table is emptied before it is filled, so the hook is found by name among
    // freshly registered functions.
    FINALIZE_Code_Function();
    InitJavaScriptFunctions();
    RValue args[2] = {Real(3), MakeStringValue("ash")};
    RValue result = MakeUnsetValue();
    // The outcome is kept and asserted only after the cleanup below, because a failing ASSERT
    // returns at once and would leave the prototype global set.
    const bool ran = test_support::RunBuiltin(result, "@@NewArray@@", 2, args);
    // Drops the caller's reference before the checks, so that the count of 1 expected further down
    // can only be the element's.
    FREE_RValue(&args[1]);
    JS_ResetStandardObjects();
    ASSERT_TRUE(ran);

    ASSERT_EQ(KIND_RValue(&result), VALUE_OBJECT);
    QXObjectBase* array = result.pObj;
    EXPECT_STREQ(array->m_className, "Array");
    EXPECT_EQ(array->m_pPrototype, arrayPrototype);
    EXPECT_EQ(Length(array), 2.0);
    QXObjectBase* store = JS_ElementStore(array);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->m_denseValues[0].val, 3.0);
    EXPECT_EQ(store->m_denseValues[0].flags, kLiteralFlags);
    ASSERT_EQ(KIND_RValue(&store->m_denseValues[1]), VALUE_STRING);
    EXPECT_STREQ(store->m_denseValues[1].pRefString->get(), "ash");
    EXPECT_EQ(store->m_denseValues[1].pRefString->m_refCount.load(), 1);  // the element's own

    // "length" is an accessor, neither enumerable nor read-only; slot 0
    // holds an object whose "constructor" is the Array.
    RValue* length = array->FindValue("length");
    EXPECT_TRUE(JS_IsAccessorDescriptor(length));
    EXPECT_EQ(length->flags, kElementFlags);
    const RValue* holder = JS_SlotValue(array, 0);
    ASSERT_EQ(KIND_RValue(holder), VALUE_OBJECT);
    EXPECT_EQ(holder->pObj->FindValue("constructor")->pObj, array);
    EXPECT_EQ(holder->pObj->FindValue("constructor")->flags, kElementFlags);
}

TEST_F(ArrayObjects, WritingPastTheEndFillsTheGapWithUndefined)
{
    QXObjectBase* array = NumberArray({});
    // Index 5 on an empty array makes the length 5 + 1 = 6 and leaves indices 0 to 4 to be filled.
    Put(array, "5", Real(50));
    EXPECT_EQ(Length(array), 6.0);
    for (const char* name : {"0", "1", "2", "3", "4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Element(array, name).first, VALUE_UNDEFINED);  // no hole: an own property
        EXPECT_TRUE(JS_HasProperty(array, name));
    }
    EXPECT_EQ(Element(array, "5").second, 50.0);
    EXPECT_EQ(JS_ElementStore(array)->m_denseValues[5].flags, kElementFlags);

    // Growing again from length 6 must fill index 6 alone and keep the values already there.
    Put(array, "7", Real(70));
    EXPECT_EQ(Length(array), 8.0);
    EXPECT_EQ(Element(array, "6").first, VALUE_UNDEFINED);
    EXPECT_EQ(Element(array, "7").second, 70.0);
}

TEST_F(ArrayObjects, ElementNamesAreReadAsIndices)
{
    QXObjectBase* array = NumberArray({10, 11});
    struct Case {
        const char* name;
        uint32_t kind;
        double number;
    } cases[] = {
        {"0", VALUE_REAL, 10}, {"01", VALUE_REAL, 11}, {"1", VALUE_REAL, 11},
        {"5", VALUE_UNDEFINED, 0},  // beyond the length: an own property holding undefined
        {"", VALUE_REAL, 10},       // the empty name is index 0
        {"1x", VALUE_UNSET, 0},     // not an index: an ordinary, absent name
    };
    for (const Case& c : cases) {
        // The quotes keep the empty name visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        EXPECT_EQ(Element(array, c.name), std::make_pair(c.kind, c.number));
    }
}

TEST_F(ArrayObjects, PutGrowsTheStoreAndTheEmptyNameWritesElementZero)
{
    QXObjectBase* array = NumberArray({1, 2});
    Put(array, "3", Real(4));
    EXPECT_EQ(Length(array), 4.0);
    // Only a lower bound: growth by put may leave spare room, so the length can't be read off the
    // capacity here.
    EXPECT_GE(JS_ElementStore(array)->m_capacity, 4u);
    Put(array, "", Real(9));
    EXPECT_EQ(Element(array, "0").second, 9.0);
    EXPECT_EQ(Length(array), 4.0);
}

TEST_F(ArrayObjects, HolesAreNoProperties)
{
    RValue result = MakeUnsetValue();
    // The last argument is a length, not an element: three holes are made, and the array is both
    // returned and placed in the result.
    QXObjectBase* array = F_JSNewArray_NoArguments(result, nullptr, nullptr, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(result.pObj, array);
    EXPECT_EQ(Length(array), 3.0);
    EXPECT_EQ(Element(array, "1").first, VALUE_UNSET);
    EXPECT_FALSE(JS_HasProperty(array, "1"));
    Put(array, "1", Real(5));
    EXPECT_EQ(Element(array, "1").second, 5.0);
    EXPECT_EQ(Element(array, "0").first, VALUE_UNSET);  // a hole below stays one
}

TEST_F(ArrayObjects, SettingLengthCutsOrExtendsTheElements)
{
    struct Case {
        double length;
        std::vector<uint32_t> kinds;  // of elements "0" .. up to the new length
    } cases[] = {
        {3, {VALUE_REAL, VALUE_REAL, VALUE_REAL}},
        {10, {VALUE_REAL, VALUE_REAL, VALUE_REAL, VALUE_REAL, VALUE_REAL, VALUE_UNDEFINED, VALUE_UNDEFINED,
              VALUE_UNDEFINED, VALUE_UNDEFINED, VALUE_UNDEFINED}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Each case starts from five fresh elements, since a cut to 3 would lose what the
        // extension to 10 has to preserve.
        QXObjectBase* array = NumberArray({0, 1, 2, 3, 4});
        Put(array, "length", Real(c.length));
        EXPECT_EQ(Length(array), c.length);
        QXObjectBase* store = JS_ElementStore(array);
        // Must hold before the loop, which indexes the store directly up to the new length.
        ASSERT_EQ(store->m_capacity, static_cast<uint32_t>(c.length));
        // Extending adds undefined values rather than holes: length 10 keeps five numbers and
        // gains five undefined.
        for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(KIND_RValue(&store->m_denseValues[i]), c.kinds[i]) << i;
        // What was cut off reads as beyond the length.
        EXPECT_EQ(Element(array, "4").first, c.length > 4 ? VALUE_REAL : VALUE_UNDEFINED);
    }
}

TEST_F(ArrayObjects, CuttingTheLengthReleasesTheElements)
{
    RValue text = MakeStringValue("ember");
    QXObjectBase* array = NumberArray({1});
    // The element takes a second reference beside the one held by the local string, hence the
    // count of 2.
    Put(array, "1", text);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 2);
    // Length 1 keeps index 0 and drops index 1, whose reference must be given back.
    Put(array, "length", Real(1));
    EXPECT_EQ(text.pRefString->m_refCount.load(), 1);
    FREE_RValue(&text);
}

TEST_F(ArrayObjects, DeletedElementStaysUndefinedAndKeepsTheLength)
{
    QXObjectBase* array = NumberArray({1, 2, 3});
    RValue result = MakeUnsetValue();
    // Success is reported as 1 in the result. The element then reads as undefined, not unset, so
    // deletion leaves no hole and later elements don't move.
    JS_DeleteProperty(array, &result, "1", true);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_EQ(Element(array, "1").first, VALUE_UNDEFINED);
    EXPECT_EQ(Length(array), 3.0);
}

TEST_F(ArrayObjects, DefineOfAnIndexStoresAnElementWithElementFlags)
{
    QXObjectBase* array = NumberArray({1});
    RValue desc = Real(8);
    // Deliberately unlike the element flags, so the checks show that an index ignores the
    // descriptor's flags while a plain name keeps them.
    desc.flags = RVALUE_FLAG_ENUMERABLE;
    EXPECT_EQ(JS_DefineOwnProperty(array, "2", &desc, true), 1);
    EXPECT_EQ(Length(array), 3.0);
    EXPECT_EQ(JS_ElementStore(array)->m_denseValues[2].flags, kElementFlags);

    // Any other name is an ordinary property with the descriptor's flags.
    EXPECT_EQ(JS_DefineOwnProperty(array, "tag", &desc, true), 1);
    EXPECT_EQ(array->FindValue("tag")->val, 8.0);
    EXPECT_EQ(array->FindValue("tag")->flags, RVALUE_FLAG_ENUMERABLE);
}

TEST_F(ArrayObjects, ElementReadOfOtherContainers)
{
    QXObjectBase* plain = JS_NewOrdinaryObject(nullptr);
    plain->Add("known", 4.0, 7);
    RValue container = ObjectValue(plain);
    RValue known = MakeStringValue("known");
    RValue unnamed = MakeStringValue("never named anywhere");
    RValue number = Real(0);
    // Starts at 1 so that the 4 read below must have come from the property.
    QXRValue out(1.0);
    EXPECT_EQ(JSArrayGet(&container, &known, &out), 1);
    EXPECT_EQ(out.val, 4.0);
    // A failed read returns 0 and leaves the output alone, both for an unknown name and for a
    // container that is no object.
    EXPECT_EQ(JSArrayGet(&container, &unnamed, &out), 0);
    EXPECT_EQ(JSArrayGet(&number, &known, &out), 0);
    EXPECT_EQ(out.val, 4.0);  // untouched
    FREE_RValue(&known);
    FREE_RValue(&unnamed);

    // An Array read by a negative number is beyond its length.
    RValue array = ObjectValue(NumberArray({1}));
    RValue minusOne = Real(-1);
    // Unlike an unknown name on a plain object, this counts as a successful read and overwrites
    // the output with undefined.
    EXPECT_EQ(JSArrayGet(&array, &minusOne, &out), 1);
    EXPECT_EQ(KIND_RValue(&out), VALUE_UNDEFINED);
}

TEST_F(ArrayObjects, LengthOfSomethingElseIsZero)
{
    QXObjectBase* plain = JS_NewOrdinaryObject(nullptr);
    // A non-zero start proves that the getter writes the zero itself.
    QXRValue result(5.0);
    F_JS_Array_getLength(result, reinterpret_cast<CInstance*>(plain), nullptr, 0, nullptr);
    EXPECT_EQ(result.val, 0.0);
}

// A length or index of 2^24 elements or more would allocate its values all
// at once (up to 64 GiB for the largest length); it is refused with a
// RangeError and the Array stays as it was.
TEST_F(ArrayObjects, HugeLengthsAndIndicesAreRefused)
{
    struct Case {
        const char* what;
        const char* name;
        double value;
    } cases[] = {
        {"length 2^32 - 1", "length", 4294967295.0},
        {"length 2^24", "length", 16777216.0},
        {"index 2^24", "16777216", 1.0},
        {"index held at 2^31 - 1", "99999999999", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, or the first refusal would satisfy the check in all later ones.
        g_fThrownExceptionUnwinding = false;
        QXObjectBase* array = NumberArray({1, 2});
        Put(array, c.name, Real(c.value));
        EXPECT_TRUE(g_fThrownExceptionUnwinding);
        EXPECT_EQ(Length(array), 2.0);
        // The store must not have grown either: the refusal has to come before any resizing.
        EXPECT_EQ(JS_ElementStore(array)->m_capacity, 2u);
    }
    g_fThrownExceptionUnwinding = false;
    RValue result = Real(1);
    // A refused construction returns null and leaves the result untouched, so it still holds the 1
    // set above.
    EXPECT_EQ(F_JSNewArray_NoArguments(result, nullptr, nullptr, kMaxArrayLength), nullptr);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(result.val, 1.0);
}

}  // namespace
