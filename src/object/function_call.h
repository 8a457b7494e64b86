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
// both self and other; script functions run once the interpreter exists.
int Call_RValue(QXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args);
