// Property-name listing: for-in loops through their three hooks (resolved
// through the function table), the listing order of own names, elements and
// prototype names, what is never listed, and the stack-imbalance report.
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/function_table.h"
#include "object/builtins_hooks.h"
#include "object/exceptions.h"
#include "object/property_iterator.h"
#include "object/standard_objects.h"
#include "object_test_support.h"
#include "code/game_data.h"
#include "value/make_value.h"
#include "value/value_error.h"
#include "value/variable_count.h"

namespace {

using object_test::SlotOf;

std::vector<std::string>& FatalTexts()
{
    static std::vector<std::string> texts;
    return texts;
}
void RecordFatal(const char* text) { FatalTexts().emplace_back(text); }

class PropertyIteratorTest : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        m_savedInstanceVariables = g_nInstanceVariables;
        g_nInstanceVariables = 16;
        m_savedFatal = g_pfnFatalError;
        g_pfnFatalError = RecordFatal;
        FatalTexts().clear();
        // Names come from the tables by scope, which games using objects have.
        m_savedSubFunctions = g_subFunctionsOption;
        g_subFunctionsOption = true;
        // Slot ids in this order: the property map lists by slot id while
        // no two ids share a bucket.
        for (const char* name : {"zeta", "alpha", "mid", "[[Internal]]", "gone", "shared", "protoOnly", "hidden"})
            SlotOf(name);
        InitJavaScriptFunctions();
        g_QXJSStandardBuiltInObjectPrototype = JS_NewOrdinaryObject(nullptr);
    }
    void TearDown() override
    {
        FREE_RValue(&g_exceptionVar);
        g_exceptionVar = MakeUnsetValue();
        g_fThrownExceptionUnwinding = false;
        g_pfnFatalError = m_savedFatal;
        g_subFunctionsOption = m_savedSubFunctions;
        JS_ResetStandardObjects();
        FINALIZE_Code_Function();
        g_nInstanceVariables = m_savedInstanceVariables;
        ObjectRuntimeTest::TearDown();
    }

    static TRoutine Hook(const char* name)
    {
        return test_support::BuiltinRoutine(name);
    }

    // The names a for-in loop over value visits, run as the byte code runs
    // it: make the iterator, take names until undefined, delete it.
    static std::vector<std::string> ForIn(RValue value)
    {
        std::vector<std::string> names;
        RValue iterator = MakeUnsetValue();
        Hook("@@ForInIterator@@")(iterator, nullptr, nullptr, 1, &value);
        if (KIND_RValue(&iterator) != VALUE_ITERATOR) {
            EXPECT_EQ(KIND_RValue(&iterator), VALUE_UNDEFINED);
            return names;
        }
        for (int guard = 0; guard < 100; ++guard) {
            RValue name = MakeUnsetValue();
            Hook("@@ForInIteratorGetNext@@")(name, nullptr, nullptr, 1, &iterator);
            if (KIND_RValue(&name) == VALUE_UNDEFINED) break;
            EXPECT_EQ(KIND_RValue(&name), VALUE_STRING);
            names.emplace_back(name.pRefString->get());
            FREE_RValue(&name);
        }
        RValue ignored = MakeUnsetValue();
        Hook("@@ForInIteratorDelete@@")(ignored, nullptr, nullptr, 1, &iterator);
        return names;
    }

    static QXObjectBase* NewObject(QXObjectBase* prototype)
    {
        QXObjectBase* obj = JS_NewOrdinaryObject(nullptr);
        obj->m_pPrototype = prototype;
        return obj;
    }

private:
    int m_savedInstanceVariables = 0;
    bool m_savedSubFunctions = false;
    void (*m_savedFatal)(const char*) = nullptr;
};

TEST_F(PropertyIteratorTest, NothingIsListedForUndefinedNullOrUnset)
{
    RValue undefinedValue = MakeUnsetValue();
    SET_Undefined(&undefinedValue);
    RValue nullValue = MakeUnsetValue();
    nullValue.kind = VALUE_NULL;
    for (const RValue& value : {undefinedValue, nullValue, MakeUnsetValue()})
        EXPECT_TRUE(ForIn(value).empty()) << KindName(&value);
    EXPECT_TRUE(FatalTexts().empty());
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
}

TEST_F(PropertyIteratorTest, OwnNamesInBucketOrderThenUnshadowedPrototypeNames)
{
    QXObjectBase* proto = NewObject(g_QXJSStandardBuiltInObjectPrototype);
    proto->Add("protoOnly", 1.0, 7);
    proto->Add("shared", 2.0, 7);  // shadowed by the object's own "shared"
    proto->Add("mid", 3.0, 7);     // the same value as the own "mid": listed again
    proto->Add("alpha", 4.0, 7);
    proto->Add("hidden", 5.0, 6);  // not enumerable

    QXObjectBase* obj = NewObject(proto);
    // Added in another order than their slot ids.
    obj->Add("shared", 9.0, 7);
    obj->Add("mid", 3.0, 7);
    obj->Add("[[Internal]]", 1.0, 7);
    obj->Add("hidden", 1.0, 6);
    obj->Add("gone", 1.0, 7);
    obj->Add("zeta", 1.0, 7);
    obj->FindValue("gone")->kind = VALUE_UNSET;  // a deleted property

    EXPECT_EQ(ForIn(object_test::ObjectValue(obj)),
              (std::vector<std::string>{"zeta", "mid", "shared", "alpha", "mid", "protoOnly"}));
}

TEST_F(PropertyIteratorTest, ElementsFollowTheOwnNamesWhenTheyAreEnumerable)
{
    // An array-like object: its element store in slot id 1 ("alpha").
    QXObjectBase* store = QXObjectBase::Alloc(4, VALUE_UNSET, true);
    const uint32_t flags[] = {7, 6, 7, 1};  // element 1 was written by index: not enumerable
    for (uint32_t i = 0; i < 4; ++i) {
        store->m_denseValues[i] = MakeRealValue(i);
        store->m_denseValues[i].flags = flags[i];
    }
    QXObjectBase* array = NewObject(nullptr);
    array->Add("alpha", store, 6);
    array->Add("zeta", 1.0, 7);

    EXPECT_EQ(ForIn(object_test::ObjectValue(array)), (std::vector<std::string>{"zeta", "0", "2", "3"}));
}

TEST_F(PropertyIteratorTest, AMaskOfZeroWithInternalNamesListsEveryHeldOwnName)
{
    QXObjectBase* proto = NewObject(nullptr);
    proto->Add("protoOnly", 1.0, 7);
    QXObjectBase* obj = NewObject(proto);
    obj->Add("[[Internal]]", 1.0, 0);
    obj->Add("hidden", 1.0, 6);
    obj->Add("gone", 1.0, 7);
    obj->FindValue("gone")->kind = VALUE_UNSET;

    QXObject_PropertyNameIterator iterator(obj, 0);
    iterator.m_includeInternal = true;
    std::vector<std::string> names;
    RValue name = MakeUnsetValue();
    while (iterator.Next(&name)) {
        names.emplace_back(name.pRefString->get());
        FREE_RValue(&name);
    }
    // Bucket order: slot id 7 hashes to the map's first bucket. No prototype
    // walk was asked for; the deleted name is still skipped.
    EXPECT_EQ(names, (std::vector<std::string>{"hidden", "[[Internal]]"}));
}

TEST_F(PropertyIteratorTest, AValueThatIsNotTheIteratorReportsTheStackImbalance)
{
    const std::string message =
        "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";
    RValue number = MakeRealValue(3.0);
    RValue result = MakeRealValue(1.0);
    Hook("@@ForInIteratorGetNext@@")(result, nullptr, nullptr, 1, &number);
    EXPECT_EQ(KIND_RValue(&result), VALUE_UNDEFINED);
    Hook("@@ForInIteratorDelete@@")(result, nullptr, nullptr, 1, &number);
    EXPECT_EQ(FatalTexts(), (std::vector<std::string>{message, message}));

    // An undefined value is what a loop over nothing leaves: ignored.
    RValue undefinedValue = MakeUnsetValue();
    SET_Undefined(&undefinedValue);
    Hook("@@ForInIteratorDelete@@")(result, nullptr, nullptr, 1, &undefinedValue);
    EXPECT_EQ(FatalTexts().size(), 2u);
}

}  // namespace
