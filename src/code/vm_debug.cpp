// The interpreter's debugger side: start-up and shutdown, the debug loop
// with single-stepping, the break words, the breakpoint table and the
// mapping from byte-code offsets to source lines.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "code/code.h"
#include "code/error.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_exceptions.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "diag/profiler.h"
#include "net/debugger_link.h"
#include "object/exceptions.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "value/game_format.h"
#include "value/object_hooks.h"
#include "value/ref_string.h"

int64_t g_InstructionCount = 0;
int g_DebugStepType = -1;
bool g_DoSingleStep = false;
const char* g_SingleStepCurrentScript = nullptr;
int g_SingleStepCurrentLine = 0;
int g_SingleStepRetCount = 0;
VMBreakpoint VM::m_breakpoints[VM::kBreakpointEntries];

namespace {

// The word the debugger writes over an instruction it breaks on, and the
// word the single step runs in place of the next instruction.
constexpr uint32_t kBreakWord = 0xFFFF0000u;
constexpr uint32_t kStepWord = 0xFF0F0000u;
// Array indices the check word accepts: 0 to kArrayIndexLimit - 1.
constexpr int32_t kArrayIndexLimit = 32000;
constexpr size_t kLineBufferSize = 256;

inline bool IsBreakWord(uint32_t word)
{
    return (word >> 24) == 0xFFu;
}


bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

// A locals object the frame made leaves the generations' root sets and is
// freed; with the collector on it is the collector's to free.
void FreeFrameLocals(VMExec& frame)
{
    QXObjectBase* locals = frame.m_pLocals;
    if (locals != nullptr && !frame.m_localsBorrowed && !g_fJSGarbageCollection) {
        const int oldest = std::clamp(locals->m_generation, 0, kGCGenerations - 1);
        for (int g = 0; g <= oldest; ++g) g_GCGens[g].RemoveRoot(locals);
        QXObjectBase::Free(locals);
    }
    if (!frame.m_localsBorrowed) frame.m_pLocals = nullptr;
}

// Runs the instruction at the frame's program counter through its opcode's
// handler, as the debug loop does.
uint8_t* RunInstructionAtPC(VMExec* frame, uint8_t* sp)
{
    const int32_t pc = frame->m_pc;
    const uint8_t* at = frame->m_pCode + pc;
    const uint32_t word = VMRead<uint32_t>(at);
    frame->m_currentInstruction = pc;
    frame->m_pc = pc + VMStepSize(word);
    g_pCurrentExec = frame;
    return g_instructions[VMOpcode(word)](word, sp, at + 4, frame);
}

// True when the single step asks to stop before the instruction at pc.
bool StepStopsAt(const VMExec& frame, int32_t pc)
{
    VMDebugInfo* record = VM::DebugInfo(frame.m_pDebugInfo, pc);
    const int line = VM::DebugLineNumber(record, frame.m_pScriptText, nullptr);
    if (frame.m_pScriptText == nullptr) return false;
    const bool sameScript = SameText(frame.m_pScriptName, g_SingleStepCurrentScript);
    if (sameScript && line == g_SingleStepCurrentLine) return false;
    if (g_DebugStepType == 0) return true;
    if (g_DebugStepType == 2) return !sameScript && frame.m_callDepth <= g_SingleStepRetCount;
    return frame.m_callDepth <= g_SingleStepRetCount;
}

// Bytes of the UTF-8 character that starts with lead (1 for a byte that
// cannot start one, so a damaged text still advances).
inline int CharBytes(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

void VM::Init()
{
    ResetBreakpoints();
    g_InstructionCount = 0;
}

void VM::Quit() {}

void VM::ExecDebug(VMExec& frame, RValue* result, bool freeLocals)
{
    g_pCurrentExec = &frame;
    const int savedCount = g_ArgumentCount;
    uint8_t* sp = frame.m_pFrameRecord;
    for (;;) {
        while (frame.m_pc < frame.m_codeLength) {
            const int32_t pc = frame.m_pc;
            if (DebuggerIsConnected() && g_DebugStepType >= 0 && StepStopsAt(frame, pc)) g_DoSingleStep = true;

            const uint8_t* at = frame.m_pCode + pc;
            uint32_t word = VMRead<uint32_t>(at);
            if (DebuggerIsConnected() && g_DoSingleStep) {
                // The step word reaches the break handler, which stops in the
                // debugger and then runs the real instruction.
                g_DoSingleStep = false;
                g_DebugStepType = -1;
                word = kStepWord;
            }
            frame.m_currentInstruction = pc;
            frame.m_pc = pc + VMStepSize(word);
            sp = g_instructions[VMOpcode(word)](word, sp, at + 4, &frame);
            if (!VMAfterInstruction(frame, sp)) break;
        }
        if (frame.m_callDepth <= 0 || g_fDoExceptionUnwind) break;
        sp = VMFallOffReturn(&frame, sp);
    }
    g_ArgumentCount = savedCount;
    VMTakeResult(frame, sp, result);
    if (freeLocals) FreeFrameLocals(frame);
}

uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* /*operand*/, VMExec* frame)
{
    const uint32_t low = word & 0xFFFFu;
    if (low == 0xFFFFu) {
        const int32_t index = VMRead<int32_t>(sp);
        if (index < 0)
            VMError(frame, "%s", "Array index must be positive");
        else if (index >= kArrayIndexLimit)
            VMError(frame, "Array index must be < %d", kArrayIndexLimit);
        return sp;
    }
    if (low != 0 || frame == nullptr || frame->m_pCode == nullptr) return sp;

    auto* address = reinterpret_cast<unsigned int*>(frame->m_pCode + frame->m_currentInstruction);
    bool stop = true;
    if (g_isOrvex) {
        const VMBreakpoint* breakpoint = VM::GetBreakpoint(address);
        if (breakpoint != nullptr && breakpoint->m_pCondition != nullptr) {
            Code_Error_Occured = false;
            const double value = Debug_ExecuteBreakCondition(breakpoint->m_pCondition, breakpoint->m_conditionLength);
            const bool failed = Code_Error_Occured;
            Code_Error_Occured = false;
            if (!failed && !(value > 0.5)) stop = false;
        }
    }
    if (stop) g_Profiler.Pause(true);

    frame->m_pc = frame->m_currentInstruction;
    VM::ClearBreakpointsFromMemory();
    if (stop && DebuggerIsConnected()) DebuggerMessageLoop();
    // A break word that no breakpoint put there (it came with the code) has
    // no instruction of its own to run; running it again would only reach
    // this handler again, without end.
    if (IsBreakWord(VMRead<uint32_t>(frame->m_pCode + frame->m_pc))) {
        frame->m_pc += 4;
    } else {
        sp = RunInstructionAtPC(frame, sp);
    }
    VM::WriteBreakpointsToMemory();
    return sp;
}

// ---------------------------------------------------------------------------
// Breakpoints

void VM::SetBreakpoint(unsigned int* address, unsigned int length, unsigned char* condition)
{
    if (address == nullptr || GetBreakpoint(address) != nullptr) return;
    for (int i = 0; i < kBreakpointsUsable; ++i) {
        VMBreakpoint& entry = m_breakpoints[i];
        if (entry.m_pAddress != nullptr) continue;
        entry.m_pAddress = address;
        entry.m_conditionLength = length;
        entry.m_pCondition = condition;
        std::memcpy(&entry.m_savedWord, address, sizeof entry.m_savedWord);
        return;
    }
}

void VM::ClearBreakpoint(unsigned int* address)
{
    if (VMBreakpoint* entry = GetBreakpoint(address)) {
        entry->m_pAddress = nullptr;
        entry->m_savedWord = 0;
        entry->m_conditionLength = 0;
        entry->m_pCondition = nullptr;
    }
}

void VM::ResetBreakpoints()
{
    for (VMBreakpoint& entry : m_breakpoints) entry = VMBreakpoint{0, nullptr, 0, nullptr};
}

VMBreakpoint* VM::GetBreakpoint(unsigned int* address)
{
    if (address == nullptr) return nullptr;
    for (int i = 0; i < kBreakpointsUsable; ++i)
        if (m_breakpoints[i].m_pAddress == address) return &m_breakpoints[i];
    return nullptr;
}

void VM::WriteBreakpointsToMemory()
{
    for (int i = 0; i < kBreakpointsUsable; ++i)
        if (uint32_t* at = m_breakpoints[i].m_pAddress) std::memcpy(at, &kBreakWord, sizeof kBreakWord);
}

void VM::ClearBreakpointsFromMemory()
{
    for (int i = 0; i < kBreakpointsUsable; ++i)
        if (uint32_t* at = m_breakpoints[i].m_pAddress)
            std::memcpy(at, &m_breakpoints[i].m_savedWord, sizeof m_breakpoints[i].m_savedWord);
}

// ---------------------------------------------------------------------------
// Source positions

VMDebugInfo* VM::DebugInfo(VMBuffer* debugInfo, int offset)
{
    if (debugInfo == nullptr || debugInfo->m_pCode == nullptr) return nullptr;
    const int32_t pairs = debugInfo->m_size / static_cast<int32_t>(sizeof(VMDebugInfo));
    if (pairs < 1) return nullptr;
    auto* records = reinterpret_cast<VMDebugInfo*>(debugInfo->m_pCode);
    // The pairs ascend by offset: the last one not past offset.
    int32_t lo = 0;
    int32_t hi = pairs;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (VMRead<int32_t>(reinterpret_cast<const uint8_t*>(&records[mid].m_offset)) <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo == 0 ? nullptr : &records[lo - 1];
}

const char* VM::DebugLine(VMDebugInfo* record, const char* text)
{
    static char line[kLineBufferSize];
    if (record == nullptr) return "<unknown source line>";
    line[0] = '\0';
    if (text == nullptr || text[0] == '\0') return line;

    // The record's position counts characters; find its byte, or the last
    // character's when the text is shorter.
    const int32_t position = VMRead<int32_t>(reinterpret_cast<const uint8_t*>(&record->m_position));
    const size_t length = std::strlen(text);
    size_t at = 0;
    size_t last = 0;
    for (int32_t i = 0; at < length; ++i) {
        last = at;
        if (i >= position) break;
        at += static_cast<size_t>(CharBytes(static_cast<unsigned char>(text[at])));
    }
    if (at >= length) at = last;

    size_t start = at;
    while (start > 0 && text[start - 1] != '\n') --start;
    size_t out = 0;
    for (size_t p = start; p < length && text[p] != '\n' && text[p] != '\r';) {
        const size_t bytes = std::min(static_cast<size_t>(CharBytes(static_cast<unsigned char>(text[p]))), length - p);
        if (out + bytes > kLineBufferSize - 1) break;
        std::memcpy(line + out, text + p, bytes);
        out += bytes;
        p += bytes;
    }
    line[out] = '\0';
    return line;
}

int VM::DebugLineNumber(VMDebugInfo* record, const char* text, char** nameOut)
{
    if (record == nullptr || text == nullptr) return -1;
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    int64_t at = VMRead<int32_t>(reinterpret_cast<const uint8_t*>(&record->m_position));
    at = std::min(at, length - 1);
    if (at < 0) return -1;

    static constexpr char kMarker[] = "#line ";
    constexpr size_t kMarkerLength = sizeof kMarker - 1;
    int breaks = 0;
    for (;;) {
        // Back to the start of the line that holds at.
        while (at > 0 && text[at - 1] != '\n') --at;
        const char* lineStart = text + at;
        if (std::strncmp(lineStart, kMarker, kMarkerLength) == 0) {
            // "#line <name> <number>": the line after the marker is line number.
            const char* p = lineStart + kMarkerLength;
            while (*p == ' ' || *p == '\t') ++p;
            const char* name = p;
            while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
            const char* nameEnd = p;
            const long number = std::strtol(p, nullptr, 10);
            if (nameOut != nullptr) {
                const std::string copy(name, nameEnd);
                *nameOut = QXStrDup(copy.c_str());
            }
            return static_cast<int>(number) + breaks - 1;
        }
        if (at == 0) return breaks + 1;
        --at;  // onto the line break that ends the line before
        ++breaks;
    }
}
