#pragma once
// The instruction handlers of the byte-code interpreter, the value stack's
// typed slots and the helpers the handlers share.
//
// Every handler has the form (word, stack pointer, operand, frame) and
// returns the new stack pointer. The operand pointer is the address of the
// byte after the instruction word. The value stack grows downward: pushing
// lowers the stack pointer, the top value lies at the stack pointer.
//
// Stack slots by value type (64-bit layout): double 8, float 4, int 4,
// long 8, bool 4, variable 16 (a whole RValue), string 8 (a whole
// RefString pointer; the stream's operand stays a 4-byte string index).
// Values lie at any 4-byte position, so slots are read and written through
// byte copies (VMRead/VMWrite), never through typed pointers.
#include <cstdint>
#include <cstring>

#include "code/vm_exceptions.h"
#include "code/vm_exec.h"
#include "code/vm_format.h"
#include "object/exceptions.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);

// The handler of every opcode (index = opcode).
extern const VMHandler g_instructions[32];

// Operand bytes of a value type as the interpreter walks a stream: 8, 4, 4,
// 8, 4, 4, 4, 4 for types 0..7, 0 for 8..15.
extern const int g_paramSize[16];

// Bytes of the instruction that starts with word, as the interpreter walks
// a stream: 4, plus its operand.
inline int32_t VMStepSize(uint32_t word)
{
    return 4 + ((word & kVMOperandFlag) != 0 ? g_paramSize[(word >> kVMTypeShift) & 0xFu] : 0);
}

// Bytes a value of a type takes on the value stack: 8, 4, 4, 8, 4, 16, 8 for
// types 0..6, 0 for any other (a debug string is pushed as a string).
int ParamSizeOnStack(int type);

// Byte copies of stack slots.
template <class T>
inline T VMRead(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
inline void VMWrite(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof value);
}

template <class T>
inline uint8_t* VMPush(uint8_t* sp, const T& value)
{
    sp -= sizeof(T);
    std::memcpy(sp, &value, sizeof value);
    return sp;
}

// Second value type of a word (bits 20-23).
inline int VMSecondType(uint32_t word)
{
    return static_cast<int>((word >> 20) & 0xFu);
}

// Bits 8-11 of a word: comparison kind or operator mode.
inline int VMModeBits(uint32_t word)
{
    return static_cast<int>((word >> 8) & 0xFu);
}

// Signed word offset of a branch or with-block word (bits 0-22).
inline int32_t VMBranchOffset(uint32_t word)
{
    return static_cast<int32_t>(word << 9) >> 9;
}

// Moves the frame's program counter and instruction index to a byte offset
// of the running code (a jump).
void VMJumpTo(VMExec* frame, int32_t offset);

// Pieces of both interpreter loops: the return of a called script whose
// code ran off its end (the number 0 as its value), and the run's result
// taken from the stack top when the run left a value there.
uint8_t* VMFallOffReturn(VMExec* frame, uint8_t* sp);
void VMTakeResult(VMExec& frame, uint8_t* sp, RValue* result);

// Checked after every instruction: byte code from the game data may push
// without end or take more values than it pushed. The block grows while
// there is room under its limit; beyond it, or below the activation's
// frame record, the run is reported and ended.
uint8_t* VMStackFault(VMExec& frame, uint8_t* sp);
inline uint8_t* VMGuardStack(VMExec& frame, uint8_t* sp)
{
    if (sp - frame.m_pStack >= kVMStackReserve && sp <= frame.m_pFrameRecord && frame.m_stackSize <= kVMStackLimit)
        return sp;
    return VMStackFault(frame, sp);
}

// What both loops do after each instruction: a throw that this frame
// catches resumes here with the thrown value pushed; one that another frame
// catches stops this loop (false). Then the stack guard.
inline bool VMAfterInstruction(VMExec& frame, uint8_t*& sp)
{
    if (g_fDoExceptionUnwind) {
        if (g_caughtExec != &frame) return false;
        sp = VMExec_TakeException(&frame);
    }
    sp = VMGuardStack(frame, sp);
    return true;
}

class QXObjectBase;
// While the collector is on, a locals object's slot 0 holds the arguments
// object of its call (the write barrier recorded).
void VMSetArgumentsSlot(QXObjectBase* locals, QXObjectBase* argumentsObject);

// Releases a stack slot of a type: a string slot drops its reference, a
// variable slot is freed (FREE_RValue) and left undefined; other types hold
// nothing to release.
void VMReleaseSlot(int type, uint8_t* at);

// Reads a stack value of a type at address into value and answers the
// address after it: double, float, int and long become a number (long
// converted to double); bool a bool; variable a copy of the 16 bytes;
// string a string taking over the reference; type 9 undefined (nothing
// read); other types leave value untouched and read nothing.
uint8_t* boxType(RValue& value, eVM_Type type, uint8_t* address);

// Effective type of an operand for the operator, comparison and conversion
// instructions: the instruction's type, except that a variable takes the
// type of its value's kind. Rejected kinds give one of the codes below.
enum eVM_Effective : int {
    eVME_Double = eVMT_Double,
    eVME_Int = eVMT_Int,
    eVME_Long = eVMT_Long,
    eVME_Bool = eVMT_Bool,
    eVME_String = eVMT_String,
    eVME_Undefined = eVMT_Undefined,
    eVME_IllegalArray = -1,
    eVME_IllegalPointer = -2,
    eVME_UndefinedValue = -3,
    eVME_Malformed = -4,
    eVME_NotFound = -5,
};
enum class VMEffectiveUse { Arithmetic, Compare, Convert };
// The effective type of a value of type t at address (a variable's kind
// decides for t = 5).
int VMEffectiveType(int type, const uint8_t* at, VMEffectiveUse use);

// ---------------------------------------------------------------------------
// Arithmetic, logic, comparison and conversion (vm_arith.cpp, vm_compare.cpp,
// vm_conv.cpp).
uint8_t* DoMul(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoDiv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoRem(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoMod(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoAdd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoSub(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoAnd(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoOr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoXor(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoNeg(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoNot(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoShl(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoShr(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoConvIntToVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);

// ---------------------------------------------------------------------------
// Stack and variable instructions (vm_stack.cpp).
uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPushBuiltin(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPopLocalVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);

// While set, references to variables of values that are not objects give
// undefined instead of a type error (debugger watches set it).
extern bool g_fJSIgnoreBadRefs;

// The game data's string table entry of an index as a new string with one
// reference; null when the index is outside the table.
RefString* VMGameString(uint32_t index);
// The same entry's text read in place in the game data (zero-terminated);
// null when the index is outside the table.
const char* VMGameText(uint32_t index);

// ---------------------------------------------------------------------------
// Calls, returns, branches and with-blocks (vm_call.cpp, vm_with.cpp).
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoCallLibrary(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoCallVAZ(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoExit(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);

// A built-in call by its id (in the function table: the caller checks),
// its argc arguments at sp: the result replaces them. withContext pushes a
// null entry on the context stack for the call (DoCallLibrary).
uint8_t* VMCallBuiltin(int id, int argc, uint8_t* sp, VMExec* frame, bool withContext);

class CScript;
class QXObjectBase;
// The common script entry of a byte-code call: args is the stack pointer
// (the first of argc 16-byte arguments on top). Writes the frame record and
// switches the frame to the script (or pushes the number 0 when it has no
// byte code). Returns the new stack pointer.
uint8_t* DoCallScript(CScript* script, int argc, uint8_t* args, VMExec* frame, QXObjectBase* locals,
                      QXObjectBase* argumentsObject);

// ---------------------------------------------------------------------------
// The break words (vm_debug.cpp): reached from DoPopNull for words whose top
// byte is 0xFF.
uint8_t* DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);
