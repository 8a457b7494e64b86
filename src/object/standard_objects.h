#pragma once
// The prototypes and shared values of the prototype-based runtime, and the
// building blocks every maker of standard objects uses: an ordinary object
// and a built-in function object. The standard-object set-up fills the
// prototype globals while the game data loads; until then they are null and
// objects made here get no prototype.
#include "value/function_record.h"

struct RValue;
class QXObjectBase;
class CScriptRef;

extern QXObjectBase* JS_Standard_Builtin_Function_Prototype;
extern QXObjectBase* g_QXJSStandardBuiltInObjectPrototype;  // the Object prototype
extern QXObjectBase* JS_Standard_Builtin_Array_Prototype;
extern QXObjectBase* JS_Standard_Builtin_String_Prototype;
extern QXObjectBase* JS_Standard_Builtin_Boolean_Prototype;
extern QXObjectBase* JS_Standard_Builtin_Number_Prototype;
extern QXObjectBase* JS_Standard_Builtin_Date_Prototype;
extern QXObjectBase* JS_Standard_Builtin_RegExp_Prototype;
extern QXObjectBase* JS_Standard_Builtin_Error_Prototype;
extern QXObjectBase* JS_Standard_Builtin_EvalError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_RangeError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_ReferenceError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_SyntaxError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_TypeError_Prototype;
extern QXObjectBase* JS_Standard_Builtin_URIError_Prototype;
// The engine object (every built-in function, constant and global built-in
// variable as a property) and the resource object (resource names).
extern QXObjectBase* g_pZVObject;
extern QXObjectBase* g_pResourceObject;

// The shared values the set-up hangs on the global object: undefined, NaN
// (bits 0x7FFFFFFFFFFFFFFF), +infinity and an object value holding the
// Object constructor (unset until the set-up). g_Nan is the same NaN as a
// double, for the date built-ins.
extern RValue s_JSundefined;
extern RValue s_JSnan;
extern RValue s_JSinfinity;
extern RValue s_JSObject;
extern double g_Nan;

// Makes obj an ordinary object: the Object prototype (through the write
// barrier), class name "Object", extensible, the three default property
// operations.
void JS_SetupOrdinaryObject(QXObjectBase* obj);
// A new ordinary object (instance-variable slot count, unset default kind);
// out, when given, becomes an object value holding it (its old payload is
// released first).
QXObjectBase* JS_NewOrdinaryObject(RValue* out);
// A built-in function object around f: the Function prototype, class name
// "Function", extensible, default operations, native function f, has-instance
// HasInstance, no construct function, own "length" = length (flags 0). out,
// when given, becomes an object value holding it (old payload released).
CScriptRef* JS_NewBuiltinFunction(RValue* out, TRoutine f, int length);

// The value of slot id `id` of obj (the dense element when the block covers
// it, else the property-map value, made when missing); null for a negative
// id or when the pool cannot grow.
RValue* JS_SlotValue(QXObjectBase* obj, int id);
// Gives constructor ctor its prototype object: slot id 0 becomes an object
// value holding prototype (through the write barrier) with the given flags.
void JS_SetConstructorPrototype(QXObjectBase* ctor, QXObjectBase* prototype, int flags);

// Clears the prototype and object globals and s_JSObject (at the end of a game and between
// tests: the objects themselves belong to the collector).
void JS_ResetStandardObjects();
