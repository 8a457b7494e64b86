#pragma once
// Array objects of the prototype-based runtime: class name "Array", the Array
// prototype, an element store (a plain object whose slot i is element i) in
// slot 1, a "length" accessor and their own property operations.
//
// The element store keeps its elements in its dense block: its slot count is
// the Array's length, its capacity the number of values allocated. Values
// from the length up to the capacity are unset; an unset value below the
// length is a hole (an element that does not exist).
#include <cstdint>

#include "value/function_record.h"

struct RValue;
class QXObjectBase;

// The longest Array this runtime makes. A length or an element index at or
// beyond it is refused with a RangeError instead of allocating its values
// (16 bytes each) all at once.
constexpr uint32_t kMaxArrayLength = 1u << 24;

// A new Array object of length n whose elements are all holes, held in
// result (its old payload released). A length of kMaxArrayLength or more
// throws a RangeError "NoMessage" and gives null, result untouched.
QXObjectBase* F_JSNewArray_NoArguments(RValue& result, CInstance* self, CInstance* other, uint32_t n);
// @@NewArray@@: result becomes an Array object holding copies of the
// arguments (flags 7 each).
void F_JSNewArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Writes element index of an element store, growing it; the element gets
// flags 6. False, after a RangeError "NoMessage", for an index of
// kMaxArrayLength or more (or when the store cannot grow).
bool SetArrayEntry(QXObjectBase* store, unsigned long index, RValue* value);
// The Array object's property operations.
void JS_Array_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(QXObjectBase* obj, const char* name, RValue* value, bool throwFlag);
// The getter and setter of "length": the element store's slot count as a
// number; setting it cuts or extends the store (new elements undefined).
void F_JS_Array_getLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Array_setLength(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The element read of the interpreter: element index of an Array object (a
// number index, truncated; undefined beyond the length), or for any other
// object the own slot named by a string index. 0 when container is no
// object value, or for another object when the name has no slot; otherwise
// 1 with out (its old payload released) holding a copy.
int JSArrayGet(RValue* container, RValue* index, RValue* out);

// Shared by the property operations of Array and Arguments objects.
// The element store held in slot id 1 of obj, or null when it holds none.
QXObjectBase* JS_ElementStore(QXObjectBase* obj);
// True when every byte of name is an ASCII decimal digit (the empty name
// counts, as index 0); *index is its value, held at 2147483647 when larger.
bool JS_IndexName(const char* name, long* index);
