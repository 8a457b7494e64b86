// Calls, returns and branches: built-ins by id, scripts in the same frame,
// script_execute, extension ids, function values, and the entry points of
// compiled game code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/compiled_calls.h"
#include "code/error.h"
#include "code/function_table.h"
#include "code/script.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code/variable_names.h"
#include "code/vm_handlers.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/object_base.h"
#include "code/code_chunks.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "real_value.h"
#include "thrown_exceptions.h"
#include "vm_run.h"
#include "vm_scripts.h"

namespace {

using vm_test::Word;

// ---------------------------------------------------------------------------
// Test built-ins

struct SeenCall {
    // Stays -1 unless Record fills it in, a count no real call can have.
    int argc = -1;
    std::vector<std::string> texts;  // each argument as text ("u" undefined)
    // Whether the argument pointer met RValue's alignment. Stack slots can lie on 4-byte
    // boundaries, so the call path has to provide an aligned array itself.
    bool aligned = false;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
};
// Global because the built-ins are plain functions with no context of their own. SetUp empties it,
// and tests that loop over cases empty it again for each case.
std::vector<SeenCall> s_calls;
std::vector<double> s_levels;
// The level at which NextScript stops choosing the recursive script; the recursion test sets it
// before running.
int s_depth = 0;

// Reals are cut to whole numbers, a string value without a string reads as empty, and no reference
// is taken or released, so looking at an argument leaves its count unchanged.
std::string TextOf(const RValue& v)
{
    switch (KIND_RValue(&v)) {
        case VALUE_REAL: return std::to_string(static_cast<int>(v.val));
        case VALUE_STRING: return v.pRefString != nullptr ? v.pRefString->get() : "";
        case VALUE_UNDEFINED: return "u";
        default: return "?";
    }
}

// Keeps what the built-in was given and answers 100 plus the argument count. A result of 102
// therefore shows both that the call ran and that it saw two arguments.
void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SeenCall seen;
    seen.argc = argc;
    seen.aligned = reinterpret_cast<uintptr_t>(args) % alignof(RValue) == 0;
    seen.self = self;
    seen.other = other;
    for (int i = 0; i < argc; ++i) seen.texts.push_back(TextOf(args[i]));
    s_calls.push_back(seen);
    result = Real(100 + argc);
}

void Seven(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = Real(7);
}

// Starts unwinding, as a throw does, and leaves its arguments alone.
void Throws(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // A result that holds a reference, although the caller is expected to push nothing once the
    // flag below is set.
    result = MakeStringValue("dropped");
    // Nothing here clears the flag again; TearDown does, so that later tests do not start out
    // unwinding.
    g_fDoExceptionUnwind = true;
}

// The running script's argument count and arguments (read where they lie).
void ScriptArguments(RValue& result, CInstance* self, CInstance* other, int, RValue*)
{
    // Copies the bytes into aligned storage without counting references. The "aligned" flag
    // recorded through this path therefore describes the copy, not the script's arguments in the
    // frame.
    std::vector<RValue> args(static_cast<size_t>(g_ArgumentCount));
    if (g_ArgumentCount > 0) std::memcpy(static_cast<void*>(args.data()), Argument, args.size() * sizeof(RValue));
    // Passes on the script's argument count, not this built-in's own, so the result is 100 plus
    // what the script received.
    Record(result, self, other, g_ArgumentCount, args.data());
}

// The recursion: the running script's level is its argument (0 without).
double Level()
{
    // Code at the outermost level has no arguments and counts as level 0, which makes the first
    // script call level 1.
    if (g_ArgumentCount < 1) return 0;
    RValue first;
    std::memcpy(static_cast<void*>(&first), Argument, sizeof first);
    return first.val;
}
int s_largestStack = 0;
void CheckLevel(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Sampled at each level because the stack is at its largest only deep inside the recursion.
    s_largestStack = std::max(s_largestStack, g_pCurrentExec->m_stackSize);
    s_levels.push_back(Level());
    result = Real(Level());
}
void NextLevel(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result = Real(Level() + 1);
}
// Script 0 again while the level is below s_depth, else script 1.
void NextScript(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // With s_depth 400, levels 0 to 399 answer script 0 and level 400 answers script 1, which
    // therefore runs at level 401 and ends the descent.
    result = Real(Level() < s_depth ? 0 : 1);
}

struct TestBuiltin {
    const char* name;
    TRoutine routine;
};
const TestBuiltin kBuiltins[] = {
    {"vmtest_record", Record},         {"vmtest_seven", Seven},          {"vmtest_throws", Throws},
    {"vmtest_arguments", ScriptArguments}, {"vmtest_check_level", CheckLevel}, {"vmtest_next_level", NextLevel},
    {"vmtest_next_script", NextScript},
};

// Registers a test built-in on first use and returns its id. The lookup comes first because the
// function table outlasts a single test, and adding the name again would make a second entry. The
// id is then looked up again, since Function_Add is not asked for it.
int Id(const char* name)
{
    int id = -1;
    if (!Code_Function_Find(name, &id)) {
        for (const TestBuiltin& b : kBuiltins)
            if (std::strcmp(b.name, name) == 0) Function_Add(b.name, b.routine, -1, false);
        Code_Function_Find(name, &id);
    }
    return id;
}

// ---------------------------------------------------------------------------
// Scripts: a script table made from a chunk of our own (vm_scripts.h).

using vm_test::ScriptTable;

// The low bits carry the argument count. In the word lists below, the id of the function follows
// as the next word.
uint32_t CallWord(int argc)
{
    return Word(eVMI_CALL, eVMT_Int, 0, static_cast<uint32_t>(argc), true);
}

const uint32_t kRetVariable = Word(eVMI_RET, eVMT_Variable);

// Resets the globals that calls leave behind. The recorded calls, the abort flag and the unwinding
// flag all outlive a test, so leftovers would change the next one.
class VMCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_calls.clear();
        s_levels.clear();
        aborterror = false;
        // Saved first and restored in TearDown, as the number of local variables is global to the
        // runner.
        m_savedLocals = g_nLocalVariables;
        g_nLocalVariables = 2;
    }
    void TearDown() override
    {
        g_fDoExceptionUnwind = false;
        aborterror = false;
        g_nLocalVariables = m_savedLocals;
    }

    vm_test::VMErrorsRecorded m_errors;
    int m_savedLocals = 0;
};

// A frame over a few words for calling handlers directly; the stack starts
// empty at its first record.
class DirectFrame {
public:
    // The member initialisers have already run here, so the words exist and the buffer points at
    // them. Because of that pointer into the object itself, a DirectFrame must not be copied or
    // moved.
    DirectFrame()
    {
        m_buffer.convertBuffer();
        VMCodeRef ref;
        ref.m_pBuffer = &m_buffer;
        ref.m_pScriptName = "direct";
        m_sp = VMExec_Begin(&m_frame, ref, nullptr, nullptr, nullptr, true, 0, nullptr);
        m_top = m_sp;
    }
    // Closes the frame that the constructor opened. A test that loops over cases makes a new
    // DirectFrame each time, so frames do not nest.
    ~DirectFrame() { VMExec_End(&m_frame); }

    // Moves the stack pointer down by 16 bytes. The value's reference passes to the stack, so the
    // test does not free what it pushed.
    uint8_t* Push(const RValue& v) { return m_sp = VMPush(m_sp, v); }
    uint8_t* PushInt(int32_t v) { return m_sp = VMPush(m_sp, v); }
    // Copies the bytes out without counting a reference. Freeing the copy releases the stack's own
    // reference, so do that only for a slot nobody else will release.
    RValue At(uint8_t* at) const { return VMRead<RValue>(at); }

    // Filler for a valid code buffer: four words, the 16 bytes given to m_buffer. It has to be
    // declared before the buffer that points at it.
    uint32_t m_words[4] = {Word(eVMI_B), Word(eVMI_B), Word(eVMI_B), Word(eVMI_B)};
    VMBuffer m_buffer{reinterpret_cast<uint8_t*>(m_words), 16, 0, 0};
    VMExec m_frame;
    uint8_t* m_sp = nullptr;
    uint8_t* m_top = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(VMCall, BuiltinByIdPushesItsResultAndReleasesItsArguments)
{
    const int id = Id("vmtest_record");
    struct Case {
        VMHandler handler;
        int padding;  // bytes pushed before the arguments: 4 misaligns them
    };
    for (const Case& c : {Case{DoCallLibrary, 0}, Case{DoCall, 0}, Case{DoCallLibrary, 4}}) {
        SCOPED_TRACE(c.padding);
        s_calls.clear();
        DirectFrame f;
        if (c.padding != 0) f.PushInt(-1);
        // Taken after the padding, so the expected position is the same for aligned and misaligned
        // arguments.
        uint8_t* const before = f.m_sp;
        RValue text = MakeStringValue("two");
        RefString* held = text.pRefString;
        // A second reference of the test's own. It keeps the string alive past the call, so the
        // count can be seen to fall from 2 to 1.
        held->inc();
        f.Push(text);         // the second argument
        f.Push(Real(1));      // the first, on top
        uint8_t* sp = c.handler(CallWord(2), f.m_sp, reinterpret_cast<const uint8_t*>(&id), &f.m_frame);
        // Two arguments of 16 bytes went and one result of 16 bytes came.
        EXPECT_EQ(sp, before - 16);
        EXPECT_EQ(f.At(sp).val, 102);
        EXPECT_EQ(f.At(sp).kind, static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(held->m_refCount.load(), 1);  // the stack's reference went
        held->dec();
        ASSERT_EQ(s_calls.size(), 1u);
        EXPECT_EQ(s_calls[0].texts, (std::vector<std::string>{"1", "two"}));
        EXPECT_TRUE(s_calls[0].aligned);
        // The frame must be the current one again after the call, or the next instruction would
        // work on the wrong frame.
        EXPECT_EQ(g_pCurrentExec, &f.m_frame);
    }
    EXPECT_TRUE(m_errors.lines.empty());
}

TEST_F(VMCall, BadIdsAndShortStacksAreReportedWithoutACall)
{
    struct Case {
        int id;
        int argc;
        int pushed;
        const char* message;
    };
    // The first two ids lie past the end of the function table and below its start. The third is
    // valid, but asks for three arguments when one was pushed.
    const Case cases[] = {
        {the_numb + 5, 0, 0, "DoCall :: built-in function"},
        {-3, 0, 0, "DoCall :: built-in function"},
        {Id("vmtest_record"), 3, 1, "DoCall :: 3 arguments, but the stack holds 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        s_calls.clear();
        m_errors.lines.clear();
        aborterror = false;
        DirectFrame f;
        for (int i = 0; i < c.pushed; ++i) f.Push(Real(i));
        // Noted after the pushes: a refused call must leave the stack pointer, and so the
        // arguments, where they were.
        uint8_t* const before = f.m_sp;
        EXPECT_EQ(DoCall(CallWord(c.argc), f.m_sp, reinterpret_cast<const uint8_t*>(&c.id), &f.m_frame), before);
        EXPECT_TRUE(s_calls.empty());
        EXPECT_NE(m_errors.Text().find(c.message), std::string::npos) << m_errors.Text();
    }
}

TEST_F(VMCall, ExceptionFromABuiltinLeavesTheArgumentsForUnwinding)
{
    const int id = Id("vmtest_throws");
    DirectFrame f;
    f.Push(MakeStringValue("kept"));
    f.Push(Real(3));
    uint8_t* const before = f.m_sp;
    EXPECT_EQ(DoCallLibrary(CallWord(2), f.m_sp, reinterpret_cast<const uint8_t*>(&id), &f.m_frame), before);
    EXPECT_TRUE(g_fDoExceptionUnwind);
    EXPECT_EQ(f.At(before).val, 3);
    // The second argument lies 16 bytes above the top one. It still owns its reference, so the
    // test frees it in place of the unwinding code.
    RValue kept = f.At(before + 16);
    EXPECT_EQ(TextOf(kept), "kept");
    FREE_RValue(&kept);
}

TEST_F(VMCall, ExtensionIdsCallNothingAndPushZero)
{
    // Ids from 500000 stand for extension functions. With no extension behind them the argument is
    // still released and a 0 pushed, and no error is reported, so the calling code can go on.
    for (int id : {500000, 500007}) {
        DirectFrame f;
        uint8_t* const before = f.m_sp;
        RValue text = MakeStringValue("arg");
        RefString* held = text.pRefString;
        held->inc();
        f.Push(text);
        uint8_t* sp = DoCall(CallWord(1), f.m_sp, reinterpret_cast<const uint8_t*>(&id), &f.m_frame);
        EXPECT_EQ(sp, before - 16);
        EXPECT_EQ(f.At(sp).kind, static_cast<uint32_t>(VALUE_REAL));
        EXPECT_EQ(f.At(sp).val, 0);
        EXPECT_EQ(held->m_refCount.load(), 1);
        held->dec();
    }
    EXPECT_TRUE(m_errors.lines.empty());
}

TEST_F(VMCall, ScriptCallReturnsItsValue)
{
    const int seven = static_cast<int>(Id("vmtest_seven"));
    const int record = static_cast<int>(Id("vmtest_record"));
    const uint32_t sevenU = static_cast<uint32_t>(seven);
    const uint32_t recordU = static_cast<uint32_t>(record);
    // Script n is called by the id 100000 + n. The second and third bodies return no value, so the
    // caller gets 0 although a 7 was left on the callee's stack.
    ScriptTable scripts({
        {CallWord(0), sevenU, kRetVariable},            // 0: returns 7
        {CallWord(0), sevenU},                          // 1: falls off the end
        {CallWord(0), sevenU, Word(eVMI_EXIT), CallWord(0), recordU},  // 2: exits before the record
    });
    struct Case {
        uint32_t script;
        double value;
    };
    for (const Case& c : {Case{100000, 7}, Case{100001, 0}, Case{100002, 0}}) {
        SCOPED_TRACE(c.script);
        s_calls.clear();
        // This code has no return of its own; the value the script call leaves on the stack
        // becomes the result of the run.
        vm_test::WordsRun run({CallWord(0), c.script});
        RValue result = run.Run();
        EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
        EXPECT_EQ(result.val, c.value);
        EXPECT_TRUE(s_calls.empty());
    }
    EXPECT_TRUE(m_errors.lines.empty()) << m_errors.Text();
}

TEST_F(VMCall, ReturnAtTheOutermostLevelEndsTheRunWithTheValue)
{
    const uint32_t seven = static_cast<uint32_t>(Id("vmtest_seven"));
    const uint32_t record = static_cast<uint32_t>(Id("vmtest_record"));
    // The second call stands behind the return, so an empty s_calls shows that the run ended
    // there.
    vm_test::WordsRun run({CallWord(0), seven, kRetVariable, CallWord(0), record});
    RValue result = run.Run();
    EXPECT_EQ(result.val, 7);
    EXPECT_TRUE(s_calls.empty());

    // A typed value returned at the outermost level is boxed whole.
    std::vector<uint32_t> words = {vm_test::Word(eVMI_PUSH, eVMT_Double, 0, 0, true)};
    vm_test::AddDouble(words, 2.5);
    // Only eight bytes lie on the stack at this point. The return has to supply the kind as well,
    // so that the caller receives a complete real.
    words.push_back(vm_test::Word(eVMI_RET, eVMT_Double));
    vm_test::WordsRun typed(words);
    RValue boxed = typed.Run();
    EXPECT_EQ(KIND_RValue(&boxed), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(boxed.val, 2.5);
}

TEST_F(VMCall, ScriptExecuteWithOneArgumentCallsTheScriptWithNone)
{
    const uint32_t args = static_cast<uint32_t>(Id("vmtest_arguments"));
    const uint32_t seven = static_cast<uint32_t>(Id("vmtest_seven"));
    // Eight bodies, so that index 7 exists; the ones between are empty.
    ScriptTable scripts({{CallWord(0), args, kRetVariable}, {}, {}, {}, {}, {}, {}, {CallWord(0), args, kRetVariable}});
    // Script 7 by index: the built-in answering 7 is the index.
    vm_test::WordsRun run({CallWord(0), seven, CallWord(1), 499999});
    RValue result = run.Run();
    // 100 + 0: the script index was used up by script_execute and not passed on.
    EXPECT_EQ(result.val, 100);  // the recording built-in saw no arguments
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].argc, 0);
    EXPECT_TRUE(m_errors.lines.empty()) << m_errors.Text();
}

// A script run through the script table (script_execute's path, not a
// byte-code call) gets the arguments its caller gives.
TEST_F(VMCall, ScriptPerformHandsItsArgumentsToTheByteCode)
{
    const uint32_t args = static_cast<uint32_t>(Id("vmtest_arguments"));
    ScriptTable scripts({{CallWord(0), args, kRetVariable}});
    RValue cells[2] = {MakeStringValue("first"), MakeStringValue("second")};
    // Holds only a count and a pointer to the cells. The strings remain the test's and are freed
    // at the end, after the script has read them.
    DynamicArrayOfRValue array{2, cells};
    // Starts at a value the script cannot return, so a result that was not written would show.
    RValue result = Real(-1);
    ASSERT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result, &array));
    EXPECT_EQ(result.val, 102);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].texts, (std::vector<std::string>{"first", "second"}));
    for (RValue& cell : cells) FREE_RValue(&cell);
}

TEST_F(VMCall, MissingScriptIsReportedAndTheStackStaysBalanced)
{
    ScriptTable scripts(std::vector<std::vector<uint32_t>>(1));  // one empty body
    struct Case {
        int id;
        int argc;  // including script_execute's index
    };
    // Script 9 is missing when called directly and when named through script_execute, whose id is
    // 499999. The last case gives script_execute no argument at all, not even an index.
    for (const Case& c : {Case{100009, 2}, Case{499999, 2}, Case{499999, 0}}) {
        SCOPED_TRACE(c.id);
        m_errors.lines.clear();
        aborterror = false;
        DirectFrame f;
        uint8_t* const before = f.m_sp;
        f.Push(MakeStringValue("dropped"));
        if (c.argc > 1) f.Push(Real(9));  // script_execute's index: no script 9
        uint8_t* const staged = f.m_sp;
        uint8_t* sp = DoCall(CallWord(c.argc), staged, reinterpret_cast<const uint8_t*>(&c.id), &f.m_frame);
        // The arguments were replaced by the number 0.
        uint8_t* const expected = c.argc == 0 ? staged - 16 : before - 16;
        // With two arguments, 32 bytes go and 16 come, which ends 16 below the start. Without
        // arguments nothing is popped and the 0 lands below the staged string.
        EXPECT_EQ(sp, expected);
        EXPECT_EQ(f.At(sp).val, 0);
        // No activation may be left open, or a later return would leave a script that was never
        // entered.
        EXPECT_EQ(f.m_frame.m_callDepth, 0);
        EXPECT_EQ(test_support::ErrorMessages(m_errors.lines), std::vector<std::string>{"call to non-existent script"});
        // The call took no arguments, so the string pushed above still belongs to the test.
        if (c.argc == 0) {
            RValue left = f.At(staged);
            FREE_RValue(&left);
        }
    }
}

TEST_F(VMCall, RecursionBeyondTheFirstBlockKeepsArgumentsReadable)
{
    s_depth = 400;  // ~100 bytes an activation: several blocks of 16384
    s_largestStack = 0;
    const uint32_t check = static_cast<uint32_t>(Id("vmtest_check_level"));
    const uint32_t level = static_cast<uint32_t>(Id("vmtest_next_level"));
    const uint32_t next = static_cast<uint32_t>(Id("vmtest_next_script"));
    // Script 0 records its level, pushes the next level as an argument and the next script's index
    // on top, calls script_execute and then records its level again. That second reading shows
    // whether its own arguments can still be found after the stack grew and the inner calls
    // returned. It is also the value returned, so the outermost run ends with 1.
    ScriptTable scripts({
        {CallWord(0), check, CallWord(0), level, CallWord(0), next, CallWord(2), 499999, CallWord(0), check,
         kRetVariable},
        {CallWord(0), check},
    });
    vm_test::WordsRun run({CallWord(0), level, CallWord(0), next, CallWord(2), 499999});
    RValue result = run.Run();
    EXPECT_EQ(result.val, 1);
    std::vector<double> expected;
    // Levels 1 to 401 on the way down, the last from script 1, then 400 to 1 on the way back: 801
    // entries.
    for (int i = 1; i <= s_depth + 1; ++i) expected.push_back(i);
    for (int i = s_depth; i >= 1; --i) expected.push_back(i);
    EXPECT_EQ(s_levels, expected);
    // Proves that the stack really outgrew its first block; without it the test could pass without
    // testing growth.
    EXPECT_GT(s_largestStack, 2 * kVMStackBlockSize);
    EXPECT_TRUE(m_errors.lines.empty()) << m_errors.Text();
}

TEST_F(VMCall, ReturnCopiesTheValueBytesOfItsTypeIntoASlot)
{
    struct Case {
        // Becomes bits 16 to 23 of the return word. 0x22 sets both halves, and for that no bytes
        // are copied: the slot must be all zeros.
        uint32_t typeByte;  // first and second type together
        int size;           // bytes copied; 16 for an undefined value
    };
    const Case cases[] = {
        {eVMT_Int, 4},     {eVMT_Bool, 4},  {eVMT_Double, 8},        {eVMT_Long, 8},
        {eVMT_String, 8},  {eVMT_Variable, 16}, {0x22, 0} /* a second type */, {eVMT_Short, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeByte);
        DirectFrame f;
        uint8_t* const before = f.m_sp;
        f.Push(Real(0));  // the call's one argument
        VMCodeRef ref;
        ref.m_pBuffer = &f.m_buffer;
        // Opens an activation without running any of its words, so DoRet can be called by hand on
        // a known stack.
        uint8_t* sp = VMExec_CallScript(&f.m_frame, f.m_sp, 1, ref, nullptr, true);
        ASSERT_EQ(f.m_frame.m_callDepth, 1);
        uint8_t pattern[16];
        // Sixteen different bytes, none of them zero, so a byte too many or too few is visible.
        // For an int the slot must hold A0 A1 A2 A3 followed by twelve zeros.
        for (int i = 0; i < 16; ++i) pattern[i] = static_cast<uint8_t>(0xA0 + i);
        sp -= 16;
        std::memcpy(sp, pattern, 16);
        const uint32_t word = Word(eVMI_RET) | (c.typeByte << 16);
        sp = DoRet(word, sp, nullptr, &f.m_frame);
        EXPECT_EQ(f.m_frame.m_callDepth, 0);
        EXPECT_EQ(sp, before - 16);  // the argument went, the value took its place
        // Only the kind is compared for an undefined value; its other bytes carry no meaning.
        if (c.typeByte == eVMT_Short) {
            EXPECT_EQ(f.At(sp).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
            continue;
        }
        uint8_t expected[16] = {};
        std::memcpy(expected, pattern, static_cast<size_t>(c.size));
        EXPECT_EQ(std::memcmp(sp, expected, 16), 0);
    }
}

TEST_F(VMCall, BranchesJumpByTheirOffset)
{
    struct Case {
        int opcode;
        int32_t condition;
        bool jumps;
    };
    const Case cases[] = {
        {eVMI_B, 0, true}, {eVMI_BT, 1, true}, {eVMI_BT, 0, false}, {eVMI_BF, 0, true}, {eVMI_BF, 5, false},
    };
    for (const Case& c : cases) {
        // Makes a label that tells the two rows of the same opcode apart.
        SCOPED_TRACE(c.opcode * 10 + c.condition);
        DirectFrame f;
        // The conditional branches pop a 4-byte condition; the plain one leaves the stack alone.
        const bool pops = c.opcode != eVMI_B;
        if (pops) f.PushInt(c.condition);
        // The offset counts from the branch itself, not from the following word: 12 - 3 * 4 = 0. A
        // branch not taken keeps m_pc at 16, the next instruction.
        f.m_frame.m_currentInstruction = 12;
        f.m_frame.m_pc = 16;
        // A negative offset in 23 bits: 0x800000 - 3 = 0x7FFFFD. The handler has to extend the
        // sign, or it would jump far forward.
        const uint32_t word = Word(c.opcode) | 0x7FFFFDu;  // offset -3 words
        uint8_t* sp = g_instructions[c.opcode](word, f.m_sp, nullptr, &f.m_frame);
        EXPECT_EQ(sp, f.m_sp + (pops ? 4 : 0));
        EXPECT_EQ(f.m_frame.m_pc, c.jumps ? 0 : 16);
        // The index has to move with m_pc, as both describe the same place in the code.
        if (c.jumps) EXPECT_EQ(f.m_frame.m_instructionIndex, 0);
    }
}

// ---------------------------------------------------------------------------
// Function values

RValue ObjectOf(QXObjectBase* obj)
{
    RValue v{};
    v.pObj = obj;
    v.kind = VALUE_OBJECT;
    return v;
}

// Adds the object runtime to the call tests. Call slots are forgotten before and after each test,
// so that none refers to objects the runtime has already given up.
class VMCallFunctionValue : public VMCall {
protected:
    void SetUp() override
    {
        VMCall::SetUp();
        JS_ForgetCallSlots();
    }
    void TearDown() override
    {
        // Comes before the runtime is finalised, since the thrown value may itself be an object.
        ClearThrow();
        g_fJSIgnoreBadRefs = false;
        JS_ForgetCallSlots();
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
        VMCall::TearDown();
    }
    static void ClearThrow()
    {
        FREE_RValue(&g_exceptionVar);
        // Set back after the release, so that the next call does not free the same value again.
        SET_Undefined(&g_exceptionVar);
        g_fThrownExceptionUnwinding = false;
        g_fDoExceptionUnwind = false;
    }

    // A function object with a native body or a script.
    static CScriptRef* Function(TRoutine native, CScript* script = nullptr)
    {
        auto* fn = new CScriptRef(0, VALUE_UNSET);  // owned by the object runtime
        fn->m_callCppBuiltin = native;
        fn->m_pScript = script;
        return fn;
    }

    // Stages arguments (first on top), this and the function, and calls.
    static uint8_t* CallValue(DirectFrame& f, const RValue& function, const RValue& thisValue,
                              std::vector<RValue> args)
    {
        // Pushed backwards so the first argument ends nearest the top. For {1, 2} the order is 2,
        // 1, this, function, and the count in the instruction word covers only the two arguments.
        for (auto it = args.rbegin(); it != args.rend(); ++it) f.Push(*it);
        f.Push(thisValue);
        f.Push(function);
        return DoCall(Word(eVMI_CALL, eVMT_Variable, 0, static_cast<uint32_t>(args.size()), true), f.m_sp,
                      nullptr, &f.m_frame);
    }
};

TEST_F(VMCallFunctionValue, NativeFunctionTakesThisOrItsBoundThisAndBoundArguments)
{
    QXObjectBase* me = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    QXObjectBase* bound = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    CScriptRef* plain = Function(Record);
    CScriptRef* withThis = Function(Record);
    // A bound this replaces the one on the stack, so the built-in must see this object and not
    // "me".
    withThis->m_boundThis = ObjectOf(bound);
    // Bound arguments: an array-like whose slot 1 holds the element store.
    QXObjectBase* store = QXObjectBase::Alloc(2, VALUE_UNSET, true);
    store->m_denseValues[0] = Real(1);
    store->m_denseValues[1] = MakeStringValue("b");
    QXObjectBase* array = QXObjectBase::Alloc(2, VALUE_UNSET, true);
    array->m_denseValues[1] = ObjectOf(store);
    // Found by this name when the function is called. The bound values 1 and "b" go before the 7
    // given at the call.
    withThis->Add("[[BoundArgs]]", array, 0);

    struct Case {
        CScriptRef* fn;
        QXObjectBase* self;
        std::vector<std::string> texts;
    };
    for (const Case& c : {Case{plain, me, {"7"}}, Case{withThis, bound, {"1", "b", "7"}}}) {
        s_calls.clear();
        DirectFrame f;
        uint8_t* const before = f.m_sp;
        uint8_t* sp = CallValue(f, ObjectOf(c.fn), ObjectOf(me), {Real(7)});
        ASSERT_EQ(s_calls.size(), 1u);
        EXPECT_EQ(s_calls[0].self, reinterpret_cast<CInstance*>(c.self));
        EXPECT_EQ(s_calls[0].texts, c.texts);
        // Function, this and the argument went; the result took their place.
        EXPECT_EQ(sp, before - 16);
        EXPECT_EQ(f.At(sp).val, 100 + static_cast<double>(c.texts.size()));
    }
    EXPECT_TRUE(m_errors.lines.empty()) << m_errors.Text();
}

TEST_F(VMCallFunctionValue, ScriptFunctionGetsMissingArgumentsAsUndefined)
{
    const uint32_t args = static_cast<uint32_t>(Id("vmtest_arguments"));
    ScriptTable scripts({{CallWord(0), args, kRetVariable}});
    CScriptRef* fn = Function(nullptr, Script_Data(0));
    // The declared length sets how many arguments the script sees: one is given, so two undefined
    // values are added and the count becomes 3.
    fn->Add("length", 3, 0);
    QXObjectBase* me = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    DirectFrame f;
    uint8_t* const before = f.m_sp;
    uint8_t* sp = CallValue(f, ObjectOf(fn), ObjectOf(me), {Real(5)});
    // Unlike a native function, a script has only been entered when DoCall returns. Its self is
    // already "me", but none of its words have run.
    EXPECT_EQ(f.m_frame.m_callDepth, 1);
    EXPECT_EQ(f.m_frame.m_pSelf, me);
    // Run the callee's words by hand: its one call, then its return.
    f.m_frame.m_currentInstruction = 0;
    sp = DoCallLibrary(CallWord(0), sp, reinterpret_cast<const uint8_t*>(&args), &f.m_frame);
    sp = DoRet(kRetVariable, sp, nullptr, &f.m_frame);
    EXPECT_EQ(f.m_frame.m_callDepth, 0);
    EXPECT_EQ(sp, before - 16);
    EXPECT_EQ(f.At(sp).val, 103);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].texts, (std::vector<std::string>{"5", "u", "u"}));
    EXPECT_EQ(s_calls[0].self, reinterpret_cast<CInstance*>(me));
}

TEST_F(VMCallFunctionValue, BadTargetsThrow)
{
    // Neither a native body nor a script, so it is an object that still cannot be called.
    CScriptRef* empty = Function(nullptr);
    struct Case {
        RValue function;
        bool ignoreBadRefs;
        const char* message;  // null: nothing thrown
        // How far the stack pointer moves up in all. A throw leaves everything staged for the
        // unwinding.
        int popped;           // bytes
    };
    const Case cases[] = {
        {MakeUnsetValue(), false, "Invalid callv target", 0},
        {Real(3), false, "Invalid callv target #2", 0},
        {Real(3), true, nullptr, 16},
        {ObjectOf(empty), false, "Invalid callv target #1", 0},
    };
    test_support::ThrownExceptions thrown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message != nullptr ? c.message : "ignored");
        // The previous case leaves the unwinding flags set, which would make the ignored case look
        // like a throw.
        ClearThrow();
        s_calls.clear();
        g_fJSIgnoreBadRefs = c.ignoreBadRefs;
        DirectFrame f;
        f.Push(Real(1));
        f.Push(Real(0));  // this
        f.Push(c.function);
        uint8_t* const staged = f.m_sp;
        uint8_t* sp = DoCall(Word(eVMI_CALL, eVMT_Variable, 0, 1, true), staged, nullptr, &f.m_frame);
        EXPECT_EQ(sp, staged + c.popped);
        EXPECT_TRUE(s_calls.empty());
        // (The error objects' classes and messages need the standard
        // objects, which these tests do not set up.)
        EXPECT_EQ(g_fThrownExceptionUnwinding, c.message != nullptr);
    }
}

TEST_F(VMCall, OtherTypesReportAnEngineTypeError)
{
    DirectFrame f;
    const int32_t id = 0;
    // A double is neither an id nor a function value, so the call is refused and the stack pointer
    // returned as it came.
    EXPECT_EQ(DoCall(Word(eVMI_CALL, eVMT_Double, 0, 0, true), f.m_sp, reinterpret_cast<const uint8_t*>(&id),
                     &f.m_frame),
              f.m_sp);
    EXPECT_EQ(test_support::ErrorMessages(m_errors.lines),
              std::vector<std::string>{"DoCall :: Execution Engine type error"});
}

// ---------------------------------------------------------------------------
// Compiled game code

TEST_F(VMCall, CompiledCodeCallsBuiltinsAndExtensions)
{
    const int id = Id("vmtest_record");
    QXRValue one(1.0);
    QXRValue two(2.0);
    // Compiled code passes an array of pointers to its values, not values in a row as on the
    // byte-code stack.
    QXRValue* args[2] = {&one, &two};
    // Given a value of its own beforehand, so that a call that writes nothing can be told from one
    // that answers.
    QXRValue result(9.0);
    QXZVL_CallLegacyFunction(nullptr, nullptr, result, 2, id, args);
    EXPECT_EQ(result.val, 102);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0].texts, (std::vector<std::string>{"1", "2"}));

    // No extension is loaded: nothing runs and the result stays.
    QXRValue text;
    QXCreateString(&text, "kept");
    QXRValue* textArgs[1] = {&text};
    QXZVL_CallExtensionFunction(nullptr, nullptr, result, 1, 500000, textArgs);
    EXPECT_EQ(result.val, 102);
    EXPECT_EQ(text.pRefString->m_refCount.load(), 1);  // the copy was released
    // A script index without a script leaves 0.
    QXZVL_CallScriptFunction(nullptr, nullptr, result, 0, 3, nullptr);
    EXPECT_EQ(KIND_RValue(&result), VALUE_REAL);
    EXPECT_EQ(result.val, 0);
}

}  // namespace
