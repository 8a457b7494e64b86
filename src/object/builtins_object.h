#pragma once
// The Object constructor, the functions on it, the Object prototype's
// methods and the hooks through which compiled code makes object literals
// and reads this, other, null and the global scope. Every body has the
// built-in signature; self is the receiver (this). Main thread only.
#include "value/function_record.h"

// Object called as a function, and Object constructed with new.
void F_JSObjectCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSObjectConstructor_Internal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The functions on the Object constructor.
void F_JS_Object_getPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_getOwnPropertyDescriptor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_getOwnPropertyNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_defineProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_defineProperties(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_seal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_freeze(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_preventExtensions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_isSealed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_isFrozen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_isExtensible(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_keys(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The Object prototype's methods.
void F_JS_Object_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_prototype_toLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_prototype_valueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_prototype_hasOwnProperty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_prototype_isPrototypeOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Object_prototype_propertyIsEnumerable(RValue& result, CInstance* self, CInstance* other, int argc,
                                                RValue* args);

// Hooks: @@NewObject@@ (an object literal from name, value pairs),
// @@This@@, @@Other@@, @@Null@@, @@GlobalScope@@ and @@delete@@.
void F_JSNewObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSThis(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSOther(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNull(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSGlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
