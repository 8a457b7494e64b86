#pragma once
// Array objects of the prototype-based runtime: class name "Array", the Array
// prototype, an element store (a plain object whose slot i is element i) in
// slot 1, a "length" accessor and their own property operations.
#include "value/function_record.h"

struct RValue;
class QXObjectBase;

// @@NewArray@@: result becomes an Array object holding copies of the
// arguments (flags 7 each).
void F_JSNewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Writes element index of an element store, growing it; true.
bool SetArrayEntry(QXObjectBase* store, unsigned long index, RValue* value);
// The Array object's property operations.
void JS_Array_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(QXObjectBase* obj, const char* name, RValue* value, bool throwFlag);
