#pragma once
// Comparisons of the object runtime (ECMAScript 5.1 11.8.5, 11.9.3, 11.9.6)
// over every value kind. The relational and abstract-equality forms return
// a status: 0 done, 1 a TypeError was thrown, 2 a script exception is
// unwinding.
struct RValue;

// x < y: result becomes the number 1 or 0, or undefined when either side is
// NaN. leftFirst: x is converted to a primitive before y.
int JS_Global_abstractRelationalComparison(RValue& result, RValue& x, RValue& y, bool leftFirst);
// x == y: writes only result's payload (the number 1 or 0); the caller gives
// result the number kind.
int JS_Global_abstractEqualityComparison(RValue& result, RValue& x, RValue& y);
// x === y.
bool JS_Global_abstractStrictEqualityComparison(RValue& x, RValue& y);
