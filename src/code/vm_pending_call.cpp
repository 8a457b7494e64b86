// Placeholder bodies until calls, returns, branches and with-blocks exist.
#include "code/compiled_calls.h"
#include "code/vm_handlers.h"
#include "code/with_iterator.h"
#include "value/rvalue.h"
// Lets calls, returns, branches and environment instructions pass without effect: each handler
// returns its stack pointer unchanged, and the frame is not written, so no jump or return is
// recorded there. The iterator functions report nothing to visit, and the call functions hand back
// the caller's own result.
uint8_t* DoCall(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoCallLibrary(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoCallVAZ(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoRet(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoBranch(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoBranchTrue(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoBranchFalse(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPushEnv(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoPopEnv(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }
uint8_t* DoCallScript(CScript*, int, uint8_t* args, VMExec*, QXObjectBase*, QXObjectBase*) { return args; }
// Zero is returned without writing the iterator or either instance pointer, so the caller's values
// stay as they were.
int QXZVL_NewWithIterator(SWithIterator*, QXObjectBase**, QXObjectBase**, int) { return 0; }
int QXZVL_NewWithIteratorEx(SWithIterator*, QXObjectBase**, QXObjectBase**, int) { return 0; }
// False already on the first step, so a loop that continues while this is true stops there.
bool QXZVL_WithIteratorNext(SWithIterator*, QXObjectBase**, QXObjectBase**) { return false; }
void QXZVL_DeleteWithIterator(SWithIterator*, QXObjectBase**, QXObjectBase**) {}
// The reference returned is r itself, still holding whatever the caller put in it.
QXRValue& QXZVL_CallLegacyFunction(CInstance*, CInstance*, QXRValue& r, int, int, QXRValue**) { return r; }
QXRValue& QXZVL_CallScriptFunction(CInstance*, CInstance*, QXRValue& r, int, int, QXRValue**) { return r; }
QXRValue& QXZVL_CallExtensionFunction(CInstance*, CInstance*, QXRValue& r, int, int, QXRValue**) { return r; }
