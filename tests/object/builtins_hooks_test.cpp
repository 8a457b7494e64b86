// The hook built-ins: registered by the object runtime after the service
// built-ins, resolved by name through the function table and run.
#include <gtest/gtest.h>

#include "builtin_call.h"
#include "code/function_table.h"
#include "object/builtins_hooks.h"
#include "object/object_base.h"
#include "object_test_support.h"
#include "runtime/function_registration.h"
#include "value/array.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

// Checks that the hook built-ins get their places in the function table and that running them
// gives the right values. One fixture fills the table through InitZVLFunctions and compares the
// ids that names resolve to; the other builds on the object runtime's fixture, registers only
// through InitJavaScriptFunctions and calls hooks by name. The table is shared between tests, so
// both fixtures finalize it before and after each one. An id follows from the order of
// registration, so the tests compare neighbouring ids instead of fixed numbers.
class HookBuiltins : public ::testing::Test {
protected:
    void SetUp() override { FINALIZE_Code_Function(); }
    void TearDown() override { FINALIZE_Code_Function(); }

    static int Id(const char* name)
    {
        // An unknown name gives -1. Two missing names cannot pass for neighbours, because -1 is
        // not -1 + 1.
        int id = -1;
        return Code_Function_Find(name, &id) ? id : -1;
    }
};

}  // namespace

TEST_F(HookBuiltins, TheArrayLiteralFollowsTheServiceBuiltInsAndPrecedesTheLayers)
{
    InitZVLFunctions();
    const int hook = Id("@@NewZVLArray@@");
    // Stops here when the name is missing, since the id is used for the lookup further down.
    ASSERT_GE(hook, 0);
    // The last service name, the hook table in its order, the Steam area,
    // then the layer area.
    EXPECT_EQ(Id("$ERROR"), Id("video_set_volume") + 1);
    const char* const order[] = {
        "$ERROR",          "ERROR",          "testFailed",         "@@typeof@@",         "@@new@@",
        "@@delete@@",      "@@try_hook@@",   "@@try_unhook@@",     "@@throw@@",          "@@finish_catch@@",
        "@@finish_finally@@", "@@script_ref@@", "@@instanceof@@",   "@@This@@",           "@@Null@@",
        "@@Other@@",       "@@GlobalScope@@", "@@NewZVLArray@@",   "@@NewArray@@",       "@@NewObject@@",
        "@@NewProperty@@", "@@ForInIterator@@", "@@ForInIteratorGetNext@@", "@@ForInIteratorDelete@@",
    };
    // Each name must come exactly one id after the one before it, so a hook added, dropped or
    // moved within this run fails here and the list must change with it. The loop starts at 1
    // because "$ERROR" is already tied to video_set_volume above.
    for (size_t i = 1; i < std::size(order); ++i) EXPECT_EQ(Id(order[i]), Id(order[i - 1]) + 1) << order[i];
    EXPECT_EQ(Id("steam_activate_overlay"), Id("@@ForInIteratorDelete@@") + 1);
    EXPECT_EQ(Id("layer_get_id"), Id("steam_ugc_send_query") + 1);
    // The math area keeps its own order where the hook once stood.
    EXPECT_EQ(Id("random"), Id("array_copy") + 1);

    const char* name = nullptr;
    TRoutine routine = nullptr;
    // Start values that differ from the expected 0, so a lookup that writes nothing fails the
    // checks.
    int argCount = -100, flag = -1;
    Code_Function_GET_the_function(hook, &name, &routine, &argCount, &flag);
    EXPECT_STREQ(name, "@@NewZVLArray@@");
    // The registered count is 0 although the call below passes two arguments: the routine goes by
    // the argc it is given.
    EXPECT_EQ(argCount, 0);
    EXPECT_EQ(flag, 0);
    ASSERT_NE(routine, nullptr);
    RValue args[2];
    args[0].val = 3.0;
    args[0].flags = 0;
    args[0].kind = VALUE_REAL;
    // Copies kind and flags from the first argument; only the number differs.
    args[1] = args[0];
    args[1].val = 4.0;
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    routine(result, nullptr, nullptr, 2, args);
    ASSERT_EQ(KIND_RValue(&result), VALUE_ARRAY);
    // Two arguments make one row of length 2. This must hold before cells[1] is read, which has to
    // be the second argument, 4.
    ASSERT_EQ(result.pRefArray->rows[0].length, 2);
    EXPECT_EQ(result.pRefArray->rows[0].cells[1].val, 4.0);
    FREE_RValue(&result);
}

namespace {

// The object hooks, registered alone and run through the function table as
// compiled code runs them.
class ObjectHookBuiltins : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        // Empties the table first, so that only the object hooks are in it.
        FINALIZE_Code_Function();
        InitJavaScriptFunctions();
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        ObjectRuntimeTest::TearDown();
    }

    // The result starts as the real -1 with flags 5, which shows what a hook writes: @@This@@
    // leaves the flags at 5, while @@Null@@ sets them to 0. The caller must free a result that
    // holds a reference.
    static RValue Run(const char* name, CInstance* self, CInstance* other, int argc, RValue* args)
    {
        RValue result = MakeRealValue(-1);
        result.flags = 5;
        test_support::RunBuiltin(result, name, argc, args, self, other);
        return result;
    }
};

}  // namespace

TEST_F(ObjectHookBuiltins, ThisOtherNullAndGlobalScopeGiveTheirValues)
{
    QXObjectBase* self = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    QXObjectBase* other = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    QXObjectBase* scope = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    // @@GlobalScope@@ answers with this global, so it needs an object of its own to be told apart
    // from self and other.
    g_pScopeHead = scope;
    auto* selfInstance = reinterpret_cast<CInstance*>(self);
    auto* otherInstance = reinterpret_cast<CInstance*>(other);
    const struct {
        const char* name;
        uint32_t kind;
        QXObjectBase* object;
        uint32_t flags;
    } cases[] = {
        {"@@This@@", VALUE_OBJECT, self, 5},  // flags untouched
        {"@@Other@@", VALUE_OBJECT, other, 5},
        {"@@GlobalScope@@", VALUE_OBJECT, scope, 5},
        {"@@Null@@", VALUE_NULL, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RValue r = Run(c.name, selfInstance, otherInstance, 0, nullptr);
        EXPECT_EQ(KIND_RValue(&r), c.kind);
        EXPECT_EQ(r.pObj, c.object);
        EXPECT_EQ(r.flags, c.flags);
    }
    // Later tests must not find this test's object as the scope.
    g_pScopeHead = nullptr;
}

TEST_F(ObjectHookBuiltins, DeleteReleasesItsArgumentAndGivesUndefined)
{
    RValue arg = MakeStringValue("held");
    RefString* text = arg.pRefString;
    text->inc();  // keep it alive to read its count
    // The count is 2 here: one for arg and one for the extra inc. The hook brings it to 1, and the
    // dec at the end gives up the last one.
    const int before = text->m_refCount.load();
    RValue r = Run("@@delete@@", nullptr, nullptr, 1, &arg);
    EXPECT_EQ(KIND_RValue(&r), VALUE_UNDEFINED);
    EXPECT_EQ(KIND_RValue(&arg), VALUE_UNDEFINED);
    EXPECT_EQ(text->m_refCount.load(), before - 1);
    text->dec();
}

TEST_F(ObjectHookBuiltins, NewObjectFillsAnOrdinaryObjectFromNameValuePairs)
{
    // Seven arguments make three pairs, a=1, b="text" and a=3, and leave "odd" without a value.
    RValue args[] = {MakeStringValue("a"), MakeRealValue(1), MakeStringValue("b"), MakeStringValue("text"),
                     MakeStringValue("a"), MakeRealValue(3), MakeStringValue("odd")};
    RValue r = Run("@@NewObject@@", nullptr, nullptr, 7, args);
    // Released before the object is read, so "text" is found below only if the object keeps its
    // own hold on it.
    for (RValue& a : args) FREE_RValue(&a);
    ASSERT_EQ(KIND_RValue(&r), VALUE_OBJECT);
    QXObjectBase* obj = r.pObj;
    EXPECT_STREQ(obj->m_className, "Object");
    EXPECT_TRUE(obj->IsExtensible());
    RValue* a = obj->FindValue("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->val, 3);  // the later pair replaces the earlier one
    EXPECT_EQ(a->flags, 7u);
    RValue* b = obj->FindValue("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(KIND_RValue(b), VALUE_STRING);
    EXPECT_STREQ(b->pRefString->get(), "text");
    EXPECT_EQ(b->flags, 7u);
    // The odd last argument is ignored.
    RValue* odd = obj->FindValue("odd");
    EXPECT_TRUE(odd == nullptr || KIND_RValue(odd) == VALUE_UNSET);
}
