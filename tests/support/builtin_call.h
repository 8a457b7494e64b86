#pragma once
// Runs a built-in of the function table, found by name as game code finds
// it, with number arguments; its result as a number (0 when no such
// built-in).
#include <gtest/gtest.h>

#include <vector>

#include "code/function_table.h"
#include "real_value.h"

namespace test_support {

inline double CallBuiltin(const char* name, const std::vector<double>& numbers = {})
{
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    if (routine == nullptr) return 0;
    std::vector<RValue> args;
    for (double n : numbers) args.push_back(Real(n));
    RValue result = Real(0);
    routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    const double value = result.val;
    FREE_RValue(&result);
    return value;
}

}  // namespace test_support
