// The hook built-ins and their registration.
#include "object/builtins_hooks.h"

#include "code/function_table.h"
#include "value/array.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"

namespace {

// The array literal of compiled code: a new array holding copies of the
// arguments in order (empty for none). No object owns the cells while they
// are stored, so a null container is on the context stack meanwhile.
void F_NewZVLArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pRefArray = ARRAY_RefAlloc(&result);
    PushContextStack(nullptr);
    for (int i = 0; i < argc; ++i) SET_RValue_Array(&result, &args[i], i);
    PopContextStack();
}

}  // namespace

void InitJavaScriptFunctions()
{
    // The hook table registers every hook with the argument count 0; the
    // hooks take whatever the call passes.
    Function_Add("@@NewZVLArray@@", F_NewZVLArray, 0, false);
}
