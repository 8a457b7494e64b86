// The hook built-ins through which byte code and the compiled game reach the
// object runtime, and their registration.
#include "object/builtins_hooks.h"

#include "code/function_table.h"
#include "code/script_function.h"
#include "code/vm_exceptions.h"
#include "object/array_object.h"
#include "object/builtins_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/property.h"
#include "object/property_iterator.h"
#include "object/type_conversion.h"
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

struct Hook {
    const char* name;
    TRoutine routine;
    int argCount;
};

// In registration order; each hook takes whatever the call passes.
const Hook kHooks[] = {
    {"$ERROR", F_JSError, 1},
    {"ERROR", F_JSError, 1},
    {"testFailed", F_JSError, 1},
    {"@@typeof@@", F_JSTypeof, 1},
    {"@@new@@", F_JSNew, 1},
    {"@@delete@@", F_JSDelete, 1},
    {"@@try_hook@@", F_JSTryHook, 2},
    {"@@try_unhook@@", F_JSTryUnHook, 0},
    {"@@throw@@", F_JSThrow, 1},
    {"@@finish_catch@@", F_JSFinishCatch, 0},
    {"@@finish_finally@@", F_JSFinishFinally, 0},
    {"@@script_ref@@", F_JSScriptRef, 0},
    {"@@instanceof@@", F_JSInstanceOf, 2},
    {"@@This@@", F_JSThis, 0},
    {"@@Null@@", F_JSNull, 0},
    {"@@Other@@", F_JSOther, 0},
    {"@@GlobalScope@@", F_JSGlobalScope, 0},
    {"@@NewZVLArray@@", F_NewZVLArray, 0},
    {"@@NewArray@@", F_JSNewArray, 0},
    {"@@NewObject@@", F_JSNewObject, 0},
    {"@@NewProperty@@", F_JSNewProperty, 0},
    {"@@ForInIterator@@", F_JSForInIterator, 0},
    {"@@ForInIteratorGetNext@@", F_JSForInIteratorGetNext, 0},
    {"@@ForInIteratorDelete@@", F_JSForInIteratorDelete, 0},
};

}  // namespace

void InitJavaScriptFunctions()
{
    for (const Hook& hook : kHooks) Function_Add(hook.name, hook.routine, hook.argCount, false);
}
