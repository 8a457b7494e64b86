// Placeholder bodies until the stack and variable instructions exist.
#include "code/vm_handlers.h"
// Supplies the reference-error flag, off at start, and stack handlers that return their pointer
// unmoved, so a push adds no value and a pop removes none.
bool g_fJSIgnoreBadRefs = false;
uint8_t* DoPush(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPushLocal(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPushImmediate(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPop(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPopLocalVariable(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPopNull(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoDup(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
// Null for every index, so callers must test the result; no reference is handed over to release.
RefString* VMGameString(uint32_t) { return nullptr; }
