#pragma once
// Script exceptions: the value being thrown, the two unwinding flags, the
// throw itself and the errors native code throws. A throw records the value
// and asks the code layer (which knows the interpreter's frames) to find the
// handler; the native caller then returns at once and the exception travels
// through the flags. Main thread only; valid between a throw and the
// catching frame's resumption.
#include "value/function_record.h"
#include "value/rvalue.h"

class QXObjectBase;

extern RValue g_exceptionVar;               // the value being thrown
extern bool g_fThrownExceptionUnwinding;    // set by a throw, cleared at the end of its catch
extern bool g_fDoExceptionUnwind;           // set while control unwinds towards a handler

// Finds the handler for g_exceptionVar among the interpreter's frames.
// Installed by the code layer; the default finds none.
extern void (*g_pfnUnwindExceptionStack)();

// @@throw@@: throws args[0].
void F_JSThrow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Throw a new error object of that class with message as its message.
void JSThrowTypeError(const char* message);
void JSThrowReferenceError(const char* message);
void JSThrowRangeError(const char* message);
void JSThrowSyntaxError(const char* message);
// Makes an error object of class name with prototype proto into result;
// "message" is the text of args[0] when argc > 0, else empty.
void NativeErrorCall(const char* name, QXObjectBase* proto, RValue& result, CInstance* self, CInstance* other,
                     int argc, RValue* args);
// The native bodies of the TypeError, ReferenceError, RangeError and
// SyntaxError constructors.
void F_JSTypeErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSReferenceErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSRangeErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSSyntaxErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Builds one native error type: its prototype (class "[[Error]]", parent as
// its prototype, "name", "message", "toString", "constructor"), stored
// through protoOut, and its constructor function around fn, returned.
QXObjectBase* JS_CreateNativeErrorSetup(const char* name, TRoutine fn, QXObjectBase** protoOut, QXObjectBase* parent);
// The call and construct bodies of Error, EvalError and URIError, and the
// error prototypes' toString.
void F_JSErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSEvalErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSURIErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Error_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// "$ERROR", "ERROR", "testFailed": reports the text of args[0] as a run-time
// error.
void F_JSError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
