// Function objects of scripts: @@script_ref@@ makes them, calls run a
// compiled game's script with its arguments and self, new and instanceof
// reach them through the hook built-ins, and byte code (which needs the
// interpreter) reports that it cannot run after the call's locals and
// arguments objects are made.
#include <string>
#include <vector>

#include "code/code.h"
#include "code/script.h"
#include "code/script_function.h"
#include "code/variable_names.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code_exec_fixture.h"
#include "object/function_call.h"
#include "object/object_base.h"
#include "object/slot_table.h"
#include "object/standard_objects.h"
#include "packed_game_fixture.h"
#include "code/code_chunks.h"
#include "value/make_value.h"
#include "value_makers.h"

namespace {

using test_support::ObjectValue;

// What one run of the game's script saw.
struct Seen {
    CInstance* self;
    int argc;
    int globalCount;
    std::vector<double> values;  // the numbers among the first argc
    QXObjectBase* contextTop;
};
std::vector<Seen> s_seen;

// The game's script: records its call and answers with the sum of its
// number arguments.
void SummingScript(CInstance* self, CInstance*, RValue* result, int argc, RValue** args)
{
    Seen seen{self, argc, g_ArgumentCount, {}, GetContextStackTop()};
    double sum = 0;
    for (int i = 0; i < argc; ++i) {
        if (KIND_RValue(args[i]) != VALUE_REAL) continue;
        seen.values.push_back(args[i]->val);
        sum += args[i]->val;
    }
    s_seen.push_back(seen);
    FREE_RValue(result);
    *result = MakeRealValue(sum);
}

const char* kGame = R"({"header": {"room_order": [0]}, "rooms": [{"name": "r0"}],
    "scripts": [{"name": "scr_sum", "code": 0}]})";

class ScriptFunctions : public packed_game_test::PackedGame {
protected:
    void SetUp() override
    {
        PackedGame::SetUp();
        s_seen.clear();
        Start(kGame, {{"scr_sum", packed_game_test::AsCodeEntry(SummingScript)}});
        // In a game the first instance-variable slots hold the game's own
        // variables; this one has none, so the names the object runtime
        // keeps in slot ids 0 (prototypes) and 1 (element stores) take them.
        ASSERT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "prototype"), 0);
        ASSERT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "[[elements]]"), 1);
        JS_ForgetCallSlots();
    }
    void TearDown() override
    {
        g_fJSGarbageCollection = false;
        JS_ForgetCallSlots();
        PackedGame::TearDown();
    }

    // @@script_ref@@ of script 0 through the function table.
    static CScriptRef* ScriptRef()
    {
        RValue ref = Call("@@script_ref@@", {Real(100000)});
        EXPECT_EQ(KIND_RValue(&ref), VALUE_OBJECT);
        return KIND_RValue(&ref) == VALUE_OBJECT ? static_cast<CScriptRef*>(ref.pObj) : nullptr;
    }
};

TEST_F(ScriptFunctions, ScriptRefMakesAFunctionObjectOfTheScript)
{
    CScriptRef* fn = ScriptRef();
    ASSERT_NE(fn, nullptr);
    EXPECT_TRUE(JS_IsCallable_Object(fn));
    EXPECT_EQ(fn->m_pScript, Script_Data(0));
    EXPECT_EQ(fn->m_pCode, nullptr);  // compiled mode has no code object
    EXPECT_EQ(fn->m_callCppBuiltin, nullptr);
    EXPECT_STREQ(fn->m_className, "Function");
    EXPECT_EQ(fn->m_hasInstance, &HasInstance);
    EXPECT_EQ(fn->m_construct, &F_JSObjectConstructor);
    // No frame runs: the scope is an object value holding no object.
    EXPECT_EQ(KIND_RValue(&fn->m_scope), VALUE_OBJECT);
    EXPECT_EQ(fn->m_scope.pObj, nullptr);
    RValue* length = fn->FindValue("length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->val, 0.0);
    // Slot 0: the prototype of the objects `new` makes, pointing back.
    RValue* slot0 = fn->InternalGetQXVar(0);
    ASSERT_EQ(KIND_RValue(slot0), VALUE_OBJECT);
    EXPECT_EQ(slot0->flags, 6u);
    QXObjectBase* prototype = slot0->pObj;
    EXPECT_STREQ(prototype->m_className, "FunctionPrototype");
    RValue* constructor = prototype->FindValue("constructor");
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->pObj, fn);
    EXPECT_EQ(constructor->flags, 6u);

    // An id that names no script leaves the result alone.
    for (double id : {100001.0, 99999.0}) {
        RValue none = Call("@@script_ref@@", {Real(id)});
        EXPECT_EQ(none.val, -7) << id;
    }
}

TEST_F(ScriptFunctions, ScriptRefBorrowsTheRunningFramesLocals)
{
    static QXObjectBase* s_locals = nullptr;
    static int s_borrowed = 0;
    s_locals = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    s_borrowed = 0;
    QXObjectBase* (*saved)() = g_pfnBorrowFrameLocals;
    g_pfnBorrowFrameLocals = [] {
        ++s_borrowed;
        return s_locals;
    };
    CScriptRef* fn = ScriptRef();
    g_pfnBorrowFrameLocals = saved;
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->m_scope.pObj, s_locals);
    EXPECT_EQ(s_borrowed, 1);
}

// The interpreter's own loan: the running frame's locals become the scope,
// and the frame counts the loan so it keeps them when it ends.
TEST_F(ScriptFunctions, ScriptRefTakesTheRunningInterpreterFramesLocals)
{
    QXObjectBase* locals = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    VMExec frame;
    frame.m_pLocals = locals;
    VMExec* const saved = g_pCurrentExec;
    g_pCurrentExec = &frame;
    CScriptRef* fn = ScriptRef();
    g_pCurrentExec = saved;
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->m_scope.pObj, locals);
    EXPECT_EQ(frame.m_localsBorrowed, 1);
}

TEST_F(ScriptFunctions, CompiledScriptRunsWithItsArgumentsAndSelf)
{
    g_fJSGarbageCollection = true;  // the context stack is kept only then
    CScriptRef* fn = ScriptRef();
    ASSERT_NE(fn, nullptr);
    RValue function = ObjectValue(fn);
    QXObjectBase* self = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    QXRValue args[3] = {QXRValue(2.0), QXRValue("skipped"), QXRValue(5.0)};
    QXRValue result;
    RValue* const outerArgument = Argument;

    EXPECT_EQ(Call_RValue(self, &result, &function, 3, args), 0);
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].self, reinterpret_cast<CInstance*>(self));
    EXPECT_EQ(s_seen[0].argc, 3);
    EXPECT_EQ(s_seen[0].globalCount, 3);
    EXPECT_EQ(s_seen[0].values, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(s_seen[0].contextTop, self);
    EXPECT_EQ(result.val, 7.0);
    // The arguments stay the caller's; the call's state is put back.
    EXPECT_EQ(KIND_RValue(&args[1]), VALUE_STRING);
    EXPECT_EQ(args[1].pRefString->m_refCount.load(), 1);
    EXPECT_EQ(Argument, outerArgument);
    EXPECT_EQ(GetContextStackTop(), nullptr);
    EXPECT_FALSE(Code_Error_Occured);
}

TEST_F(ScriptFunctions, NewAndInstanceOfThroughTheHookBuiltIns)
{
    CScriptRef* fn = ScriptRef();
    ASSERT_NE(fn, nullptr);
    RValue made = Call("@@new@@", {ObjectValue(fn), Real(4)});
    ASSERT_EQ(KIND_RValue(&made), VALUE_OBJECT);
    QXObjectBase* obj = made.pObj;
    // The constructor ran on the new object; its own result (a number) is
    // not what new yields.
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].self, reinterpret_cast<CInstance*>(obj));
    EXPECT_EQ(s_seen[0].values, std::vector<double>{4.0});
    EXPECT_EQ(obj->m_pPrototype, fn->InternalGetQXVar(0)->pObj);

    RValue yes = Call("@@instanceof@@", {ObjectValue(fn), ObjectValue(obj)});
    EXPECT_EQ(KIND_RValue(&yes), VALUE_BOOL);
    EXPECT_EQ(yes.val, 1.0);
    QXObjectBase* stranger = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    RValue no = Call("@@instanceof@@", {ObjectValue(fn), ObjectValue(stranger)});
    EXPECT_EQ(KIND_RValue(&no), VALUE_BOOL);
    EXPECT_EQ(no.val, 0.0);
}

// --- byte code -----------------------------------------------------------------

// The objects of a class name in the slot table.
std::vector<QXObjectBase*> ObjectsOfClass(const char* className)
{
    std::vector<QXObjectBase*> found;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i) {
        QXObjectBase* obj = g_slotObjects.m_slots[i];
        if (obj != nullptr && obj->m_className != nullptr && std::string(obj->m_className) == className)
            found.push_back(obj);
    }
    return found;
}

class ByteCodeFunction : public code_exec_test::CodeExecFixture {
protected:
    void SetUp() override
    {
        CodeExecFixture::SetUp();
        m_savedLocals = g_nLocalVariables;
        g_nLocalVariables = 4;
        JS_ForgetCallSlots();
        m_script.m_pName = "scr_bytes";
        m_code.m_pName = "code_script_scr_bytes";
        m_code.m_pVM = &m_buffer;
    }
    void TearDown() override
    {
        m_code.m_pVM = nullptr;  // the buffer is this fixture's
        g_nLocalVariables = m_savedLocals;
        JS_ForgetCallSlots();
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
        CodeExecFixture::TearDown();
    }

    uint32_t m_words[1] = {0x1E0F0000};  // discards nothing (no value type)
    VMBuffer m_buffer{reinterpret_cast<uint8_t*>(m_words), 4, 0, 0};
    CCode m_code{-1, false};
    CScript m_script;
    int m_savedLocals = 0;
};

TEST_F(ByteCodeFunction, RunsItsByteCodeWithItsLocalsAndArguments)
{
    auto* fn = new CScriptRef(0, VALUE_UNSET);  // owned by the object runtime
    fn->m_pScript = &m_script;
    fn->m_pCode = &m_code;
    QXObjectBase* scope = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    fn->m_scope = ObjectValue(scope);
    RValue function = ObjectValue(fn);
    QXRValue args[2] = {QXRValue(1.0), QXRValue(2.0)};

    for (int32_t flags : {0, 1}) {
        SCOPED_TRACE(flags);
        m_code.m_flags = flags;
        m_lines.clear();
        ResetErrorState();
        for (QXObjectBase* old : ObjectsOfClass("Locals")) old->m_className = "Old";
        QXRValue result(3.0);

        EXPECT_EQ(Call_RValue(nullptr, &result, &function, 2, args), 0);
        EXPECT_FALSE(Code_Error_Occured);
        EXPECT_TRUE(ErrorMessages().empty());
        EXPECT_EQ(result.val, 3.0);  // the code leaves nothing on its stack
        EXPECT_NE(m_buffer.m_pHandlers, nullptr);  // it ran in the interpreter

        const std::vector<QXObjectBase*> locals = ObjectsOfClass("Locals");
        ASSERT_EQ(locals.size(), 1u);
        EXPECT_EQ(locals[0]->m_slotCount, 4u);  // the game's count of local variables
        EXPECT_EQ(locals[0]->m_pScopeLink, scope);
        // The arguments object only when the code reads it (flag bit 0).
        const std::vector<QXObjectBase*> arguments = ObjectsOfClass("Arguments");
        ASSERT_EQ(arguments.size(), static_cast<size_t>(flags));
        if (flags == 1) {
            EXPECT_EQ(arguments[0]->FindValue("length")->val, 2.0);
            EXPECT_EQ(arguments[0]->FindValue("callee")->pObj, fn);
        }
    }
}

}  // namespace
