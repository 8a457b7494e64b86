/*
 * Exposes the script's arguments, three constant values, the running event and the last error to
 * game code as built-in variables. Three tables pair each script name with a getter and, where
 * writing is allowed, a setter; the Init functions at the end hand them to the registry. Reads and
 * writes of an argument check Argument and g_ArgumentCount at the moment of access, and the error
 * setters change the shared Display_Error state.
 */
#include "code/builtins_code_vars.h"

#include "code/builtin_accessor.h"
#include "code/code.h"
#include "code/error.h"
#include "code/events.h"
#include "value/array.h"
#include "value/ref_string.h"

namespace {

constexpr int kWritableArguments = 16;
const char kArgumentMissing[] = "illegal access of argument, argument is not provided to script";

// Valid positions run from 0 to g_ArgumentCount - 1: with 3 arguments, 2 exists and 3 does not.
// Callers index Argument only after this test.
bool ArgumentExists(int n) { return Argument != nullptr && n >= 0 && n < g_ArgumentCount; }

// argumentK: argument k read with the access's index; undefined when the
// script got k arguments or fewer.
bool GetNumberedArgument(int k, int arrayIndex, RValue* result)
{
    if (!ArgumentExists(k)) {
        FREE_RValue(result);
        SET_Undefined(result);
        return true;
    }
    return GET_RValue(result, &Argument[k], arrayIndex);
}

// The argument array holds exactly g_ArgumentCount values, so a write to a
// position the script was not given is refused instead of reaching past it.
bool SetNumberedArgument(int k, int arrayIndex, RValue* value)
{
    if (!ArgumentExists(k)) {
        Error_Show_Action(kArgumentMissing, false);
        return false;
    }
    SET_RValue(&Argument[k], value, arrayIndex);
    return true;
}

bool GV_Argument(CInstance*, int arrayIndex, RValue* result)
{
    // The old value is released before either outcome, because both overwrite the result. Unlike
    // argumentK, which quietly yields undefined, a missing position here also raises an error.
    FREE_RValue(result);
    if (!ArgumentExists(arrayIndex)) {
        Error_Show_Action(kArgumentMissing, true);
        SET_Undefined(result);
        return true;
    }
    COPY_RValue(result, &Argument[arrayIndex]);
    return true;
}

bool SV_Argument(CInstance*, int arrayIndex, RValue* value)
{
    // The position returned by Builtin_FixedIndex must still pass the count check: with 3
    // arguments, position 5 is refused.
    return SetNumberedArgument(Builtin_FixedIndex(arrayIndex, kWritableArguments), ARRAY_INDEX_NO_INDEX, value);
}

// A pointer value with that payload.
bool SetPointer(RValue* result, int64_t payload)
{
    // Frees what the result held before the raw payload and kind replace it.
    FREE_RValue(result);
    result->v64 = payload;
    result->flags = 0;
    result->kind = VALUE_PTR;
    return true;
}

bool GV_Undefined(CInstance*, int, RValue* result)
{
    FREE_RValue(result);
    SET_Undefined(result);
    return true;
}

bool SV_ErrorOccurred(CInstance*, int, RValue* value)
{
    Display_Error_Occurred = Builtin_AtLeastHalf(value);
    return true;
}

// The message shares the string value's text. A value of another kind has
// no text to share and is ignored.
bool SV_ErrorLast(CInstance*, int, RValue* value)
{
    if (KIND_RValue(value) != VALUE_STRING || value->pRefString == nullptr) return false;
    // The new text gains its reference before the old one loses its own, so assigning the message
    // already held never lowers its count on the way.
    RefString* previous = Display_Error_Message;
    value->pRefString->inc();
    Display_Error_Message = value->pRefString;
    if (previous != nullptr) previous->dec();
    return true;
}

// The getter type is a plain function pointer with no room for k, so each row gets its own
// captureless lambdas with k fixed as a constant.
#define NUMBERED_ARGUMENT(k)                                                                     \
    {"argument" #k,                                                                              \
     [](CInstance*, int index, RValue* result) { return GetNumberedArgument(k, index, result); }, \
     [](CInstance*, int index, RValue* value) { return SetNumberedArgument(k, index, value); }}

// Row order fixes the ids: if argument_relative gets id b, argument is b + 1, argumentK is b + 2 +
// K and argument_count is b + 18. A row inserted here shifts all that follow.
const BuiltinVariableSpec kArgumentVariables[] = {
    {"argument_relative", BUILTIN_BOOL_GETTER(Argument_Relative), nullptr},
    {"argument", GV_Argument, SV_Argument},
    NUMBERED_ARGUMENT(0),
    NUMBERED_ARGUMENT(1),
    NUMBERED_ARGUMENT(2),
    NUMBERED_ARGUMENT(3),
    NUMBERED_ARGUMENT(4),
    NUMBERED_ARGUMENT(5),
    NUMBERED_ARGUMENT(6),
    NUMBERED_ARGUMENT(7),
    NUMBERED_ARGUMENT(8),
    NUMBERED_ARGUMENT(9),
    NUMBERED_ARGUMENT(10),
    NUMBERED_ARGUMENT(11),
    NUMBERED_ARGUMENT(12),
    NUMBERED_ARGUMENT(13),
    NUMBERED_ARGUMENT(14),
    NUMBERED_ARGUMENT(15),
    {"argument_count", BUILTIN_REAL_GETTER(g_ArgumentCount), nullptr},
};

#undef NUMBERED_ARGUMENT

const BuiltinVariableSpec kPointerVariables[] = {
    {"pointer_invalid", [](CInstance*, int, RValue* result) { return SetPointer(result, -1); }, nullptr},
    {"pointer_null", [](CInstance*, int, RValue* result) { return SetPointer(result, 0); }, nullptr},
    {"undefined", GV_Undefined, nullptr},
};

// Scripts can write only the two error variables; error_last reads as empty text while no message
// is held.
const BuiltinVariableSpec kEventAndErrorVariables[] = {
    {"event_type", BUILTIN_REAL_GETTER(Current_Event_Type), nullptr},
    {"event_number", BUILTIN_REAL_GETTER(Current_Event_Number), nullptr},
    {"event_object", BUILTIN_REAL_GETTER(Current_Object), nullptr},
    {"event_action", BUILTIN_REAL_GETTER(Current_Action_Index), nullptr},
    {"secure_mode", BUILTIN_REAL_GETTER(0.0), nullptr},

    {"error_occurred", BUILTIN_BOOL_GETTER(Display_Error_Occurred), SV_ErrorOccurred},
    {"error_last", BUILTIN_STRING_GETTER(Display_Error_Message != nullptr ? Display_Error_Message->get() : ""),
     SV_ErrorLast},
};

}  // namespace

// The template overload deduces the row count from the array, so a new row needs no count updated.
void InitArgumentVariables() { Variable_BuiltIn_AddTable(kArgumentVariables); }

void InitPointerVariables() { Variable_BuiltIn_AddTable(kPointerVariables); }

void InitEventAndErrorVariables() { Variable_BuiltIn_AddTable(kEventAndErrorVariables); }
