#pragma once
// The Number function and the Number prototype's methods: a number as text
// in a radix, in fixed notation, in exponential notation and with a given
// number of significant digits (new Number(v) is JS_Number_Constructor of
// the type conversions). The fixed, exponential and precision forms are the
// C library's ("%.*f", "%.*e", "%.*g": exact ties round to even, at least
// two exponent digits, "inf" for the infinities). Main thread only.
#include "value/function_record.h"

// Number(v): ToNumber of v; no argument gives +0.
void JS_Number_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// toString(radix): radix 2 to 36 (a RangeError otherwise); without exactly
// one argument, or in radix 10, the decimal ToString.
void JS_Number_Prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// toFixed(0..20), toExponential(0..20, default 5), toPrecision(1..20,
// default the decimal ToString).
void JS_Number_Prototype_toFixed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_toExponential(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Number_Prototype_toPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
