#pragma once
// Try records of the interpreter's frames and the hooks of try, catch and
// finally blocks; finding the handler of a thrown value among the frames.
#include "value/function_record.h"

struct RValue;

void F_JSTryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSTryUnHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSFinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSFinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void UnwindExceptionStack();
