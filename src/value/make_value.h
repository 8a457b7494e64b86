#pragma once
// Fresh values for code that builds arguments or results: no flags, and a
// string that owns a new reference to its copy of the text.
#include "value/ref_string.h"
#include "value/rvalue.h"

inline RValue MakeUnsetValue()
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

inline RValue MakeRealValue(double d)
{
    RValue v;
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

// The caller releases the result (FREE_RValue).
inline RValue MakeStringValue(const char* text)
{
    RValue v;
    SET_Undefined(&v);
    QXSetString(&v, text);
    v.flags = 0;
    return v;
}

// The text of a string value; a value without a record or text reads as the
// empty text.
inline const char* StringTextOrEmpty(const RValue& v)
{
    const char* text = v.pRefString != nullptr ? v.pRefString->get() : nullptr;
    return text != nullptr ? text : "";
}
