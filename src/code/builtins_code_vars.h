#pragma once
// Built-in variables of the code-execution state: the running script's
// arguments, the value constants, the running event and the last error.
#include "code/builtin_variables.h"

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
