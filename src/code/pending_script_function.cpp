// Placeholder until script functions are complete.
#include "code/script_function.h"

void F_JSScriptRef(RValue&, CInstance*, CInstance*, int, RValue*) {}
