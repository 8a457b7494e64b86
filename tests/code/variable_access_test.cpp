// Variable access by id: globals with their declared flags and the function
// fallback, the scope chain, one object, and targets (all instances, an
// object index, an instance id) in the interpreter's and the compiled
// game's flavours.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "code/builtin_variables.h"
#include "code_exec_fixture.h"
#include "code/function_table.h"
#include "code/variable_access.h"
#include "code/variable_names.h"
#include "code/variable_runtime.h"
#include "object/object_base.h"
#include "real_value.h"
#include "room/room.h"
#include "value/array_class.h"
#include "value/rvalue.h"
#include "value_makers.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/object.h"

namespace {

// Passed wherever a test means the whole variable; another index addresses one element of the
// array the variable holds, as row * ARRAY_ROW_STRIDE + column.
constexpr int kNoIndex = ARRAY_INDEX_NO_INDEX;
constexpr int kSlot = 3;
// Variable ids are 100000 plus the slot, so kId is 100003 and names m_denseValues[3]. The
// Variable_ calls take this id, while the QXZVL_ calls take the bare slot, kSlot.
constexpr int kId = 100000 + kSlot;

using test_support::Unset;

// Getter behind "test_x". Without an instance it reports failure and leaves out untouched instead
// of dereferencing null.
bool GetX(CInstance* self, int, RValue* out)
{
    if (self == nullptr) return false;
    *out = Real(self->i_x);
    return true;
}

// Setter behind "test_x". It reads in->val with no check of the kind, so tests must pass a real.
// The value is narrowed to float, which is why the result is compared with EXPECT_FLOAT_EQ.
bool SetX(CInstance* self, int, RValue* in)
{
    if (self == nullptr) return false;
    self->i_x = static_cast<float>(in->val);
    return true;
}

// Getter behind "test_seven". It ignores the instance, so a failed write to that variable can't be
// put down to a missing instance.
bool GetSeven(CInstance*, int, RValue* out)
{
    *out = Real(7);
    return true;
}

// The body is empty because tests only compare its address with the one kept in the function
// object they read back.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class VariableAccessTest : public code_exec_test::CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        // Set before any instance is made. The tests use slots 3 and 4, both below this count.
        g_nInstanceVariables = 8;
        // Eight dense slots filled with unset, which lets tests look straight into m_denseValues
        // at kSlot and kSlot + 1.
        g_pGlobal = QXObjectBase::Alloc(8, static_cast<int>(VALUE_UNSET), true);
        // Empties the table of declared globals, so declarations made by an earlier test don't
        // show here.
        Variable_Global_Init();
        Variable_BuiltIn_Add("test_x", GetX, SetX, true);
        // A null setter makes the variable read-only: writes to it return false.
        Variable_BuiltIn_Add("test_seven", GetSeven, nullptr, false);
        m_room = std::make_unique<CRoom>();
        Run_Room = m_room.get();
    }

    void TearDown() override
    {
        // These arrays hold raw pointers to loose instances, so they are emptied before the loop
        // below deletes those instances.
        g_InstanceChangeArray.setLength(0);
        g_InstanceActivateDeactive.setLength(0);
        m_room.reset();
        // Loose instances were not appended to the room, so the fixture has to delete them itself.
        for (CInstance* inst : m_loose) {
            // The id map entry goes first, while i_id can still be read. The map must leave the
            // instance alone, because the next line deletes it.
            CInstance::ms_ID2Instance.Delete(static_cast<uint32_t>(inst->i_id), eDelete_Leave);
            delete inst;
        }
        // The scope chain and the global object are dropped before the finalizers run, so the next
        // test doesn't start with pointers to this test's objects.
        g_pScopeHead = nullptr;
        g_pGlobal = nullptr;
        FINALIZE_Variable_Main();
        CodeExecFixture::TearDown();
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Function();
        FINALIZE_Code_Variable();
        g_nInstanceVariables = 0;
        g_fInstanceNotFound = false;
    }

    // An instance of the room's active list (or, when loose, only in the id
    // map: the pending-change arrays hold such instances).
    CInstance* Make(int id, int object, bool loose = false)
    {
        // The x coordinate is the id, so reading "test_x" tells which instance answered. Ids near
        // 100000 lie far below 2^24, so a float holds them exactly.
        auto* inst = new CInstance(static_cast<float>(id), 0, id, object, !loose);
        CInstance::ms_ID2Instance.Insert(static_cast<uint32_t>(id), inst);
        if (loose)
            m_loose.push_back(inst);
        else
            m_room->m_Active.Append(inst);
        return inst;
    }

    // Reads slot 3 of the instance. Anything that isn't a real, such as an unset slot, comes back
    // as -1, a value no test stores there.
    static double Slot(CInstance* inst)
    {
        RValue v = Unset();
        Variable_GetValue_Direct(inst, kId, kNoIndex, &v);
        return KIND_RValue(&v) == VALUE_REAL ? v.val : -1;
    }

    static int BuiltinId(const char* name) { return Variable_BuiltIn_Find(name); }

    std::unique_ptr<CRoom> m_room;
    std::vector<CInstance*> m_loose;
};

// ---------------------------------------------------------------------------
// Globals

TEST_F(VariableAccessTest, GlobalSetKeepsFlagsOrGivesSevenToANewSlot)
{
    RValue five = Real(5);
    Variable_Global_SetVar(kId, kNoIndex, &five);
    // The pointer is kept across the second write because that write changes the same slot in
    // place.
    RValue* slot = &g_pGlobal->m_denseValues[kSlot];
    EXPECT_EQ(slot->flags, 7u);
    // Lowered by hand so that the next write can show which rule applies: had it handed out 7
    // again, the check for 1 would fail.
    slot->flags = 1;
    RValue six = Real(6);
    Variable_Global_SetVar(kId, kNoIndex, &six);
    EXPECT_EQ(slot->flags, 1u);
    RValue got = Unset();
    EXPECT_TRUE(Variable_Global_GetVar(kId, kNoIndex, &got));
    EXPECT_DOUBLE_EQ(got.val, 6);

    // An element write makes the slot an array; reads of it by index.
    Variable_Global_SetVar(kId + 1, 2, &five);
    EXPECT_TRUE(Variable_Global_GetVar(kId + 1, 2, &got));
    EXPECT_DOUBLE_EQ(got.val, 5);
    // Row 40, column 0. The array was made by writing index 2, which lies in row 0, so this row
    // doesn't exist; the read fails and raises the range flag.
    EXPECT_FALSE(Variable_Global_GetVar(kId + 1, 40 * ARRAY_ROW_STRIDE, &got));
    EXPECT_TRUE(g_fIndexOutOfRange);
    FREE_RValue(&got);
}

TEST_F(VariableAccessTest, UnsetGlobalNamedLikeAFunctionReadsAsThatFunction)
{
    // The function is registered before the read, since the fallback looks it up by the variable's
    // name.
    Function_Add("make_noise", Nothing, 0, false);
    const int named = Variable_FindName("make_noise");
    const int plain = Variable_FindName("score_total");
    RValue got = Unset();
    ASSERT_TRUE(Variable_Global_GetVar(named, kNoIndex, &got));
    ASSERT_EQ(got.kind, VALUE_OBJECT);
    ASSERT_TRUE(JS_IsCallable_Object(got.pObj));
    // The cast relies on the two ASSERTs above. Comparing the address proves that the object wraps
    // this very function, not just something callable.
    EXPECT_EQ(static_cast<CScriptRef*>(got.pObj)->m_callCppBuiltin, &Nothing);

    RValue other = Unset();
    // A true result doesn't mean that a value was found: a name with neither value nor function
    // still reads successfully, as unset.
    EXPECT_TRUE(Variable_Global_GetVar(plain, kNoIndex, &other));
    EXPECT_EQ(other.kind, VALUE_UNSET);

    // Once set, the variable's own value wins.
    RValue one = Real(1);
    Variable_Global_SetVar(named, kNoIndex, &one);
    EXPECT_TRUE(Variable_Global_GetVar(named, kNoIndex, &got));
    EXPECT_EQ(got.kind, VALUE_REAL);
}

TEST_F(VariableAccessTest, GlobalsRefuseBadIdsAndAnObjectWithoutSlots)
{
    RValue one = Real(1);
    RValue got = Unset();
    // These ids all lie below 100000, so none of them names a slot. The write returns nothing, so
    // its refusal shows in the read that follows.
    for (int id : {-1, INT_MIN, 0, 9999, 50000, 99999}) {
        Variable_Global_SetVar(id, kNoIndex, &one);
        EXPECT_FALSE(Variable_Global_GetVar(id, kNoIndex, &got)) << id;
        EXPECT_FALSE(Variable_Global_Declared(id)) << id;
    }
    // A huge slot lies beyond the dense block: written and read back through
    // the property map, never out of bounds.
    Variable_Global_SetVar(INT_MAX, kNoIndex, &one);
    // INT_MAX - 100000 gives slot 2147383647, far past the eight dense slots, yet the read
    // succeeds because the write was kept.
    EXPECT_TRUE(Variable_Global_GetVar(INT_MAX, kNoIndex, &got));
    EXPECT_DOUBLE_EQ(got.val, 1);

    // A global object allocated with no slots drops the write silently, and the read after it
    // fails. Compare the huge slot above, which the object with eight slots did accept.
    QXObjectBase* empty = QXObjectBase::Alloc(0, static_cast<int>(VALUE_UNSET), false);
    g_pGlobal = empty;
    Variable_Global_SetVar(kId, kNoIndex, &one);
    EXPECT_FALSE(Variable_Global_GetVar(kId, kNoIndex, &got));
    g_pGlobal = nullptr;
    EXPECT_FALSE(Variable_Global_GetVar(kId, kNoIndex, &got));
}

TEST_F(VariableAccessTest, DeclaredTableGrowsByThousandsAndRefusesHugeSlots)
{
    // Asking about a slot the table hasn't reached yet is allowed and answers false.
    EXPECT_FALSE(Variable_Global_Declared(100000 + 12500));
    Variable_Global_Declare(100000 + 12500);
    EXPECT_TRUE(Variable_Global_Declared(100000 + 12500));
    // The neighbour just below was added by the same growth, so this checks that new entries start
    // as undeclared.
    EXPECT_FALSE(Variable_Global_Declared(100000 + 12499));
    // This id would be slot -1 and the next one slot 2147383647. Both calls must return without
    // touching the table.
    Variable_Global_Declare(99999);
    Variable_Global_Declare(INT_MAX);
    EXPECT_FALSE(Variable_Global_Declared(INT_MAX));
    Variable_Global_Init();
    EXPECT_FALSE(Variable_Global_Declared(100000 + 12500));
}

// ---------------------------------------------------------------------------
// Scopes

class VariableAccessScopeTest : public VariableAccessTest {
protected:
    // Builds the chain inner, empty, outer, with inner at the head. The middle object has no
    // slots, so a lookup that ends in outer has to step over an object it can't index.
    void SetUp() override
    {
        VariableAccessTest::SetUp();
        m_outer = QXObjectBase::Alloc(8, static_cast<int>(VALUE_UNSET), true);
        m_empty = QXObjectBase::Alloc(0, static_cast<int>(VALUE_UNSET), false);
        m_inner = QXObjectBase::Alloc(8, static_cast<int>(VALUE_UNSET), true);
        m_inner->m_pScopeLink = m_empty;
        m_empty->m_pScopeLink = m_outer;
        g_pScopeHead = m_inner;
    }
    QXObjectBase* m_outer = nullptr;
    QXObjectBase* m_empty = nullptr;
    QXObjectBase* m_inner = nullptr;
};

TEST_F(VariableAccessScopeTest, WritesGoWhereTheVariableLivesElseToTheHead)
{
    RValue one = Real(1);
    // Planted directly in the outermost object, so the write below has to walk the whole chain to
    // find where the variable lives.
    m_outer->m_denseValues[kSlot] = one;
    RValue two = Real(2);
    Variable_Scope_SetVar(kId, kNoIndex, &two);
    EXPECT_DOUBLE_EQ(m_outer->m_denseValues[kSlot].val, 2);
    // The head must stay unset. A value here would hide the outer one from later reads, and the
    // two copies would drift apart.
    EXPECT_EQ(m_inner->m_denseValues[kSlot].kind, VALUE_UNSET);

    // Slot 4 is held by no object in the chain, so the write falls to the head and the new slot
    // gets flags 7.
    Variable_Scope_SetVar(kId + 1, kNoIndex, &two);
    EXPECT_EQ(m_inner->m_denseValues[kSlot + 1].kind, VALUE_REAL);
    EXPECT_EQ(m_inner->m_denseValues[kSlot + 1].flags, 7u);

    RValue got = Unset();
    EXPECT_TRUE(Variable_Scope_GetVar(kId, kNoIndex, &got));
    EXPECT_DOUBLE_EQ(got.val, 2);
    // The inner scope hides the outer one.
    m_inner->m_denseValues[kSlot] = Real(9);
    EXPECT_TRUE(Variable_Scope_GetVar(kId, kNoIndex, &got));
    EXPECT_DOUBLE_EQ(got.val, 9);
}

TEST_F(VariableAccessScopeTest, ReadsFallBackToAFunctionThenStayUnset)
{
    Function_Add("scope_fn", Nothing, 0, false);
    // Starts as a real, so the object kind checked below can only come from the lookup.
    RValue got = Real(4);
    const int named = Variable_FindName("scope_fn");
    EXPECT_TRUE(Variable_Scope_GetVar(named, kNoIndex, &got));
    EXPECT_EQ(got.kind, VALUE_OBJECT);
    EXPECT_TRUE(Variable_Scope_GetVar(Variable_FindName("nobody_has_me"), kNoIndex, &got));
    EXPECT_EQ(got.kind, VALUE_UNSET);
    g_pScopeHead = nullptr;
    // With no scope at all the read fails, whereas a name that nobody holds reads as unset with a
    // true result.
    EXPECT_FALSE(Variable_Scope_GetVar(kId, kNoIndex, &got));
    EXPECT_EQ(got.kind, VALUE_UNSET);
    RValue one = Real(1);
    Variable_Scope_SetVar(kId, kNoIndex, &one);  // no scope: nothing written
}

TEST_F(VariableAccessScopeTest, DeleteNeedsTheConfigurableFlag)
{
    // Deleting a variable that no scope holds counts as success. False is kept for one that exists
    // and may not be removed.
    EXPECT_TRUE(Variable_Scope_DeleteVar(kId, kNoIndex));  // nobody holds it

    m_outer->m_denseValues[kSlot] = Real(1);
    m_outer->m_denseValues[kSlot].flags = RVALUE_FLAG_WRITABLE;
    // Being writable isn't enough: the call returns false and the value stays.
    EXPECT_FALSE(Variable_Scope_DeleteVar(kId, kNoIndex));
    EXPECT_EQ(m_outer->m_denseValues[kSlot].kind, VALUE_REAL);

    // The flags are replaced, not added to, so the configurable flag alone is shown to permit the
    // delete.
    m_outer->m_denseValues[kSlot].flags = RVALUE_FLAG_CONFIGURABLE;
    EXPECT_TRUE(Variable_Scope_DeleteVar(kId, kNoIndex));
    EXPECT_EQ(m_outer->m_denseValues[kSlot].kind, VALUE_UNSET);
    RValue got = Real(0);
    Variable_Scope_GetVar(kId, kNoIndex, &got);
    EXPECT_EQ(got.kind, VALUE_UNSET);
    // An id that names no slot is treated like a variable nobody holds.
    EXPECT_TRUE(Variable_Scope_DeleteVar(-5, kNoIndex));
}

// ---------------------------------------------------------------------------
// One object and targets

TEST_F(VariableAccessTest, DirectAccessUsesBuiltinsOrSlots)
{
    CInstance* inst = Make(100001, 0);
    RValue v = Real(12);
    EXPECT_TRUE(Variable_SetValue_Direct(inst, BuiltinId("test_x"), kNoIndex, &v));
    // i_x started as 100001, so 12 shows that the write went through SetX.
    EXPECT_FLOAT_EQ(inst->i_x, 12);
    EXPECT_FALSE(Variable_SetValue_Direct(inst, BuiltinId("test_seven"), kNoIndex, &v));
    RValue got = Unset();
    EXPECT_TRUE(Variable_GetValue_Direct(inst, BuiltinId("test_seven"), kNoIndex, &got));
    EXPECT_DOUBLE_EQ(got.val, 7);

    EXPECT_TRUE(Variable_SetValue_Direct(inst, kId, kNoIndex, &v));
    EXPECT_DOUBLE_EQ(Slot(inst), 12);

    // A non-instance object is never handed to a built-in as an instance.
    EXPECT_FALSE(Variable_GetValue_Direct(g_pGlobal, BuiltinId("test_x"), kNoIndex, &got));
    // Ids that name nothing are refused.
    for (int id : {-1, builtin_numb, 9999, 10000, 99999})
        EXPECT_FALSE(Variable_GetValue_Direct(inst, id, kNoIndex, &got)) << id;
    // No slots: reads fail, writes succeed without storing.
    QXObjectBase* empty = QXObjectBase::Alloc(0, static_cast<int>(VALUE_UNSET), false);
    // True here doesn't promise that the value was kept: the read below fails, and the property
    // map still doesn't exist, so it wasn't diverted there either.
    EXPECT_TRUE(Variable_SetValue_Direct(empty, kId, kNoIndex, &v));
    EXPECT_FALSE(Variable_GetValue_Direct(empty, kId, kNoIndex, &got));
    EXPECT_EQ(empty->m_pPropertyMap, nullptr);
}

TEST_F(VariableAccessTest, AllInstancesReadTheFirstEligibleAndWriteEvery)
{
    // Put first in the active list, so the read further down gives 100002 only if this instance is
    // skipped.
    CInstance* deactivated = Make(100001, 0);
    deactivated->i_deactivated = true;
    CInstance* a = Make(100002, 0);
    CInstance* b = Make(100003, 1);
    RValue v = Real(3);
    // Target -3 stands for all instances. Both active ones are written, though they belong to
    // different objects.
    EXPECT_TRUE(Variable_SetValue(-3, kId, kNoIndex, &v));
    EXPECT_DOUBLE_EQ(Slot(a), 3);
    EXPECT_DOUBLE_EQ(Slot(b), 3);
    EXPECT_EQ(Slot(deactivated), -1);

    RValue got = Unset();
    EXPECT_TRUE(Variable_GetValue(-3, BuiltinId("test_x"), kNoIndex, &got));
    EXPECT_DOUBLE_EQ(got.val, 100002);

    // A read-only built-in: false, nothing written, nothing reported.
    EXPECT_FALSE(Variable_SetValue(-3, BuiltinId("test_seven"), kNoIndex, &v));
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(VariableAccessTest, AllInstancesWithNoneEligible)
{
    Make(100001, 0)->i_deactivated = true;
    RValue got = Unset();
    EXPECT_FALSE(Variable_GetValue(-3, kId, kNoIndex, &got));
    EXPECT_TRUE(g_fInstanceNotFound);
    // Cleared by hand, so the check after the compiled read shows that this read doesn't raise the
    // flag itself.
    g_fInstanceNotFound = false;
    EXPECT_FALSE(QXZVL_Variable_GetValue(-3, kSlot, kNoIndex, &got));
    EXPECT_FALSE(g_fInstanceNotFound);

    RValue v = Real(1);
    EXPECT_FALSE(Variable_SetValue(-3, kId, kNoIndex, &v));
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Unable to find any instance for object index '-3'"});
    // The compiled write returns true even though no instance was there to write to; the
    // interpreter's write above returned false and reported an error.
    EXPECT_TRUE(QXZVL_Variable_SetValue(-3, kSlot, kNoIndex, &v));
}

TEST_F(VariableAccessTest, ObjectIndexReachesDescendantsAndPendingChanges)
{
    Object_Create(0, "obj_base", -1);
    // The last argument is the parent, so targeting object 0 must also reach instances of object
    // 1.
    Object_Create(1, "obj_child", 0);
    Object_Create(2, "obj_other", -1);
    CInstance* child = Make(100001, 1);
    CInstance* pending = Make(100002, 1, true);
    g_InstanceChangeArray.setLength(1);
    g_InstanceChangeArray[0] = pending;  // found only through the change array

    RValue v = Real(4);
    EXPECT_TRUE(Variable_SetValue(0, kId, kNoIndex, &v));
    EXPECT_DOUBLE_EQ(Slot(child), 4);
    EXPECT_DOUBLE_EQ(Slot(pending), 4);

    RValue got = Unset();
    EXPECT_TRUE(Variable_GetValue(0, BuiltinId("test_x"), kNoIndex, &got));
    // Both instances match, and 100001 shows that the room's active list is searched before the
    // pending changes.
    EXPECT_DOUBLE_EQ(got.val, 100001);
    EXPECT_STREQ(Variable_GetObjectName(100001, 0), "obj_child");
    EXPECT_STREQ(Variable_GetObjectName(2, 0), "obj_other");

    // The compiled path matches pending instances on their own object only.
    RValue five = Real(5);
    EXPECT_TRUE(QXZVL_Variable_SetValue(0, kSlot, kNoIndex, &five));
    EXPECT_DOUBLE_EQ(Slot(child), 5);
    // The pending instance is of object 1, so a compiled write to object 0 passes it by and the 4
    // from the interpreter's write remains. The write to object 1 then reaches it.
    EXPECT_DOUBLE_EQ(Slot(pending), 4);
    EXPECT_TRUE(QXZVL_Variable_SetValue(1, kSlot, kNoIndex, &five));
    EXPECT_DOUBLE_EQ(Slot(pending), 5);

    // No instance of an existing object, then of no object at all.
    EXPECT_FALSE(Variable_GetValue(2, kId, kNoIndex, &got));
    EXPECT_TRUE(g_fInstanceNotFound);
    EXPECT_FALSE(QXZVL_Variable_GetValue(2, kSlot, kNoIndex, &got));
    EXPECT_FALSE(Variable_SetValue(2, kId, kNoIndex, &v));
    // Resets the error state between the two failing writes. The recorded messages survive it,
    // since the comparison below expects both.
    ResetErrorState();
    EXPECT_FALSE(Variable_SetValue(77, kId, kNoIndex, &v));
    EXPECT_EQ(ErrorMessages(), (std::vector<std::string>{
                                   "Unable to find any instance for object index '2' name 'obj_other'",
                                   "Unable to find any instance for object index '77' name '(null)'",
                               }));
}

TEST_F(VariableAccessTest, InstanceIdsAndBadTargets)
{
    CInstance* inst = Make(100005, 0);
    CInstance* marked = Make(100006, 0);
    marked->i_marked = true;
    CInstance* asleep = Make(100007, 0);
    asleep->i_deactivated = true;
    RValue v = Real(8);
    EXPECT_TRUE(Variable_SetValue(100005, kId, kNoIndex, &v));
    EXPECT_DOUBLE_EQ(Slot(inst), 8);

    RValue got = Unset();
    EXPECT_TRUE(Variable_GetValue(100005, kId, kNoIndex, &got));
    EXPECT_DOUBLE_EQ(got.val, 8);
    // A deactivated instance is read by id; a marked one is not there.
    EXPECT_TRUE(Variable_GetValue(100007, BuiltinId("test_x"), kNoIndex, &got));
    EXPECT_FALSE(Variable_GetValue(100006, kId, kNoIndex, &got));
    // A marked instance is still in the id map, yet it counts as not found.
    EXPECT_TRUE(g_fInstanceNotFound);
    EXPECT_STREQ(Variable_GetObjectName(100006, 0), "<unknown_object>");

    // Index out of range on an instance's array.
    EXPECT_TRUE(Variable_SetValue(100005, kId, 1, &v));
    EXPECT_FALSE(Variable_GetValue(100005, kId, 5 * ARRAY_ROW_STRIDE, &got));
    EXPECT_TRUE(g_fIndexOutOfRange);
    // This flag was raised by the read of the marked instance, so the check also shows that a
    // later access clears it. The instance was found; only the index was wrong.
    EXPECT_FALSE(g_fInstanceNotFound);

    // Negative targets other than -3 are refused by reads and by both kinds of write.
    for (int target : {-1, -2, -4, -100, INT_MIN}) {
        EXPECT_FALSE(Variable_GetValue(target, kId, kNoIndex, &got)) << target;
        EXPECT_TRUE(g_fInstanceNotFound);
        EXPECT_FALSE(Variable_SetValue(target, kId, kNoIndex, &v)) << target;
        EXPECT_FALSE(QXZVL_Variable_SetValue(target, kSlot, kNoIndex, &v)) << target;
        EXPECT_STREQ(Variable_GetObjectName(target, 0), "<unknown_object>");
    }
    EXPECT_FALSE(Variable_GetValue(INT_MAX, kId, kNoIndex, &got));
    // Large positive targets are looked up as instance ids. For one that doesn't exist the
    // compiled write still returns true, unlike for the negative targets above.
    EXPECT_TRUE(QXZVL_Variable_SetValue(INT_MAX, kSlot, kNoIndex, &v));
    EXPECT_FALSE(QXZVL_Variable_GetValue(INT_MAX, kSlot, kNoIndex, &got));
    EXPECT_FALSE(Variable_SetValue(INT_MAX, kId, kNoIndex, &v));
    // The exact list matters: one message for the INT_MAX write means that the failed writes to
    // negative targets reported nothing.
    EXPECT_EQ(ErrorMessages(),
              std::vector<std::string>{"Unable to find any instance for object index '2147483647'"});
    // Bad variable ids on a real instance.
    for (int id : {-7, 10000, 99999}) {
        EXPECT_FALSE(Variable_GetValue(100005, id, kNoIndex, &got)) << id;
        EXPECT_FALSE(Variable_SetValue(100005, id, kNoIndex, &v)) << id;
    }
    EXPECT_FALSE(QXZVL_Variable_SetValue(100005, -1, kNoIndex, &v));
    EXPECT_FALSE(QXZVL_Variable_GetValue(100005, -1, kNoIndex, &got));
    FREE_RValue(&got);
}

}  // namespace
