#pragma once
// A number as the built-ins and variable routines take and give it.
#include "value/rvalue.h"

inline RValue Real(double d)
{
    RValue v{};
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}
