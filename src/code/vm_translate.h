#pragma once
// The runner's executable form of a byte-code stream: made once per buffer
// (with its handler table) and run by the plain loop.
//
// Each stored instruction becomes one translated op at the same index, so
// the index map serves both forms: a jump, a call, a return or a catch
// leaves the frame's program counter and instruction index as the stored
// form has them, and the translated loop continues at that index. An op
// carries what decoding found once: its kind, its operand types, its
// constant, its branch target's index. Common instructions on plain
// numbers run inline; every other instruction, and every operand kind an
// inline op does not take, runs the stored form's own handler.
#include <cstdint>

class VMBuffer;
class VMExec;

struct VMTOp {
    void* m_pLabel;        // the loop's code for the op (set at the buffer's first run)
    void* m_pHandler;      // the stored form's handler (a VMHandler)
    uint32_t m_word;
    int32_t m_pc;          // stored byte offset of the instruction
    int32_t m_next;        // stored byte offset of the next one
    int32_t m_target;      // branch target's op index; -1 for none
    uint8_t m_kind;        // what the loop does (VMTKind)
    uint8_t m_op;          // operator or comparison kind
    uint8_t m_right;       // first type (on top)
    uint8_t m_left;        // second type
    uint64_t m_bits;       // a constant or a slot
};

enum VMTKind : uint8_t {
    kVMT_Handler = 0,  // the stored handler
    kVMT_End,          // past the last instruction
    kVMT_Push8,
    kVMT_Push4,
    kVMT_Branch,
    kVMT_BranchTrue,
    kVMT_BranchFalse,
    kVMT_Arith,        // add, sub, mul on numbers
    kVMT_Compare,      // engine comparisons on numbers
    kVMT_PushLocal,
    kVMT_PushArgument,  // an argument of the running call, read in place
    kVMT_ArithIV,      // the common operand pairs: int on a variable, two variables
    kVMT_ArithVV,
    kVMT_CompareIV,
    kVMT_CompareVV,
    kVMT_PushSelf,     // a variable slot of self, read in place when it holds a number
    kVMT_PopSelf,      // a whole value stored into a variable slot of self
    // A local, an int pushed after it, and an operator or a comparison of
    // the two (the next two ops, which stay as they are for jumps into
    // them): one op when the local holds a number.
    kVMT_LocalIntArith,
    kVMT_LocalIntCompare,
    kVMT_PushSelfBuiltin,  // a built-in variable of self through its getter
    // An int pushed and an operator or a comparison of it with the value
    // beneath (the next op stays as it is): one op when that value is a
    // number.
    kVMT_IntArithTop,
    kVMT_IntCompareTop,
    // A script called by its index (m_bits), a whole value returned and an
    // exit from a called script: the frame switches code in place and the
    // loop goes on at the op the frame names, without leaving it.
    kVMT_CallScript,
    kVMT_Return,
    kVMT_Exit,
    kVMT_PopLocal,     // a whole value stored into a local slot
    // The operator of kVMT_LocalIntArith or kVMT_IntArithTop whose result
    // the next op stores into a local (the parts stay behind it): the result
    // goes straight into the local when both it and the value the local
    // holds are plain.
    kVMT_LocalIntArithStore,
    kVMT_IntArithTopStore,
    kVMT_CallBuiltin,  // a built-in by id (m_bits), its arguments read in place
    // A local, a game string or another local pushed after it, their sum
    // and its store back into the first local (the parts stay behind it):
    // the text grows in place when the local holds the only reference to it.
    kVMT_LocalAppend,
    // An element of an array a local slot (m_bits) owns, its index an int on
    // the stack: read, or written with the value beneath the index; a plain
    // number inside the row (or within its block, when written) inline.
    kVMT_PushLocalElement,
    kVMT_PopLocalElement,
    kVMT_ConvVarInt,   // a whole value to an int, when it holds a number
    kVMT_PushLocalNamed,  // push.v of a local without an index: kVMT_PushLocal as a variable read
    kVMT_ConvIntVar,   // an int to a whole value (a number)
    kVMT_PushIntAsVar,  // kVMT_Push4 and the kVMT_ConvIntVar after it (which stays) as one op
    kVMT_Count,
};

// Translates buffer (its handler table and index map must exist): count + 1
// ops, the last of kind kVMT_End. The caller frees it with MemoryManager.
VMTOp* VMTranslate(const VMBuffer& buffer, int count);

// Runs frame from sp in the translated form until its running code ends or
// a throw leaves the frame. handedBack is set when the frame reached a state
// the translated form does not hold (a position that is no op of the
// stream): the caller continues the stored loop from the frame as it is.
uint8_t* VMRunTranslated(VMExec& frame, uint8_t* sp, bool& handedBack);

// Run-time switch: the plain loop runs the stored form (the reference) when
// set. Tests compare the two.
extern bool g_VMReferenceLoop;
