#pragma once
// Values for tests to hand built-ins, hooks and containers, beside Real
// (real_value.h) and the engine's own makers (value/make_value.h): a value
// of any kind with a raw payload, and the small kinds. None has flags.
#include <cstdint>

#include "value/rvalue.h"

class QXObjectBase;

namespace test_support {

inline RValue Kind(uint32_t kind, int64_t payload = 0)
{
    RValue v;
    v.v64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}

inline RValue Unset() { return Kind(VALUE_UNSET); }
inline RValue Null() { return Kind(VALUE_NULL); }

inline RValue Undefined()
{
    RValue v;
    SET_Undefined(&v);
    return v;
}

inline RValue Int32(int32_t n)
{
    RValue v = Kind(VALUE_INT32);
    v.v32 = n;
    return v;
}

inline RValue Bool(bool b)
{
    RValue v = Kind(VALUE_BOOL);
    v.val = b ? 1.0 : 0.0;
    return v;
}

// Holds the object without a reference of its own.
inline RValue ObjectValue(QXObjectBase* obj)
{
    RValue v = Kind(VALUE_OBJECT);
    v.pObj = obj;
    return v;
}

}  // namespace test_support
