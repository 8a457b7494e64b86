// Placeholders until script exceptions are complete.
#include "object/exceptions.h"

// Signals script exceptions through one shared flag: the throw routines set
// g_fThrownExceptionUnwinding and return normally, so their callers must return by themselves. The
// message is not kept, and nothing here clears the flag again. The error constructors and the
// for-in routines leave result and arguments untouched.
void F_JSThrow(RValue&, CInstance*, CInstance*, int, RValue*) { g_fThrownExceptionUnwinding = true; }
void JSThrowTypeError(const char*) { g_fThrownExceptionUnwinding = true; }
void JSThrowReferenceError(const char*) { g_fThrownExceptionUnwinding = true; }
void JSThrowRangeError(const char*) { g_fThrownExceptionUnwinding = true; }
void JSThrowSyntaxError(const char*) { g_fThrownExceptionUnwinding = true; }
void NativeErrorCall(const char*, QXObjectBase*, RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSTypeErrorCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSReferenceErrorCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSRangeErrorCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSSyntaxErrorCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Writes through protoOut without testing it, so the caller must pass a valid address. Both the
// returned object and the one stored there are null, and callers have to cope with that.
QXObjectBase* JS_CreateNativeErrorSetup(const char*, TRoutine, QXObjectBase** protoOut, QXObjectBase*)
{
    *protoOut = nullptr;
    return nullptr;
}
void F_JSErrorCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSEvalErrorCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSURIErrorCall(RValue&, CInstance*, CInstance*, int, RValue*) {}
void JS_Error_prototype_toString(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSError(RValue&, CInstance*, CInstance*, int, RValue*) {}

#include "object/property_iterator.h"

void F_JSForInIterator(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSForInIteratorGetNext(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSForInIteratorDelete(RValue&, CInstance*, CInstance*, int, RValue*) {}
