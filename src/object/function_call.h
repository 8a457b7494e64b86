#pragma once
// Function objects and calls: calling function objects from native code,
// arguments objects, new, instanceof and the Function prototype's methods.
// A function object (CScriptRef) runs its script when it has one, else its
// native body; a bound this replaces the caller's self. Main thread only.
#include "value/function_record.h"

struct RValue;
class QXObjectBase;
class CScriptRef;

// True for an object value whose object is a function object. Primitives
// and unset values give false; other kinds (array, pointer, vectors,
// accessor, iterator) report "unhandled type for JS_IsCallable %d" and give
// false.
bool JS_IsCallable(const RValue& value);

// Calls the function object in fn with self as this: 1 when fn is not
// callable, else Call_ScriptRef's status. result may be null.
int Call_RValue(QXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args);
// The call itself: 2 when a script exception is unwinding when it ends,
// else 0. result may be null.
int Call_ScriptRef(QXObjectBase* self, RValue* result, CScriptRef* fn, int argc, RValue* args);

// Runs the script of a function object with self as this and exactly argc
// arguments: a fresh locals object (its scope link the function's scope), an
// arguments object when the code asks for one, then the code. Installed by
// the code layer, which runs scripts; the default runs nothing.
extern void (*g_pfnExecScriptFunction)(CScriptRef* fn, QXObjectBase* self, RValue* result, int argc, RValue* args);

// What the code layer keeps from one call of a series (see RepeatedCall) to
// the next: the locals object to use again, its frame and what it found out
// about the code. Made by its first call, ended by g_pfnEndCallSeries.
struct CallSeries;

// The same run for one call of a series: *series is null before the first
// call and is kept by the caller for the next. The locals object is emptied
// and used again while the code keeps none of its locals past the return.
// Installed by the code layer with g_pfnEndCallSeries; while null, a series
// calls g_pfnExecScriptFunction for every call.
extern void (*g_pfnExecScriptFunctionReusing)(CScriptRef* fn, QXObjectBase* self, RValue* result, int argc,
                                              RValue* args, CallSeries** series);
// Ends what a series kept; series may be null.
extern void (*g_pfnEndCallSeries)(CallSeries* series);

// Many calls of one function object with the same this and argument count
// (a sort's comparator): the bound this, the declared argument count and the
// padding block are worked out once, and a script's locals object, frame
// and start are kept from call to call. Each call returns what Call_ScriptRef would. The
// function object must stay reachable while the series lasts; a series
// lives within one step (no collection runs between its calls).
class RepeatedCall {
public:
    RepeatedCall(QXObjectBase* self, CScriptRef* fn, int argc);
    ~RepeatedCall();
    RepeatedCall(const RepeatedCall&) = delete;
    RepeatedCall& operator=(const RepeatedCall&) = delete;

    // args holds the argc values given to the constructor; result may be null.
    int Call(RValue* result, RValue* args);

private:
    QXObjectBase* m_self;
    CScriptRef* m_fn;
    int m_argc;
    int m_passed;            // argc, or the declared count when that is more
    RValue* m_padded;        // m_passed values when padding is needed, else null
    CallSeries* m_series;    // the code layer's, or null before the first call
};

// Calls keep the slot id of "length" once they have looked it up. The name
// tables start again for every game (and between tests): whoever resets them
// calls this, so the next call looks the id up again.
void JS_ForgetCallSlots();

// out becomes an arguments object of argc copies of args for callee.
void CreateArgumentsObject(RValue& out, QXObjectBase* callee, int argc, RValue* args, bool strict);
// The own-property look-up of arguments objects.
void JS_Argument_Get(QXObjectBase* obj, RValue* out, const char* name);
// instanceof test of script and built-in functions: 1 yes, 0 no, 2 the
// function's prototype slot holds no object.
int HasInstance(QXObjectBase* fn, RValue* value);

// Built-ins: construct of script functions, @@new@@, @@instanceof@@, the
// Function prototype's methods and native body, the Function constructor,
// and the thrower of bound functions' poison properties.
void F_JSObjectConstructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSNew(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSInstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_prototype_call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_prototype_apply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_prototype_bind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_prototype_toString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Function_prototype_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Function_constructor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JSThrowTypeError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
