#pragma once
// The functions of the Math object. Each converts its arguments with
// ToNumber (an argument with no number form throws the TypeError
// "NoMessage") and gives a number; a missing argument gives NaN, except for
// max and min (no argument: -infinity and +infinity) and random, which takes
// none. Main thread only.
#include "value/function_record.h"

void JS_Math_abs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_acos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_asin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_atan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// atan2(y, x); fewer than two arguments give NaN.
void JS_Math_atan2(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_ceil(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_cos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_exp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_floor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_log(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// max and min: a NaN argument makes the result NaN; of equal values the
// first one stays (max(-0, +0) is -0).
void JS_Math_max(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_min(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// pow(x, y) with the language's special cases (pow(1, Infinity) is NaN);
// fewer than two arguments give NaN.
void JS_Math_pow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The C library's rand() over 2147483647, so 0 and 1 are both possible; the
// runner's start-up seeds that generator, nothing here does.
void JS_Math_random(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Nearest 32-bit integer, ties to even; NaN, the infinities and values
// outside the 32-bit range give -2147483648.
void JS_Math_round(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_sin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_sqrt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Math_tan(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
