#pragma once
// The JSON object of the prototype-based runtime: JSON.parse and
// JSON.stringify over json-c, and the conversions between json-c values and
// runtime values that every JSON reader and writer of the system shares.
//
// JSON.parse reads plain JSON text straight into objects and leaves any
// other text (json-c's extensions and every error) to json-c's tokener,
// whose nesting limit (32 levels) bounds the conversion's recursion; both
// give the same values. JSON.stringify writes its text straight out in the
// form json-c prints of the EncodeValue tree, without building the tree. Encoding walks objects and engine
// arrays depth first; a structure that holds itself is refused with a
// TypeError and one nested deeper than kMaxJsonEncodeDepth with a
// RangeError, so no input can run the walk off the C stack. Main thread
// only, apart from EncodeValue, which holds no state between calls.
#include "value/function_record.h"

struct RValue;
struct json_object;

// Objects and engine arrays nested deeper than this are not encoded.
constexpr int kMaxJsonEncodeDepth = 1000;

// JSON.parse(text): the reviver is not supported. JSON.stringify(value):
// replacer and space are not supported.
void JS_JSON_parse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_JSON_stringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A json-c value as a runtime value in a fresh out: a json-c object becomes
// a plain object, an array an Array object, anything else a scalar
// (json_value).
void json_parse(json_object* j, RValue& out);
// A json-c object as a new plain object in a fresh out: its members in the
// json-c object's order, each with flags 7.
void json_parse_to_object(json_object* j, RValue& out);
// A json-c scalar into out, whose old payload is not released (a string
// replaces it through QXCreateString): null (JSON null) gives undefined,
// true and false the numbers 1 and 0, numbers a number, a string a copy of
// it. A json-c object or array leaves out as it is.
void json_value(json_object* j, RValue* out);

// A new json-c value for v, owned by the caller (null prints as null).
// Numbers, strings, booleans, int32/int64 (low 32 bits), undefined (null),
// pointers (their "0x..." text), engine arrays (one JSON array of every
// row's cells in row order) and objects (EncodeObject); every other kind is
// JSON null. Finite numbers are written in their shortest round-trip form,
// NaN and the infinities as null. A refused structure (see above) throws
// and gives null.
json_object* EncodeValue(RValue* v);
// A new json-c object of the enumerable properties of the object value v
// (each looked up along the prototype chain, getters not called).
json_object* EncodeObject(RValue* v);
