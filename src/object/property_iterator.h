#pragma once
// Listing the property names of an object: for-in loops, the Object
// built-ins that list properties, the debugger's listing of variables.
#include "value/function_record.h"

struct RValue;

// @@ForInIterator@@, @@ForInIteratorGetNext@@, @@ForInIteratorDelete@@.
void F_JSForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
