#include "code/builtin_accessor.h"

#include <cstdio>

#include "value/console.h"
#include "value/ref_string.h"

void Builtin_SetString(RValue* result, const char* text)
{
    QXCreateString(result, text != nullptr ? text : "");
}

void Builtin_FunctionNotAvailable(RValue& result, const char* name)
{
    dbg_csol->Output("%s: %s\n", name != nullptr ? name : "", "not available yet");
    Builtin_SetReal(&result, -1.0);
}
