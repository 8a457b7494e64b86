#pragma once
// The Array constructor, Array.isArray and the methods of the Array
// prototype. The generic methods (toString, toLocaleString, join, pop, push,
// reverse, shift, slice, splice) work on any receiver through the property
// operations, with indices written as unsigned decimal names; the others
// work on the receiver's element store directly and are meant for Array
// receivers (another receiver counts as an empty Array). Main thread only.
#include "value/function_record.h"

// Array called or constructed: one whole number (or int32/int64) argument
// from 0 to 4294967295 gives that many holes (lengths the runtime cannot
// hold are refused with a RangeError), any other single argument an Array
// holding it, otherwise an Array of the arguments.
void F_JSArrayCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Array.isArray: true for an object value whose class name is "Array".
void F_JS_Array_isArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

void JS_Array_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_concat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_join(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_pop(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_push(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_reverse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_shift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_slice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_sort(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_splice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_unshift(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_indexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_lastIndexOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_every(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_some(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_forEach(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_map(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_filter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_reduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Array_prototype_reduceRight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
