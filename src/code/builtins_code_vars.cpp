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

}  // namespace

bool GV_ArgumentRelative(CInstance*, int, RValue* result)
{
    Builtin_SetBool(result, Argument_Relative);
    return true;
}

bool GV_Argument(CInstance*, int arrayIndex, RValue* result)
{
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
    return SetNumberedArgument(Builtin_FixedIndex(arrayIndex, kWritableArguments), ARRAY_INDEX_NO_INDEX, value);
}

#define NUMBERED_ARGUMENT(k)                                                                               \
    bool GV_Argument##k(CInstance*, int arrayIndex, RValue* result)                                        \
    {                                                                                                      \
        return GetNumberedArgument(k, arrayIndex, result);                                                 \
    }                                                                                                      \
    bool SV_Argument##k(CInstance*, int arrayIndex, RValue* value) { return SetNumberedArgument(k, arrayIndex, value); }

NUMBERED_ARGUMENT(0)
NUMBERED_ARGUMENT(1)
NUMBERED_ARGUMENT(2)
NUMBERED_ARGUMENT(3)
NUMBERED_ARGUMENT(4)
NUMBERED_ARGUMENT(5)
NUMBERED_ARGUMENT(6)
NUMBERED_ARGUMENT(7)
NUMBERED_ARGUMENT(8)
NUMBERED_ARGUMENT(9)
NUMBERED_ARGUMENT(10)
NUMBERED_ARGUMENT(11)
NUMBERED_ARGUMENT(12)
NUMBERED_ARGUMENT(13)
NUMBERED_ARGUMENT(14)
NUMBERED_ARGUMENT(15)

#undef NUMBERED_ARGUMENT

bool GV_ArgumentCount(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, g_ArgumentCount);
    return true;
}

bool GV_PointerInvalid(CInstance*, int, RValue* result)
{
    FREE_RValue(result);
    result->v64 = -1;
    result->flags = 0;
    result->kind = VALUE_PTR;
    return true;
}

bool GV_PointerNull(CInstance*, int, RValue* result)
{
    FREE_RValue(result);
    result->ptr = nullptr;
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

bool GV_SecureMode(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, 0.0);
    return true;
}

bool GV_EventType(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Current_Event_Type);
    return true;
}

bool GV_EventNumber(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Current_Event_Number);
    return true;
}

bool GV_EventObject(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Current_Object);
    return true;
}

bool GV_EventAction(CInstance*, int, RValue* result)
{
    Builtin_SetReal(result, Current_Action_Index);
    return true;
}

bool GV_ErrorOccurred(CInstance*, int, RValue* result)
{
    Builtin_SetBool(result, Display_Error_Occurred);
    return true;
}

bool SV_ErrorOccurred(CInstance*, int, RValue* value)
{
    Display_Error_Occurred = Builtin_AtLeastHalf(value);
    return true;
}

bool GV_ErrorLast(CInstance*, int, RValue* result)
{
    Builtin_SetString(result, Display_Error_Message != nullptr ? Display_Error_Message->get() : "");
    return true;
}

// The message shares the string value's text. A value of another kind has
// no text to share and is ignored.
bool SV_ErrorLast(CInstance*, int, RValue* value)
{
    if (KIND_RValue(value) != VALUE_STRING || value->pRefString == nullptr) return false;
    RefString* previous = Display_Error_Message;
    value->pRefString->inc();
    Display_Error_Message = value->pRefString;
    if (previous != nullptr) previous->dec();
    return true;
}

void InitArgumentVariables()
{
    Variable_BuiltIn_Add("argument_relative", GV_ArgumentRelative, nullptr, false);
    Variable_BuiltIn_Add("argument", GV_Argument, SV_Argument, true);
    static const struct {
        const char* name;
        PFUNC_BUILTIN_VAR getter;
        PFUNC_BUILTIN_VAR setter;
    } kNumberedArguments[] = {
        {"argument0", GV_Argument0, SV_Argument0},    {"argument1", GV_Argument1, SV_Argument1},
        {"argument2", GV_Argument2, SV_Argument2},    {"argument3", GV_Argument3, SV_Argument3},
        {"argument4", GV_Argument4, SV_Argument4},    {"argument5", GV_Argument5, SV_Argument5},
        {"argument6", GV_Argument6, SV_Argument6},    {"argument7", GV_Argument7, SV_Argument7},
        {"argument8", GV_Argument8, SV_Argument8},    {"argument9", GV_Argument9, SV_Argument9},
        {"argument10", GV_Argument10, SV_Argument10}, {"argument11", GV_Argument11, SV_Argument11},
        {"argument12", GV_Argument12, SV_Argument12}, {"argument13", GV_Argument13, SV_Argument13},
        {"argument14", GV_Argument14, SV_Argument14}, {"argument15", GV_Argument15, SV_Argument15},
    };
    for (const auto& argument : kNumberedArguments)
        Variable_BuiltIn_Add(argument.name, argument.getter, argument.setter, true);

    Variable_BuiltIn_Add("argument_count", GV_ArgumentCount, nullptr, false);
}

void InitPointerVariables()
{
    Variable_BuiltIn_Add("pointer_invalid", GV_PointerInvalid, nullptr, false);
    Variable_BuiltIn_Add("pointer_null", GV_PointerNull, nullptr, false);
    Variable_BuiltIn_Add("undefined", GV_Undefined, nullptr, false);
}

void InitEventAndErrorVariables()
{
    Variable_BuiltIn_Add("event_type", GV_EventType, nullptr, false);
    Variable_BuiltIn_Add("event_number", GV_EventNumber, nullptr, false);
    Variable_BuiltIn_Add("event_object", GV_EventObject, nullptr, false);
    Variable_BuiltIn_Add("event_action", GV_EventAction, nullptr, false);
    Variable_BuiltIn_Add("secure_mode", GV_SecureMode, nullptr, false);

    Variable_BuiltIn_Add("error_occurred", GV_ErrorOccurred, SV_ErrorOccurred, true);
    Variable_BuiltIn_Add("error_last", GV_ErrorLast, SV_ErrorLast, true);
}
