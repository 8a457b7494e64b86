#pragma once
// Runs a built-in of the function table, found by name as game code finds
// it: with number arguments, its result as a number (0 when no such
// built-in); with argument values, its result value; or into a result the
// caller keeps, on self and other.
#include <gtest/gtest.h>

#include <vector>

#include "code/function_table.h"
#include "real_value.h"
#include "value/array.h"
#include "value/make_value.h"

namespace test_support {

// An argument written as a number or a text, for tables of calls.
struct Arg {
    Arg(double n) : number(n) {}
    Arg(int n) : number(n) {}
    Arg(const char* t) : text(t) {}
    double number = 0;
    const char* text = nullptr;
};

// The arguments as values: numbers, and texts as new strings the caller
// releases (CallBuiltin does).
inline std::vector<RValue> ArgValues(const std::vector<Arg>& args)
{
    std::vector<RValue> out;
    out.reserve(args.size());
    for (const Arg& a : args) out.push_back(a.text != nullptr ? MakeStringValue(a.text) : Real(a.number));
    return out;
}

// The body registered under `name`; nullptr, and a failure, when there is
// none. `argCount`, when given, receives the count it was registered with.
inline TRoutine BuiltinRoutine(const char* name, int* argCount = nullptr)
{
    int id = -1;
    if (!Code_Function_Find(name, &id)) {
        ADD_FAILURE() << name << " is not in the table";
        return nullptr;
    }
    TRoutine routine = nullptr;
    Code_Function_GET_the_function(id, nullptr, &routine, argCount, nullptr);
    EXPECT_NE(routine, nullptr) << name << ": no body";
    return routine;
}

// Runs the built-in `name` as compiled code does: on self and other, with
// `argc` values at `args` (left as they are), into `result`. False, the
// result untouched, when there is no such built-in.
inline bool RunBuiltin(RValue& result, const char* name, int argc, RValue* args, CInstance* self = nullptr,
                       CInstance* other = nullptr)
{
    const TRoutine routine = BuiltinRoutine(name);
    if (routine == nullptr) return false;
    routine(result, self, other, argc, args);
    return true;
}

// The same with a vector of argument values (RValue or QXRValue, which is
// an RValue of the same size).
template <class Value>
inline bool RunBuiltin(RValue& result, const char* name, std::vector<Value>& args, CInstance* self = nullptr,
                       CInstance* other = nullptr)
{
    static_assert(sizeof(Value) == sizeof(RValue));
    return RunBuiltin(result, name, static_cast<int>(args.size()), args.data(), self, other);
}

// Runs the built-in `name` on self and other with the argument values, which
// it releases afterwards; its result, which starts as `result`.
inline RValue CallBuiltin(CInstance* self, CInstance* other, const char* name, std::vector<RValue> args,
                          RValue result = Real(-7.0))
{
    RunBuiltin(result, name, args, self, other);
    for (RValue& a : args) FREE_RValue(&a);
    return result;
}

inline double CallBuiltin(const char* name, const std::vector<double>& numbers = {})
{
    RValue result = CallBuiltin(nullptr, nullptr, name, Reals(numbers), Real(0));
    const double value = result.val;
    FREE_RValue(&result);
    return value;
}

// Runs the built-in `name` with the argument values, which it releases
// afterwards, and checks that it was registered with that many arguments;
// its result (`result` as given when there is no such built-in).
inline RValue CallBuiltinValues(const char* name, std::vector<RValue> args, RValue result = Real(-7.0))
{
    int count = 0;
    BuiltinRoutine(name, &count);
    EXPECT_EQ(count, static_cast<int>(args.size())) << name;
    return CallBuiltin(nullptr, nullptr, name, std::move(args), result);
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
