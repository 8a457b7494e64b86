#pragma once
// Built-in variables of the networking area.
#include "code/builtin_variables.h"

// Registration of these variables in the built-in table, at their place in
// the fixed order that InitLocalVariables and InitGlobalVariables keep.

// async_load, in the instance block after timeline_loop.
void InitAsyncLoadVariable();
