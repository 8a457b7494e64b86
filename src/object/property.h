#pragma once
// Property operations of script-visible objects, after ECMAScript 5.1
// section 8.12: own and chain look-ups, [[Get]], [[HasProperty]],
// [[CanPut]], [[Put]], [[Delete]], [[DefineOwnProperty]], accessor
// properties and the conversion between descriptors and descriptor objects.
//
// A property is one RValue: payload and kind are its value, the low three
// flag bits its attributes (bit 0 enumerable, bit 1 configurable, bit 2
// writable). An accessor property holds an object value whose object is an
// accessor object (object kind 2: getter in slot id 0, setter in slot id 1,
// each a kind-11 value holding a function object, or unset). A descriptor is
// one RValue too: an accessor object value (accessor descriptor), unset
// (generic) or anything else (data: value and flags).
//
// An object's own properties are read through its getOwnProperty operation:
// the first one set on the object or up its prototype chain, applied to the
// object asked. Main thread only.
//
// Every read below hands out its own copy: a string or array read into out
// carries a reference of its own, so the caller releases out (FREE_RValue)
// when done with it, whichever operation or getter produced the value.
#include "value/function_record.h"

struct RValue;
class QXObjectBase;

// The default operations of plain objects, function objects and most
// standard objects. The getOwnProperty operations fill a fresh out (its old
// payload is not released).
void JS_DefaultGetOwnProperty(QXObjectBase* obj, RValue* out, const char* name);
// result becomes a bool: true when the property is gone.
void JS_DeleteProperty(QXObjectBase* obj, RValue* result, const char* name, bool strict);
// 1 defined (or nothing had to change), 0 refused, 2 refused and the caller
// must throw a TypeError (throwFlag set). An accessor defined over an
// accessor replaces it when the property is configurable; a fixed one
// refuses a getter or setter that differs from its own.
int JS_DefineOwnProperty_Internal(QXObjectBase* obj, const char* name, RValue* desc, bool throwFlag);

// Own look-up through the object's getOwnProperty operation (unset when
// there is none). out's old payload is released.
void JS_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name);
// The first property named name along obj's prototype chain, raw (an
// accessor property comes back as its accessor object), into out; out is
// unset when there is none. out's old payload is released.
void JS_GetProperty(QXObjectBase* obj, RValue* out, const char* name);
// [[Get]]: as JS_GetProperty, but an accessor property yields its getter's
// result (undefined without a getter).
void F_JS_Object_Get(QXObjectBase* obj, RValue* out, const char* name);
bool JS_HasProperty(QXObjectBase* obj, const char* name);
bool JS_CanPut(QXObjectBase* obj, const char* name);
// [[Put]]: stores value under name (a TypeError "NoMessage" with throwFlag
// when the property cannot be written).
void JS_Object_Put(QXObjectBase* obj, RValue* value, const char* name, bool throwFlag);
// The element stores of Array and Arguments objects.
void JS_Array_Put(QXObjectBase* obj, RValue* value, const char* name);
void JS_Argument_Put(QXObjectBase* obj, RValue* value, const char* name);
// Dispatches to the object's defineOwnProperty operation (the default when
// its chain has none). The RV form takes the name as a string value.
int JS_DefineOwnProperty(QXObjectBase* obj, const char* name, RValue* desc, bool throwFlag);
int JS_DefineOwnPropertyRV(QXObjectBase* obj, RValue* nameValue, RValue* desc, bool throwFlag);

// Descriptor objects: 0 done, 1 not a valid descriptor object.
int F_JS_ToPropertyDescriptor(RValue* out, RValue* descObject);
// out becomes a descriptor object, or undefined for an unset or undefined
// descriptor.
void F_JS_FromPropertyDescriptor(RValue* out, RValue* desc);
bool JS_IsDataDescriptor(RValue* desc);
bool JS_IsAccessorDescriptor(RValue* desc);
bool JS_IsGenericDescriptor(RValue* desc);

// Accessor calls with self as this; a missing half does nothing (the getter
// then gives undefined). A half is a script function (run through
// g_pfnExecScriptFunction), a native function, or a function object whose
// own "[[Call_Cpp_Builtin]]" pointer is a built-in variable accessor
// (bool (*)(CInstance*, int arrayIndex, RValue*), called with index 0).
void Call_Accessor_Get(QXObjectBase* self, RValue* out, RValue* accessorValue);
void Call_Accessor_Set(QXObjectBase* self, RValue* value, RValue* accessorValue);
// A new accessor object whose halves are native function objects around two
// built-ins ("length" 0 each).
QXObjectBase* JS_SetupProperty(TRoutine getterFn, TRoutine setterFn);
// The same accessor, its function objects made only when something asks for
// them (a property descriptor read, a comparison of halves): until then a
// get or put calls the built-in directly, so an object that carries one
// costs a two-slot object instead of three objects.
QXObjectBase* JS_SetupPropertyLater(TRoutine getterFn, TRoutine setterFn);
// Makes the function objects of such an accessor now; nothing for any other
// object (null included). Call before reading an accessor's halves.
void JS_AccessorHalves(QXObjectBase* accessor);
// @@NewProperty@@: result becomes an accessor object, args[1] the getter and
// args[0] the setter.
void F_JSNewProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
