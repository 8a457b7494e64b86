// Placeholder bodies until the arithmetic, comparison and conversion instructions exist.
#include "code/vm_handlers.h"
// Gives the instruction handlers one shared body: each returns the stack pointer it received and
// reads neither the word, the operand nor the frame. A caller that continues from the returned
// pointer finds the stack as it was, so a two-input operation leaves both inputs in place and
// pushes no result.
uint8_t* DoMul(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoDiv(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoRem(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoMod(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoAdd(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoSub(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoAnd(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoOr(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoXor(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoNeg(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoNot(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoShl(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoShr(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoSet(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoConv(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoConvIntToVariable(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
// The RValue is left unwritten, so a caller that reads it afterwards must have set it first.
uint8_t* boxType(RValue&, eVM_Type, uint8_t* address) { return address; }
// The type passes through whatever the use: 5 in gives 5 out.
int VMEffectiveType(int type, const uint8_t*, VMEffectiveUse) { return type; }
