#pragma once
// Runs a built-in of the function table, found by name as game code finds
// it: with number arguments, its result as a number (0 when no such
// built-in); or with argument values, its result value.
#include <gtest/gtest.h>

#include <vector>

#include "code/function_table.h"
#include "real_value.h"
#include "value/array.h"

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

// Runs the built-in `name` with the argument values, which it releases
// afterwards, and checks that it was registered with that many arguments;
// its result (`result` as given when there is no such built-in).
inline RValue CallBuiltinValues(const char* name, std::vector<RValue> args, RValue result = Real(-7.0))
{
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    TRoutine routine = nullptr;
    int count = 0;
    Code_Function_GET_the_function(id, nullptr, &routine, &count, nullptr);
    EXPECT_EQ(count, static_cast<int>(args.size())) << name;
    if (routine != nullptr) routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) FREE_RValue(&a);
    return result;
}

// The numbers of an array result (its first row), from the built-in `name`;
// a failure when the result is no array.
inline std::vector<double> ArrayNumbers(const RValue& result, const char* name)
{
    std::vector<double> out;
    if (result.kind != VALUE_ARRAY) {
        ADD_FAILURE() << name << " gave no array";
        return out;
    }
    const int n = result.pRefArray->rowCount > 0 ? result.pRefArray->rows[0].length : 0;
    for (int i = 0; i < n; ++i) out.push_back(ARRAY_RVAL_RValue(&result, i)->val);
    return out;
}

}  // namespace test_support
