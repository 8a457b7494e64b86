// The script built-ins: look-ups in the script table and script_execute.
#include "code/builtins_script.h"

#include <algorithm>

#include "code/builtin_accessor.h"
#include "code/code.h"
#include "code/error.h"
#include "code/script.h"
#include "object/function_call.h"
#include "value/conversion.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

// Answers game code's questions about scripts by index, and runs a script or a callable value.
// Each query makes one table look-up and writes its answer to result. Execution has two routes: a
// callable goes straight to Call_RValue with the caller's own argument array, while an index goes
// to Script_Perform with copied arguments, a switched global argument count and a scratch value
// that is handed to result afterwards.
const char kNoScript[] = "Trying to execute non-existing script.";

void SetUndefined(RValue& value)
{
    value.v64 = 0;
    value.flags = 0;
    value.kind = VALUE_UNDEFINED;
}

}  // namespace

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetBool(&result, Script_Exists(QXGetInt32(args, 0)));
}

void F_ScriptName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetString(&result, Script_Name(QXGetInt32(args, 0)));
}

void F_ScriptGetText(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const CScript* script = Script_Data(QXGetInt32(args, 0));
    Builtin_SetString(&result, script != nullptr ? script->GetText() : "");
}

void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc >= 1 && g_fJSGarbageCollection && JS_IsCallable(args[0])) {
        Call_RValue(self, &result, &args[0], argc - 1, args + 1);
        return;
    }
    const int index = argc >= 1 ? QXGetInt32(args, 0) : -1;
    if (!Script_Exists(index)) {
        // Returns before result is touched, so the caller keeps whatever it held.
        Error_Show_Action(kNoScript, false);
        return;
    }

    // The arguments after the index, at most kScriptMaxArguments - 1 of
    // them, shared (not moved) with the caller's values.
    const int n = std::clamp(argc - 1, 0, kScriptMaxArguments - 1);
    RValue local[kScriptMaxArguments];
    // With argc 3, n is 2: args[1] and args[2] become local[0] and local[1].
    for (int i = 0; i < n; ++i) COPY_RValue(&local[i], &args[i + 1]);
    RValue scratch;
    SetUndefined(scratch);

    // The calling script may still be running, so its count is put back after the run; otherwise
    // it would go on with the count of the script it called.
    const int savedCount = g_ArgumentCount;
    g_ArgumentCount = n;
    // Cleared so that the test after the run does not pick up an earlier error.
    Code_Error_Occured = false;
    DynamicArrayOfRValue passed{n, local};
    Script_Perform(index, self, other, n, &scratch, &passed);
    g_ArgumentCount = savedCount;

    if (Code_Error_Occured && Code_Error_String != nullptr && Code_Error_String->get() != nullptr &&
        Code_Error_String->get()[0] != '\0')
        Error_Show_Action(Code_Error_String->get(), false);

    // Reached after a reported error too. The old value of result is released before it is
    // overwritten.
    FREE_RValue(&result);
    COPY_RValue(&result, &scratch);
    FREE_RValue(&scratch);
    for (int i = 0; i < n; ++i) FREE_RValue(&local[i]);
}
