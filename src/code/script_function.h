#pragma once
// Function objects made from scripts, and running their code.
#include "value/function_record.h"

struct RValue;

// @@script_ref@@: result becomes a function object for the script whose id
// (100000 + script index) is args[0], its scope the running frame's locals.
void F_JSScriptRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
