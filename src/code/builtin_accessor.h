#pragma once
// Helpers shared by the built-in variable accessors (GV_... getters and
// SV_... setters): how a result is delivered, how a written value is
// converted, how a fixed array index is chosen, and how an accessor whose
// subsystem is not built yet says so.
#include <cmath>
#include <cstdint>

#include "value/conversion.h"
#include "value/rvalue.h"

class CInstance;

// Replaces the result's content with a real (flags 0), releasing a string,
// array or object payload first.
inline void Builtin_SetReal(RValue* result, double value)
{
    FREE_RValue(result);
    result->val = value;
    result->flags = 0;
    result->kind = VALUE_REAL;
}

// A truth value delivered as the real 1 or 0.
inline void Builtin_SetBool(RValue* result, bool value) { Builtin_SetReal(result, value ? 1.0 : 0.0); }

// Getters of global state written in a variable table: the expression's
// number (or truth value), whatever instance the read goes through.
#define BUILTIN_REAL_GETTER(expression)                     \
    [](CInstance*, int, RValue* result) {                   \
        Builtin_SetReal(result, (expression));              \
        return true;                                        \
    }
#define BUILTIN_BOOL_GETTER(expression)                     \
    [](CInstance*, int, RValue* result) {                   \
        Builtin_SetBool(result, (expression));              \
        return true;                                        \
    }

// A setter of global state: runs the statement on the written value.
#define BUILTIN_SETTER(statement)                           \
    [](CInstance*, int, RValue* value) {                    \
        statement;                                          \
        return true;                                        \
    }

// Replaces the result's content with a new string holding a copy of text
// (null gives the empty string).
void Builtin_SetString(RValue* result, const char* text);
#define BUILTIN_STRING_GETTER(text)                         \
    [](CInstance*, int, RValue* result) {                   \
        Builtin_SetString(result, (text));                  \
        return true;                                        \
    }

// The written value's number: a real unchanged, anything else converted.
inline double Builtin_Number(const RValue* value)
{
    return KIND_RValue(value) == VALUE_REAL ? value->val : REAL_RValue_Ex(value);
}

// The nearest integer, ties to even. NaN and numbers beyond the int range
// give INT32_MIN rather than undefined behaviour.
inline int32_t Builtin_RoundDouble(double d)
{
    if (!(d >= -2147483648.5 && d < 2147483647.5)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(d));
}
inline int32_t Builtin_Rounded(const RValue* value) { return Builtin_RoundDouble(Builtin_Number(value)); }
// The number narrowed to float32 first, then rounded the same way.
inline int32_t Builtin_RoundedSingle(const RValue* value)
{
    return Builtin_RoundDouble(static_cast<double>(static_cast<float>(Builtin_Number(value))));
}
// The number narrowed to float32.
inline float Builtin_Single(const RValue* value) { return static_cast<float>(Builtin_Number(value)); }

// Truth rules of the setters.
inline bool Builtin_AboveZero(const RValue* value) { return Builtin_Rounded(value) > 0; }
inline bool Builtin_NotZero(const RValue* value) { return Builtin_RoundedSingle(value) != 0; }
inline bool Builtin_AtLeastHalf(const RValue* value) { return !(Builtin_Number(value) < 0.5); }

// A fixed array of count elements: an index outside 0 .. count - 1 (negative
// and the no-index value included) selects element 0.
inline int Builtin_FixedIndex(int index, int count) { return index >= 0 && index < count ? index : 0; }

