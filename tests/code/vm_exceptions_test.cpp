// Try, catch and finally across interpreter frames built by hand, as the
// byte code builds them: runs, script activations with their arguments and
// frame records, try records made by the hooks (resolved through the
// function table), and throws from native built-ins. A throw ends the
// activations between it and the handler, restores the catching
// activation's state, and leaves the stack position where the handler
// resumes; with no handler anywhere it is reported.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "code/code.h"
#include "code/error.h"
#include "code/function_table.h"
#include "code/locals.h"
#include "code/vm_buffer.h"
#include "code/vm_exceptions.h"
#include "code/vm_exec.h"
#include "object/builtins_hooks.h"
#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "config/room_change.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/variable_count.h"
#include "../object/object_test_support.h"
#include "recording_console.h"

namespace {

constexpr int kWords = 32;

// A script's code: zero words and an index map whose entries differ from
// the word offsets, so a resumption shows that it read the map.
struct Script {
    explicit Script(const char* name, int indexBase)
        : words(kWords * 4, 0), buffer(words.data(), kWords * 4, 4, 0)
    {
        buffer.m_pIndexMap =
            static_cast<int32_t*>(MemoryManager::Alloc(kWords * sizeof(int32_t), __FILE__, __LINE__, true));
        for (int i = 0; i < kWords; ++i) buffer.m_pIndexMap[i] = indexBase + i;
        ref.m_pBuffer = &buffer;
        ref.m_pScriptName = name;
    }
    std::vector<uint8_t> words;
    VMBuffer buffer;
    VMCodeRef ref;
};

void Push(uint8_t*& sp, const RValue& value)
{
    sp -= sizeof(RValue);
    std::memcpy(sp, &value, sizeof value);
}

RValue At(const uint8_t* at)
{
    RValue value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int RefCount(const RValue& value) { return value.pRefString->m_refCount.load(); }

class VMExceptionsTest : public object_test::ObjectRuntimeTest, public test_support::RecordingConsole {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        g_pfnUnwindExceptionStack = UnwindExceptionStack;  // the frames' own search, not the fixture's recorder
        g_pfnErrorExit = &test_support::RecordExit;
        test_support::ExitStatuses().clear();
        g_fNoErrorWindow = true;
        m_savedInstanceVariables = g_nInstanceVariables;
        g_nInstanceVariables = 8;
        object_test::SlotOf("prototype");
        InitJavaScriptFunctions();
        g_QXJSStandardBuiltInObjectPrototype = JS_NewOrdinaryObject(nullptr);
        JS_CreateNativeErrorSetup("Error", F_JSErrorCall, &JS_Standard_Builtin_Error_Prototype,
                                  g_QXJSStandardBuiltInObjectPrototype);
        JS_CreateNativeErrorSetup("TypeError", F_JSTypeErrorCall, &JS_Standard_Builtin_TypeError_Prototype,
                                  JS_Standard_Builtin_Error_Prototype);
    }
    void TearDown() override
    {
        FREE_RValue(&g_exceptionVar);
        g_exceptionVar = MakeUnsetValue();
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
        g_caughtExec = nullptr;
        g_pExceptionSP = nullptr;
        g_pCurrentExec = nullptr;
        Argument = nullptr;
        g_ArgumentCount = 0;
        JS_ResetStandardObjects();
        FINALIZE_Code_Function();
        g_nInstanceVariables = m_savedInstanceVariables;
        g_fNoErrorWindow = false;
        aborterror = false;
        Code_Error_Occured = false;
        g_pfnErrorExit = std::exit;
        ObjectRuntimeTest::TearDown();
    }

    static void CallHook(const char* name, std::vector<RValue> args = {}, RValue* result = nullptr)
    {
        RValue scratch = MakeUnsetValue();
        ASSERT_TRUE(test_support::RunBuiltin(result != nullptr ? *result : scratch, name, args)) << name;
        FREE_RValue(&scratch);
    }

    static void TryHook(int catchOffset, int finallyOffset)
    {
        CallHook("@@try_hook@@", {MakeRealValue(catchOffset), MakeRealValue(finallyOffset)});
    }

    static int TryRecords(const VMExec& frame)
    {
        int n = 0;
        for (const VMTryRecord* t = frame.Record().m_pTryHandlers; t != nullptr; t = t->m_pNext) ++n;
        return n;
    }

    static QXObjectBase* Instance() { return QXObjectBase::Alloc(4, VALUE_UNSET, false); }

    std::vector<std::string> Errors() const { return test_support::ErrorMessages(lines); }

private:
    int m_savedInstanceVariables = 0;
    test_support::ConsoleRoute m_release{rel_csol, *this};
};

TEST_F(VMExceptionsTest, ANativeThrowUnwindsThroughActivationsAndRunsToTheCatch)
{
    Script main("main", 1000), scriptA("scriptA", 2000), scriptB("scriptB", 3000), inner("inner", 4000),
        scriptC("scriptC", 5000);
    QXObjectBase* selfMain = Instance();
    QXObjectBase* selfA = Instance();
    QXObjectBase* selfB = Instance();

    // Run 1: main calls scriptA with two arguments; scriptA opens a try
    // block whose catch is at byte 40.
    VMExec outer;
    uint8_t* sp = VMExec_Begin(&outer, main.ref, selfMain, selfMain, nullptr, true, 0, nullptr);
    Push(sp, MakeRealValue(2.0));
    Push(sp, MakeRealValue(1.0));
    outer.m_pc = 12;
    QXObjectBase* localsA = QXAllocLocalStackNew(4);
    sp = VMExec_CallScript(&outer, sp, 2, scriptA.ref, localsA, false);
    outer.m_pSelf = selfA;
    uint8_t* const recordA = outer.m_pFrameRecord;
    RValue* const argumentsA = Argument;
    TryHook(40, -1);
    // scriptA keeps a value of its own, then calls scriptB with a string.
    RValue kept = MakeStringValue("kept by scriptA");
    Push(sp, kept);
    uint8_t* const spOfA = sp;
    RValue argumentB = MakeStringValue("argument of scriptB");
    RValue stackCopy;
    COPY_RValue(&stackCopy, &argumentB);
    Push(sp, stackCopy);
    outer.m_pc = 28;
    QXObjectBase* localsB = QXAllocLocalStackNew(4);
    sp = VMExec_CallScript(&outer, sp, 1, scriptB.ref, localsB, false);
    outer.m_pSelf = selfB;
    EXPECT_EQ(outer.m_callDepth, 2);
    EXPECT_EQ(RefCount(argumentB), 2);

    // scriptB calls a built-in that runs code: run 2, whose scriptC calls a
    // native built-in that throws.
    VMExec run2;
    uint8_t* sp2 = VMExec_Begin(&run2, inner.ref, selfB, selfB, nullptr, true, 0, nullptr);
    EXPECT_EQ(g_pCurrentExec, &run2);
    EXPECT_EQ(run2.m_pCaller, &outer);
    QXObjectBase* localsC = QXAllocLocalStackNew(4);
    sp2 = VMExec_CallScript(&run2, sp2, 0, scriptC.ref, localsC, false);
    RValue ignored = MakeUnsetValue();
    // toString of an object that is no error throws a TypeError.
    JS_Error_prototype_toString(ignored, reinterpret_cast<CInstance*>(selfB), nullptr, 0, nullptr);

    // Caught by run 1's scriptA: its state is back and the index map names
    // the catch's instruction.
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_TRUE(g_fDoExceptionUnwind);
    EXPECT_EQ(g_caughtExec, &outer);
    EXPECT_EQ(outer.m_pc, 40);
    EXPECT_EQ(outer.m_instructionIndex, 2000 + 10);
    EXPECT_EQ(outer.m_callDepth, 1);
    EXPECT_EQ(outer.m_pFrameRecord, recordA);
    EXPECT_EQ(outer.m_pBuffer, &scriptA.buffer);
    EXPECT_STREQ(outer.m_pScriptName, "scriptA");
    EXPECT_EQ(outer.m_pSelf, selfA);
    EXPECT_EQ(outer.m_pLocals, localsA);
    // The handler resumes on scriptA's emptied stack, as the load check
    // expects where a caught throw resumes: what it kept there since the
    // try went with scriptB's arguments, which are released.
    EXPECT_EQ(g_pExceptionSP, recordA);
    EXPECT_GT(g_pExceptionSP, spOfA);
    EXPECT_EQ(RefCount(argumentB), 1);
    // The ended activations' locals, which they made, are freed.
    EXPECT_EQ(localsB->m_slotIndex, -1);
    EXPECT_EQ(localsC->m_slotIndex, -1);
    EXPECT_NE(localsA->m_slotIndex, -1);
    // Run 2 is back at its first activation with its own arguments; its
    // loop stops and it ends, handing scriptA its arguments back.
    EXPECT_EQ(run2.m_callDepth, 0);
    EXPECT_STREQ(run2.m_pScriptName, "inner");
    EXPECT_EQ(reinterpret_cast<uint8_t*>(Argument), run2.m_pArguments);
    EXPECT_EQ(g_ArgumentCount, 0);
    VMExec_End(&run2);
    EXPECT_EQ(g_pCurrentExec, &outer);
    EXPECT_EQ(Argument, argumentsA);
    EXPECT_EQ(g_ArgumentCount, 2);

    // The catching frame takes the thrown error as its only value.
    sp = VMExec_TakeException(&outer);
    EXPECT_FALSE(g_fDoExceptionUnwind);
    EXPECT_EQ(sp, recordA - sizeof(RValue));
    const RValue caught = At(sp);
    ASSERT_EQ(KIND_RValue(&caught), VALUE_OBJECT);
    EXPECT_EQ(caught.pObj->m_pPrototype, JS_Standard_Builtin_TypeError_Prototype);

    CallHook("@@try_unhook@@");
    CallHook("@@finish_catch@@");
    EXPECT_EQ(TryRecords(outer), 0);
    EXPECT_FALSE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(g_caughtExec, nullptr);

    PerformReturn(sp, &outer);
    EXPECT_EQ(outer.m_pc, 12);
    EXPECT_EQ(outer.m_pSelf, selfMain);
    VMExec_End(&outer);
    EXPECT_EQ(g_pCurrentExec, nullptr);
    FREE_RValue(&kept);
    FREE_RValue(&argumentB);
}

TEST_F(VMExceptionsTest, AFinallyOnlyRecordRunsTheFinallyAndItsEndThrowsOn)
{
    Script main("main", 100), scriptA("scriptA", 200);
    VMExec frame;
    uint8_t* sp = VMExec_Begin(&frame, main.ref, nullptr, nullptr, nullptr, true, 0, nullptr);
    TryHook(8, -1);  // the run's outermost try block has a catch at byte 8
    frame.m_pc = 4;
    sp = VMExec_CallScript(&frame, sp, 0, scriptA.ref, QXAllocLocalStackNew(2), false);
    uint8_t* const recordA = frame.m_pFrameRecord;
    TryHook(-1, 24);  // try ... finally at byte 24

    RValue text = MakeStringValue("thrown on");
    CallHook("@@throw@@", {text});
    EXPECT_EQ(g_caughtExec, &frame);
    EXPECT_EQ(frame.m_pc, 24);
    EXPECT_EQ(frame.m_instructionIndex, 200 + 6);
    EXPECT_EQ(frame.m_callDepth, 1);
    EXPECT_EQ(g_pExceptionSP, recordA);  // no activation ended
    sp = VMExec_TakeException(&frame);
    RValue onStack = At(sp);
    FREE_RValue(&onStack);

    // The finally block runs, then its end finds the next handler.
    CallHook("@@try_unhook@@");
    RValue result = MakeUnsetValue();
    CallHook("@@finish_finally@@", {}, &result);
    EXPECT_EQ(frame.m_callDepth, 0);
    EXPECT_EQ(frame.m_pc, 8);
    EXPECT_EQ(frame.m_instructionIndex, 100 + 2);
    EXPECT_TRUE(g_fDoExceptionUnwind);
    ASSERT_EQ(KIND_RValue(&result), VALUE_STRING);
    EXPECT_EQ(result.pRefString, text.pRefString);
    FREE_RValue(&result);

    // After the catch has finished, the end of a finally block does nothing.
    CallHook("@@try_unhook@@");
    CallHook("@@finish_catch@@");
    frame.m_pc = 16;
    CallHook("@@finish_finally@@");
    EXPECT_EQ(frame.m_pc, 16);
    EXPECT_TRUE(Errors().empty());
    VMExec_End(&frame);
    FREE_RValue(&text);
}

TEST_F(VMExceptionsTest, ARecordWithNeitherOffsetPassesTheThrowToTheCallerFrame)
{
    Script main("main", 0), inner("inner", 0), scriptC("scriptC", 0);
    VMExec outer;
    VMExec_Begin(&outer, main.ref, nullptr, nullptr, nullptr, true, 0, nullptr);
    TryHook(20, -1);
    VMExec run2;
    uint8_t* sp2 = VMExec_Begin(&run2, inner.ref, nullptr, nullptr, nullptr, true, 0, nullptr);
    TryHook(4, -1);  // in run 2's first activation, below scriptC
    sp2 = VMExec_CallScript(&run2, sp2, 0, scriptC.ref, nullptr, true);
    uint8_t* const recordC = run2.m_pFrameRecord;
    TryHook(-1, -1);

    CallHook("@@throw@@", {MakeRealValue(3.0)});
    // scriptC keeps its activation; its caller frame catches.
    EXPECT_EQ(run2.m_callDepth, 1);
    EXPECT_EQ(run2.m_pFrameRecord, recordC);
    EXPECT_EQ(g_caughtExec, &outer);
    EXPECT_EQ(outer.m_pc, 20);
    EXPECT_EQ(g_pExceptionSP, outer.m_pFrameRecord);

    PerformReturn(sp2, &run2);
    VMExec_End(&run2);
    VMExec_End(&outer);
}

TEST_F(VMExceptionsTest, AThrowWithoutAHandlerIsReportedWithTheValuesText)
{
    Script main("main", 0), scriptA("scriptA", 0);
    VMExec frame;
    uint8_t* sp = VMExec_Begin(&frame, main.ref, nullptr, nullptr, nullptr, true, 0, nullptr);
    sp = VMExec_CallScript(&frame, sp, 0, scriptA.ref, QXAllocLocalStackNew(2), false);

    RValue text = MakeStringValue("nobody catches this");
    CallHook("@@throw@@", {text});
    FREE_RValue(&text);
    ASSERT_EQ(Errors(), (std::vector<std::string>{"Unable to find a handler for exception nobody catches this"}));
    EXPECT_EQ(test_support::ExitStatuses(), (std::vector<int>{1}));
    EXPECT_FALSE(g_fDoExceptionUnwind);
    EXPECT_TRUE(g_fThrownExceptionUnwinding);
    EXPECT_EQ(g_caughtExec, nullptr);
    EXPECT_EQ(frame.m_callDepth, 0);  // every activation was ended on the way
    VMExec_End(&frame);
}

TEST_F(VMExceptionsTest, DeepRecursionMovesTheStackAndAThrowEndsEveryActivation)
{
    Script main("main", 0), scriptA("scriptA", 0);
    VMExec frame;
    uint8_t* sp = VMExec_Begin(&frame, main.ref, nullptr, nullptr, nullptr, true, 0, nullptr);
    TryHook(36, -1);
    const uint8_t* const firstBlock = frame.m_pStack;
    const int32_t firstRecordFromEnd = frame.DistanceFromEnd(frame.m_pFrameRecord);
    RValue text = MakeStringValue("an argument of every call");
    constexpr int kDepth = 300;  // far beyond one block's worth of records
    for (int depth = 0; depth < kDepth; ++depth) {
        RValue copy;
        COPY_RValue(&copy, &text);
        Push(sp, copy);
        frame.m_pc = depth;
        sp = VMExec_CallScript(&frame, sp, 1, scriptA.ref, nullptr, true);
        // The caller's argument stays readable wherever the block is now.
        ASSERT_EQ(Argument[0].pRefString, text.pRefString);
    }
    EXPECT_NE(frame.m_pStack, firstBlock);
    EXPECT_GT(frame.m_stackSize, kVMStackBlockSize);
    EXPECT_EQ(RefCount(text), kDepth + 1);

    CallHook("@@throw@@", {MakeRealValue(1.0)});
    EXPECT_EQ(g_caughtExec, &frame);
    EXPECT_EQ(frame.m_callDepth, 0);
    EXPECT_EQ(frame.m_pc, 36);
    EXPECT_EQ(frame.DistanceFromEnd(frame.m_pFrameRecord), firstRecordFromEnd);
    EXPECT_EQ(frame.DistanceFromEnd(g_pExceptionSP), firstRecordFromEnd);
    EXPECT_EQ(RefCount(text), 1);  // every call's argument released
    VMExec_End(&frame);
    FREE_RValue(&text);
}

TEST_F(VMExceptionsTest, AnActivationEndingInsideNestedTryBlocksTakesAllItsRecords)
{
    // Run under the leak checker: every record made here must be deleted.
    Script main("main", 0), scriptA("scriptA", 0);
    VMExec frame;
    uint8_t* sp = VMExec_Begin(&frame, main.ref, nullptr, nullptr, nullptr, true, 0, nullptr);
    TryHook(4, -1);
    TryHook(8, -1);
    sp = VMExec_CallScript(&frame, sp, 0, scriptA.ref, nullptr, true);
    TryHook(12, -1);
    TryHook(16, 20);
    EXPECT_EQ(TryRecords(frame), 2);
    PerformReturn(sp, &frame);  // a return from inside both try blocks
    EXPECT_EQ(TryRecords(frame), 2);
    VMExec_End(&frame);  // and one from the run's outermost activation
}

}  // namespace
