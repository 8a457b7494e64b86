// Placeholders until try records and unwinding are complete.
#include "code/vm_exceptions.h"

void F_JSTryHook(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSTryUnHook(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSFinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSFinishFinally(RValue&, CInstance*, CInstance*, int, RValue*) {}
void UnwindExceptionStack() {}
