#pragma once
// The Boolean function and the Boolean prototype's methods (new Boolean(v)
// is F_JSBooleanConstruct of the type conversions). Main thread only.
#include "value/function_record.h"

// Boolean(v): the truth value of v as a bool; no argument gives false.
void F_JSBooleanCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// toString: "true" or "false" by the receiver's [[PrimitiveValue]],
// "unknown-bool" when it has none; a receiver that is not a Boolean object
// throws a TypeError.
void JS_Boolean_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// valueOf: the receiver's [[PrimitiveValue]] as a bool (the result stays as
// it was when there is none); a receiver that is not a Boolean object
// throws a TypeError.
void JS_Boolean_prototype_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
