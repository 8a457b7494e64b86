#pragma once
// The interpreter's execution frame (VMExec) and the frame records of the
// script activations it runs.
//
// One run of byte code (VM::Exec) owns one frame and one value stack: a
// block of bytes that grows downward from its end. A script called by the
// byte code does not start a new run: its arguments stay on the caller's
// stack, a frame record is written directly below them, and the frame
// switches to the callee in place (a new activation, call depth + 1).
// Ending the activation (PerformReturn) restores the caller from the record.
// A run started while another is running (a built-in that runs code, an
// accessor, an event) gets its own frame, linked to the running one;
// g_pCurrentExec is the newest.
//
// 64-bit layout: the record keeps the stored 32-bit fields (offsets, counts,
// distances) as 32 bits and holds pointers as 8 bytes. Positions inside the
// stack block that must survive the block's growth (the caller's record and
// argument array) are kept as distances from the block's end. Values on the
// stack may lie at any 4-byte position, so records and arguments are read
// and written through byte copies, never through typed pointers into the
// block.
//
// Main thread only.
#include <cstdint>

class QXObjectBase;
class VMBuffer;
struct RValue;

// One try block's handler: made by @@try_hook@@, the newest at the head of
// its activation's list. Offsets are byte offsets into the running code,
// -1 for none. The handler resumes with self and other as the hook found
// them: a throw from inside a with-block leaves the block.
struct VMTryRecord {
    VMTryRecord* m_pNext;
    int32_t m_catchOffset;
    int32_t m_finallyOffset;
    QXObjectBase* m_pSelf;
    QXObjectBase* m_pOther;
};

// Deletes a try record and every record after it.
void VMTryRecord_DeleteList(VMTryRecord* head);

// The frame record of a script activation: what its caller's frame held
// when the call was made. The run's first record has no caller buffer.
struct VMFrameRecord {
    int32_t m_callerPC;
    int32_t m_callerSpare;
    int32_t m_callerArgumentCount;
    int32_t m_callerRecordDistance;    // from the block's end; -1 for none
    QXObjectBase* m_pCallerSelf;
    QXObjectBase* m_pCallerOther;
    VMBuffer* m_pCallerBuffer;         // null only in the run's first record
    VMBuffer* m_pCallerDebugInfo;
    const char* m_pCallerScriptText;
    const char* m_pCallerScriptName;
    VMTryRecord* m_pTryHandlers;       // this activation's try records, newest first
    int32_t m_callerLocalsBorrowed;
    QXObjectBase* m_pCallerLocals;
    int32_t m_argumentGap;                  // bytes between the arguments and the caller's stack (0 or 4: alignment)
    int32_t m_callerArgumentDistance;  // from the block's end
};

// Bytes a run's stack block starts with, and the reserve below the stack
// pointer under which a script call grows the block by that much again.
constexpr int32_t kVMStackBlockSize = 16384;
constexpr int32_t kVMStackReserve = 1024;
// The most a run's stack block may grow to: byte code that recurses or
// pushes without end is stopped with an error there (some 5,000 levels of
// script calls fit).
constexpr int32_t kVMStackLimit = 1024 * 1024;

// The code an activation runs: its words, where it starts, and what the
// error report and the debugger read about it.
struct VMCodeRef {
    VMBuffer* m_pBuffer = nullptr;
    int32_t m_startOffset = 0;
    VMBuffer* m_pDebugInfo = nullptr;
    const char* m_pScriptText = nullptr;
    const char* m_pScriptName = nullptr;
};

class VMExec {
public:
    VMExec* m_pCallee = nullptr;        // run started while this one was current
    VMExec* m_pCaller = nullptr;        // frame current when this run started
    uint8_t* m_pStack = nullptr;        // the value stack block (memory manager)
    int32_t m_localsBorrowed = 0;       // 1: the locals belong to whoever started the run
    QXObjectBase* m_pLocals = nullptr;
    QXObjectBase* m_pSelf = nullptr;
    QXObjectBase* m_pOther = nullptr;
    uint8_t* m_pArguments = nullptr;    // the run's arguments (inside the block)
    int32_t m_argumentCount = 0;
    uint8_t* m_pCode = nullptr;         // the running buffer's first word
    uint8_t* m_pFrameRecord = nullptr;  // the running activation's record (inside the block)
    VMBuffer* m_pBuffer = nullptr;
    int32_t m_spare = 0;                // saved in each record; nothing else reads it
    const char* m_pScriptName = nullptr;
    VMBuffer* m_pDebugInfo = nullptr;
    const char* m_pScriptText = nullptr;
    int32_t m_stackSize = 0;            // bytes of the block
    int32_t m_pc = 0;                   // byte offset of the next instruction
    int32_t m_instructionIndex = 0;     // index of the next handler
    int32_t m_callDepth = 0;            // activations above the run's first one
    int32_t m_codeLength = 0;
    int32_t m_currentInstruction = 0;
    void* m_pHandlers = nullptr;        // the running buffer's handler table
    int32_t* m_pIndexMap = nullptr;     // the running buffer's word offset -> instruction index
    RValue* m_pSavedArgument = nullptr; // Argument and g_ArgumentCount before the run
    int32_t m_savedArgumentCount = 0;

    // The running activation's record, and its write-back.
    VMFrameRecord Record() const;
    void SetRecord(const VMFrameRecord& record);
    // Distance of a position in the block from the block's end, and back.
    int32_t DistanceFromEnd(const uint8_t* at) const;
    uint8_t* FromEnd(int32_t distance) const;
    // Takes buffer as the running code: words, length, handler table and
    // index map; the instruction index follows the program counter.
    void TakeBuffer(VMBuffer* buffer);
    // The index map's entry for a byte offset; 0 without a map, outside it,
    // or for a word that starts no instruction.
    int32_t IndexAt(int32_t offset) const;
    // True when an instruction of the running code starts at offset.
    bool IsInstructionStart(int32_t offset) const;
};

// The running frame (the newest run), or null when no byte code runs.
extern VMExec* g_pCurrentExec;

// Starts a run in frame (steps of VM::Exec before the loop): a fresh stack
// block; argc copies of args at its top (plain 16-byte copies, no references
// taken: the run never releases them), ending 16 bytes below the block's end;
// Argument and g_ArgumentCount set to them; the first frame record below
// them (no caller); call depth 0; the code of buffer from startOffset; the
// frame linked after g_pCurrentExec and made current. Returns the stack
// pointer (the stack is empty: it points at the first record).
uint8_t* VMExec_Begin(VMExec* frame, const VMCodeRef& code, QXObjectBase* self, QXObjectBase* other,
                      QXObjectBase* locals, bool localsBorrowed, int argc, const RValue* args);

// VMExec_Begin for a frame kept for the calls of one code object (a series
// of calls from native code, the frame used by nothing else): when the
// frame's last run ended in code's buffer, the buffer's words, handlers and
// index map are still the frame's and *startIndex (the index of code's
// start, -1 before the first run) is taken as the instruction index without
// a look-up; otherwise the buffer is taken and *startIndex set.
uint8_t* VMExec_BeginAgain(VMExec* frame, const VMCodeRef& code, int32_t* startIndex, QXObjectBase* self,
                           QXObjectBase* other, QXObjectBase* locals, bool localsBorrowed, int argc,
                           const RValue* args);

// Ends a run (after the loop): unlinks the frame (its caller becomes
// current again), restores Argument and g_ArgumentCount as they were before
// VMExec_Begin, frees the stack block and, when the frame made its locals
// and the collector is off, frees them.
void VMExec_End(VMExec* frame);

// Starts a script activation in frame: its argc arguments are the top argc
// values (16 bytes each, the first on top) from sp; the stack grows first
// when fewer than kVMStackReserve bytes remain below them; the frame record
// is written below them from the frame's state; the frame switches to code
// with the given locals (borrowed: they belong to the caller); Argument and
// g_ArgumentCount become the callee's; call depth + 1. Returns the callee's
// stack pointer (its record's address: its stack starts empty).
uint8_t* VMExec_CallScript(VMExec* frame, uint8_t* sp, int argc, const VMCodeRef& code, QXObjectBase* locals,
                           bool localsBorrowed);

// Grows frame's stack block by kVMStackBlockSize when fewer than
// kVMStackReserve bytes remain below sp: the contents move to the new
// block's end, so every distance from the end is kept, and every pointer of
// the frame into the block moves with them. Returns sp in the block now used.
uint8_t* VMExec_GrowStack(VMExec* frame, uint8_t* sp);

// Ends the innermost script activation of frame: call depth - 1; the
// caller's self, other, code, locals, argument array and count and frame
// record come back from the record; the callee's locals are freed when it
// made them and the collector is off; its try records are deleted; its
// arguments are released. Returns the caller's stack pointer with the
// call's arguments popped. For the run's first record (no caller) it only
// lowers the call depth and returns the address just above the record.
uint8_t* PerformReturn(uint8_t* sp, VMExec* frame);

// Ends every script activation of frame (each returned from as a return
// does, so their locals and arguments are released) and moves the program
// counter to the end of the run's code. Returns the run's empty stack.
uint8_t* VMExec_EndAll(VMExec* frame);

// The catching frame's resumption after a throw (the interpreter loop does
// this when it sees g_fDoExceptionUnwind and is g_caughtExec): the thrown
// value (16 bytes, references passing to the stack) is pushed at
// g_pExceptionSP and the unwinding flag is cleared. Returns the new stack
// pointer.
uint8_t* VMExec_TakeException(VMExec* frame);
