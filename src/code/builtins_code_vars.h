#pragma once
// Built-in variables of the code-execution state: the running script's
// arguments, the value constants, the running event and the last error.
class CInstance;
struct RValue;

#include "code/builtin_variables.h"

BUILTIN_ACCESSOR(GV_ArgumentRelative)
BUILTIN_ACCESSOR(GV_Argument)
BUILTIN_ACCESSOR(SV_Argument)
BUILTIN_ACCESSOR(GV_Argument0) BUILTIN_ACCESSOR(SV_Argument0)
BUILTIN_ACCESSOR(GV_Argument1) BUILTIN_ACCESSOR(SV_Argument1)
BUILTIN_ACCESSOR(GV_Argument2) BUILTIN_ACCESSOR(SV_Argument2)
BUILTIN_ACCESSOR(GV_Argument3) BUILTIN_ACCESSOR(SV_Argument3)
BUILTIN_ACCESSOR(GV_Argument4) BUILTIN_ACCESSOR(SV_Argument4)
BUILTIN_ACCESSOR(GV_Argument5) BUILTIN_ACCESSOR(SV_Argument5)
BUILTIN_ACCESSOR(GV_Argument6) BUILTIN_ACCESSOR(SV_Argument6)
BUILTIN_ACCESSOR(GV_Argument7) BUILTIN_ACCESSOR(SV_Argument7)
BUILTIN_ACCESSOR(GV_Argument8) BUILTIN_ACCESSOR(SV_Argument8)
BUILTIN_ACCESSOR(GV_Argument9) BUILTIN_ACCESSOR(SV_Argument9)
BUILTIN_ACCESSOR(GV_Argument10) BUILTIN_ACCESSOR(SV_Argument10)
BUILTIN_ACCESSOR(GV_Argument11) BUILTIN_ACCESSOR(SV_Argument11)
BUILTIN_ACCESSOR(GV_Argument12) BUILTIN_ACCESSOR(SV_Argument12)
BUILTIN_ACCESSOR(GV_Argument13) BUILTIN_ACCESSOR(SV_Argument13)
BUILTIN_ACCESSOR(GV_Argument14) BUILTIN_ACCESSOR(SV_Argument14)
BUILTIN_ACCESSOR(GV_Argument15) BUILTIN_ACCESSOR(SV_Argument15)
BUILTIN_ACCESSOR(GV_ArgumentCount)
BUILTIN_ACCESSOR(GV_PointerInvalid)
BUILTIN_ACCESSOR(GV_PointerNull)
BUILTIN_ACCESSOR(GV_Undefined)
BUILTIN_ACCESSOR(GV_SecureMode)
BUILTIN_ACCESSOR(GV_EventType)
BUILTIN_ACCESSOR(GV_EventNumber)
BUILTIN_ACCESSOR(GV_EventObject)
BUILTIN_ACCESSOR(GV_EventAction)
BUILTIN_ACCESSOR(GV_ErrorOccurred) BUILTIN_ACCESSOR(SV_ErrorOccurred)
BUILTIN_ACCESSOR(GV_ErrorLast) BUILTIN_ACCESSOR(SV_ErrorLast)

// Registration of these variables in the built-in table, each group at its
// place in the fixed order that InitLocalVariables and InitGlobalVariables
// keep.

// The script arguments: argument_relative, argument, argument0 to argument15
// and argument_count.
void InitArgumentVariables();
// pointer_invalid, pointer_null and undefined.
void InitPointerVariables();
// The running event, secure_mode and the error state.
void InitEventAndErrorVariables();
