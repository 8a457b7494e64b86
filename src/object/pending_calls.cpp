// Placeholders until function calls are complete.
#include "object/function_call.h"
#include "object/object_base.h"
#include "value/rvalue.h"

// Hands a function object to the general call path: Call_ScriptRef wraps fn in a temporary object
// value and Call_RValue does the work with the caller's self, result and arguments. The remaining
// routines run no script. JS_Argument_Get marks its out value unset, HasInstance answers 0, and
// the others leave their arguments and result as they were.
int Call_ScriptRef(QXObjectBase* self, RValue* result, CScriptRef* fn, int argc, RValue* args)
{
    // A plain RValue is enough here: objects are not reference counted, so the wrapper holds
    // nothing that must be released after the call.
    RValue fnValue;
    fnValue.pObj = fn;
    fnValue.flags = 0;
    fnValue.kind = VALUE_OBJECT;
    return Call_RValue(self, result, &fnValue, argc, args) == 1 ? 0 : 0;
}
void CreateArgumentsObject(RValue&, QXObjectBase*, int, RValue*, bool) {}
void JS_Argument_Get(QXObjectBase*, RValue* out, const char*) { out->kind = VALUE_UNSET; }
int HasInstance(QXObjectBase*, RValue*) { return 0; }
void F_JSObjectConstructor(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSNew(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSInstanceOf(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Function_prototype_call(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Function_prototype_apply(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Function_prototype_bind(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Function_prototype_toString(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Function_prototype_Call(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JS_Function_constructor(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSThrowTypeError(RValue&, CInstance*, CInstance*, int, RValue*) {}
