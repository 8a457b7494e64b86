#pragma once
// Function objects made from scripts, and running their code.
#include "value/function_record.h"

struct RValue;
class QXObjectBase;

// @@script_ref@@: result becomes a function object for the script whose id
// (100000 + script index) is args[0], its scope the running frame's locals.
void F_JSScriptRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The locals object of the running interpreter frame, lent to a function
// object made while the frame runs (it becomes the function's scope): the
// frame counts the loan in its locals-borrowed count and so keeps its locals
// when it ends. Null when no frame runs.
extern QXObjectBase* (*g_pfnBorrowFrameLocals)();
