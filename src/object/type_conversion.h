#pragma once
// Type conversions of the object runtime, after ECMAScript 5.1 section 9.
// Each returns a status: 0 done, 1 failed (the caller throws its TypeError),
// 2 a script exception is unwinding.
struct RValue;

// ToNumber: out becomes a number (its old payload released; out may be in).
// number and bool: the double; int32 and int64: converted; null: +0;
// undefined: NaN; string: the text read as a number (white space around it
// ignored, empty text +0, "Infinity" with or without a sign, "0x" hex into
// a wrapping 32-bit integer, decimal with exponent; anything else NaN).
// Objects give NaN until objects convert to primitives (valueOf/toString).
// Any other kind leaves out as it is. Status 0.
int F_JS_ToNumber(RValue& out, RValue& in);
