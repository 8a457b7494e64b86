/*
 * Keeps null away from QXCreateString by passing an empty string instead.
 */
#include "code/builtin_accessor.h"

#include "value/ref_string.h"

void Builtin_SetString(RValue* result, const char* text)
{
    QXCreateString(result, text != nullptr ? text : "");
}

