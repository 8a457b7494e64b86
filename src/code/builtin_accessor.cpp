#include "code/builtin_accessor.h"

#include <cstdio>

#include "code/error.h"
#include "value/console.h"
#include "value/ref_string.h"

void Builtin_SetString(RValue* result, const char* text)
{
    QXCreateString(result, text != nullptr ? text : "");
}

bool Builtin_NotAvailable(const char* name)
{
    char message[256];
    std::snprintf(message, sizeof message, "%s: not available yet", name != nullptr ? name : "");
    Error_Show_Action(message, false);
    return false;
}

void Builtin_FunctionNotAvailable(RValue& result, const char* name)
{
    dbg_csol->Output("%s: %s\n", name != nullptr ? name : "", "not available yet");
    Builtin_SetReal(&result, -1.0);
}
