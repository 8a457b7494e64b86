#pragma once
// The byte-code interpreter: runs a code object's byte code in a frame of
// its own (VM::Exec), in the plain loop or, while a debugger connection
// exists, in the debug loop; keeps the breakpoint table and maps byte-code
// offsets to source lines.
#include <cstdint>

class CCode;
class QXObjectBase;
class VMBuffer;
class VMExec;
struct VMCodeRef;
struct RValue;

// One debug-info pair: the byte offset of an instruction and the character
// position of its source in the script text.
struct VMDebugInfo {
    int32_t m_offset;
    int32_t m_position;
};

// One breakpoint: the word it replaced, where (null when the entry is
// free), and an optional condition in byte code.
struct VMBreakpoint {
    uint32_t m_savedWord;
    uint32_t* m_pAddress;
    uint32_t m_conditionLength;
    uint8_t* m_pCondition;
};

namespace VM {
// Clears the breakpoint table and the instruction counter.
void Init();
// Releases what the interpreter holds at the end of a game.
void Quit();

// Runs a code object's byte code for self and other. locals may be null (the
// run makes its own); args are argc values copied without references;
// result may be null; pass is not used; argumentsObject may be null.
void Exec(CCode* code, QXObjectBase* self, QXObjectBase* other, RValue* result, QXObjectBase* locals, int argc,
          RValue* args, int pass, QXObjectBase* argumentsObject);
// The same run in a frame the caller keeps for its runs (one at a time):
// the run sets every field of it afresh, so it need not be a new one.
void ExecInFrame(VMExec& frame, CCode* code, QXObjectBase* self, QXObjectBase* other, RValue* result,
                 QXObjectBase* locals, int argc, RValue* args, QXObjectBase* argumentsObject);
// The reference of a code object's byte code for a run (its buffer made
// ready to run); code and its byte code must exist.
VMCodeRef CodeRef(CCode* code);
// ExecInFrame for the calls of a series (see VMExec_BeginAgain): frame is
// kept for them alone, ref is CodeRef of their code object, *startIndex is
// -1 before the first call and kept by the caller between calls.
void ExecInFrameAgain(VMExec& frame, const VMCodeRef& ref, int32_t* startIndex, QXObjectBase* self,
                      QXObjectBase* other, RValue* result, QXObjectBase* locals, int argc, RValue* args,
                      QXObjectBase* argumentsObject);
// The plain loop and the debug loop over a frame VM::Exec has begun.
void ExecRelease(VMExec& frame, RValue* result);
void ExecDebug(VMExec& frame, RValue* result, bool freeLocals);

constexpr int kBreakpointEntries = 256;
constexpr int kBreakpointsUsable = 255;
extern VMBreakpoint m_breakpoints[kBreakpointEntries];
void SetBreakpoint(unsigned int* address, unsigned int length, unsigned char* condition);
void ClearBreakpoint(unsigned int* address);
void ResetBreakpoints();
VMBreakpoint* GetBreakpoint(unsigned int* address);
void WriteBreakpointsToMemory();
void ClearBreakpointsFromMemory();

// Source positions of a byte-code offset.
VMDebugInfo* DebugInfo(VMBuffer* debugInfo, int offset);
const char* DebugLine(VMDebugInfo* record, const char* text);
int DebugLineNumber(VMDebugInfo* record, const char* text, char** nameOut);
}  // namespace VM

// Instructions run since VM::Init (for the debugger and the profiler).
extern int64_t g_InstructionCount;

// Single-step state of the debug loop, set by the debugger link: the step
// type (-1 none, 0, 1, 2), the stop request, and where the step began.
extern int g_DebugStepType;
extern bool g_DoSingleStep;
extern const char* g_SingleStepCurrentScript;
extern int g_SingleStepCurrentLine;
extern int g_SingleStepRetCount;
