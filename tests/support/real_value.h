#pragma once
// A number as the built-ins and variable routines take and give it, and a
// list of them as arguments.
#include <vector>

#include "value/rvalue.h"

inline RValue Real(double d)
{
    RValue v{};
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

inline std::vector<RValue> Reals(const std::vector<double>& numbers)
{
    std::vector<RValue> out;
    out.reserve(numbers.size());
    for (double n : numbers) out.push_back(Real(n));
    return out;
}
