// The interpreter's debugger side: the breakpoint table, the break words,
// the debug loop, source positions and the quiet end of a run while errors
// are suppressed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "code/error.h"
#include "code/locals.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "diag/profiler.h"
#include "config/room_change.h"
#include "value/ref_string.h"
#include "vm_run.h"

namespace {

using vm_test::Word;

constexpr uint32_t kBreakWord = 0xFFFF0000u;
const uint32_t kPushDouble = Word(eVMI_PUSH, eVMT_Double, 0, 0, true);
const uint32_t kDiscard = Word(eVMI_POPNULL, eVMT_Short);

// A frame begun over a buffer of words (locals borrowed: none).
class FrameOver {
public:
    explicit FrameOver(std::vector<uint32_t> words)
        : m_words(std::move(words)),
          m_buffer(reinterpret_cast<uint8_t*>(m_words.data()), static_cast<int32_t>(4 * m_words.size()), 0, 0)
    {
        m_buffer.convertBuffer();
        VMCodeRef ref;
        ref.m_pBuffer = &m_buffer;
        sp = VMExec_Begin(&frame, ref, nullptr, nullptr, nullptr, true, 0, nullptr);
    }
    ~FrameOver() { VMExec_End(&frame); }

    // Places the frame as the loop does just before running the instruction
    // at offset (the program counter already past its word).
    void At(int32_t offset)
    {
        frame.m_currentInstruction = offset;
        frame.m_pc = offset + 4;
    }

    std::vector<uint32_t> m_words;
    VMBuffer m_buffer;
    VMExec frame;
    uint8_t* sp = nullptr;
};

TEST(VMBreakpoints, TableHoldsAtMost255AndWritesAndLiftsTheBreakWords)
{
    VM::Init();
    std::vector<uint32_t> code(256);
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint32_t>(i + 1);
    for (uint32_t& word : code) VM::SetBreakpoint(&word, 0, nullptr);
    EXPECT_NE(VM::GetBreakpoint(&code[254]), nullptr);
    EXPECT_EQ(VM::GetBreakpoint(&code[255]), nullptr);  // the 256th does nothing
    EXPECT_EQ(VM::m_breakpoints[255].m_pAddress, nullptr);

    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(code[0], kBreakWord);
    EXPECT_EQ(code[254], kBreakWord);
    EXPECT_EQ(code[255], 256u);
    VM::SetBreakpoint(&code[0], 0, nullptr);  // already there: keeps its saved word
    VM::ClearBreakpointsFromMemory();
    for (size_t i = 0; i < code.size(); ++i) ASSERT_EQ(code[i], i + 1) << i;

    // A cleared entry is free again for the next breakpoint.
    VM::ClearBreakpoint(&code[7]);
    EXPECT_EQ(VM::GetBreakpoint(&code[7]), nullptr);
    VM::SetBreakpoint(&code[255], 0, nullptr);
    ASSERT_NE(VM::GetBreakpoint(&code[255]), nullptr);
    EXPECT_EQ(VM::GetBreakpoint(&code[255])->m_savedWord, 256u);

    VM::Init();
    for (const VMBreakpoint& entry : VM::m_breakpoints) EXPECT_EQ(entry.m_pAddress, nullptr);
}

TEST(VMBreakWords, ArrayIndexCheck)
{
    struct Case {
        int32_t index;
        const char* message;  // null: no error
    };
    const Case cases[] = {
        {-1, "Array index must be positive"}, {0, nullptr}, {31999, nullptr}, {32000, "Array index must be < 32000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        vm_test::VMErrorsRecorded errors;
        uint8_t stack[8] = {};
        uint8_t* sp = VMPush(stack + sizeof stack, c.index);
        EXPECT_EQ(DoBreak(0xFFFFFFFFu, sp, nullptr, nullptr), sp);  // not popped
        const std::vector<std::string> messages = test_support::ErrorMessages(errors.lines);
        if (c.message == nullptr)
            EXPECT_TRUE(messages.empty());
        else
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
        // A fatal report ends the game; the next case starts a fresh one.
        aborterror = false;
        New_Room = -1;
    }
}

TEST(VMBreakWords, BreakpointRunsTheSavedInstructionAndWritesTheBreakWordBack)
{
    VM::Init();
    FrameOver run({kPushDouble, 0, 0, kDiscard});
    VM::SetBreakpoint(&run.m_words[0], 0, nullptr);
    VM::WriteBreakpointsToMemory();
    ASSERT_EQ(run.m_words[0], kBreakWord);

    run.At(0);
    DoBreak(kBreakWord, run.sp, run.frame.m_pCode + 4, &run.frame);
    EXPECT_EQ(run.frame.m_currentInstruction, 0);
    EXPECT_EQ(run.frame.m_pc, 12);  // past the saved instruction's operand
    EXPECT_EQ(run.m_words[0], kBreakWord);
    VM::Init();
    g_Profiler.Pause(false);  // the stop paused it

    // Other low halves do nothing.
    run.At(12);
    DoBreak(0xFFFF0001u, run.sp, nullptr, &run.frame);
    EXPECT_EQ(run.frame.m_pc, 16);
}

TEST(VMBreakWords, BreakWordThatCameWithTheCodeIsPassedOver)
{
    VM::Init();
    // No breakpoint saved an instruction here: running the word "again"
    // would reach the break handler again without end.
    FrameOver run({kBreakWord, kDiscard});
    run.At(0);
    EXPECT_EQ(DoBreak(kBreakWord, run.sp, run.frame.m_pCode + 4, &run.frame), run.sp);
    EXPECT_EQ(run.frame.m_pc, 4);

    // The debug loop over the same code ends, as the plain loop does.
    FrameOver loop({kBreakWord, kDiscard});
    RValue result = MakeUnsetValue();
    VM::ExecDebug(loop.frame, &result, false);
    EXPECT_EQ(loop.frame.m_pc, 8);
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_UNSET));
}

TEST(VMDebugLoop, EmptyCodeLeavesTheResultAndFreesOwnLocalsOnlyWhenAsked)
{
    FrameOver run({});
    RValue result = MakeUnsetValue();
    VM::ExecDebug(run.frame, &result, false);
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_UNSET));

    // A frame that made its locals: the debug loop frees them when asked.
    FrameOver own({});
    own.frame.m_pLocals = QXAllocLocalStackNew(1);
    own.frame.m_localsBorrowed = 0;
    VM::ExecDebug(own.frame, nullptr, true);
    EXPECT_EQ(own.frame.m_pLocals, nullptr);
}

TEST(VMSourcePositions, DebugInfoFindsTheLastPairNotPastTheOffset)
{
    std::vector<int32_t> pairs = {4, 0, 12, 5, 20, 9};
    VMBuffer info(reinterpret_cast<uint8_t*>(pairs.data()), static_cast<int32_t>(4 * pairs.size()), 0, 0);
    VMBuffer empty(nullptr, 0, 0, 0);
    EXPECT_EQ(VM::DebugInfo(nullptr, 4), nullptr);
    EXPECT_EQ(VM::DebugInfo(&empty, 4), nullptr);
    EXPECT_EQ(VM::DebugInfo(&info, 0), nullptr);  // before the first pair
    const struct {
        int offset;
        int position;
    } cases[] = {{4, 0}, {11, 0}, {12, 5}, {19, 5}, {20, 9}, {400, 9}};
    for (const auto& c : cases) {
        VMDebugInfo* record = VM::DebugInfo(&info, c.offset);
        ASSERT_NE(record, nullptr) << c.offset;
        EXPECT_EQ(record->m_position, c.position) << c.offset;
    }
}

TEST(VMSourcePositions, DebugLineCountsCharactersAndCutsAtACharacterBoundary)
{
    EXPECT_STREQ(VM::DebugLine(nullptr, "x"), "<unknown source line>");
    std::string longLine;
    for (int i = 0; i < 200; ++i) longLine += "\xC3\xA9";  // 400 bytes of a two-byte character
    const struct {
        const char* text;
        int32_t position;
        std::string line;
    } cases[] = {
        {"ab\ncd\nef", 4, "cd"},
        {"ab\ncd\nef", 2, "ab"},                            // the line break ends its line
        {"ab\ncd\nef", 99, "ef"},                           // past the end: the last character
        {"\xC3\xA9\xE2\x82\xAC" "x\nyz", 2, "\xC3\xA9\xE2\x82\xAC" "x"},  // positions count characters
        {"\xC3\xA9\xE2\x82\xAC" "x\nyz", 4, "yz"},
        {"ab\r\ncd", 0, "ab"},
        {longLine.c_str(), 0, longLine.substr(0, 254)},  // 255 bytes would split a character
    };
    for (const auto& c : cases) {
        VMDebugInfo record{0, c.position};
        EXPECT_EQ(std::string(VM::DebugLine(&record, c.text)), c.line) << c.text << " @" << c.position;
    }
}

TEST(VMSourcePositions, DebugLineNumberCountsFromTheStartOrTheNearestMarker)
{
    EXPECT_EQ(VM::DebugLineNumber(nullptr, "abc", nullptr), -1);
    VMDebugInfo start{0, 0};
    EXPECT_EQ(VM::DebugLineNumber(&start, "", nullptr), -1);
    const struct {
        const char* text;
        int32_t position;
        int line;
        const char* name;  // the marker's, or null
    } cases[] = {
        {"first line\nsecond", 3, 1, nullptr},
        {"a\nb\nc", 4, 3, nullptr},
        {"a\nb\nc", 99, 3, nullptr},  // clamped to the last byte
        {"a\n#line scr_walk 10\nx\ny", 20, 10, "scr_walk"},
        {"a\n#line scr_walk 10\nx\ny", 22, 11, "scr_walk"},
        {"#line scr_a 5\np\n#line scr_b 40\nq", 31, 40, "scr_b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.position));
        VMDebugInfo record{0, c.position};
        char* name = nullptr;
        EXPECT_EQ(VM::DebugLineNumber(&record, c.text, &name), c.line);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
        QXStrFree(name);
    }
}

TEST(VMErrorSuppressed, EndsTheWholeRunReturningFromEveryScript)
{
    vm_test::VMErrorsRecorded errors;
    std::vector<uint32_t> callerWords = {kDiscard, kDiscard};
    std::vector<uint32_t> calleeWords = {kDiscard, kDiscard, kDiscard};
    VMBuffer caller(reinterpret_cast<uint8_t*>(callerWords.data()), 8, 0, 0);
    VMBuffer callee(reinterpret_cast<uint8_t*>(calleeWords.data()), 12, 0, 0);
    caller.convertBuffer();
    callee.convertBuffer();

    VMCodeRef callerRef;
    callerRef.m_pBuffer = &caller;
    VMCodeRef calleeRef;
    calleeRef.m_pBuffer = &callee;
    VMExec frame;
    // Both activations own locals the frame made.
    uint8_t* sp = VMExec_Begin(&frame, callerRef, nullptr, nullptr, QXAllocLocalStackNew(1), false, 0, nullptr);
    frame.m_pc = 4;
    VMExec_CallScript(&frame, sp, 0, calleeRef, QXAllocLocalStackNew(1), false);
    ASSERT_EQ(frame.m_callDepth, 1);

    g_fSuppressErrors = true;
    VMError(&frame, "%s", "quiet");
    g_fSuppressErrors = false;
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_EQ(frame.m_callDepth, 0);
    EXPECT_EQ(frame.m_pBuffer, &caller);  // back in the run's first code
    EXPECT_EQ(frame.m_pc, frame.m_codeLength);
    EXPECT_TRUE(test_support::ExitStatuses().empty());
    EXPECT_TRUE(errors.lines.empty());
    VMExec_End(&frame);  // frees the first activation's locals
}

}  // namespace
