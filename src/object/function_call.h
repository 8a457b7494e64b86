#pragma once
// Calling function objects from native code.
struct RValue;
class QXObjectBase;

// True for an object value whose object is a function object. Primitives
// and unset values give false; other kinds (array, pointer, vectors,
// accessor, iterator) report "unhandled type for JS_IsCallable %d" and give
// false.
bool JS_IsCallable(const RValue& value);

// Calls the function object in fn with self as this. result may be null
// when nobody reads the result. Returns 1 when fn is not callable, else 0.
// A native function (CScriptRef::m_callCppBuiltin) is called with self as
// both self and other. A function object without a native body (script
// code, which needs the interpreter this runner does not have yet) is
// reported as a fatal error that cannot run, sets Code_Error_Occured, leaves
// result untouched and returns 1: nothing was called.
int Call_RValue(QXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args);
