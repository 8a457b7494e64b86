/*
 * Carries script exceptions through global state rather than C++ exceptions: a throw puts the
 * value in g_exceptionVar, sets a flag and calls a replaceable hook that looks for the handler.
 * Errors raised by native code are first built as script objects by NativeErrorCall, the same
 * builder the script-visible constructors use, and then go through F_JSThrow. Every throw returns
 * normally, so the native caller has to stop its own work and return. The setup function links
 * each error type's prototype and constructor, which is what instanceof and toString on error
 * objects rely on.
 */
#include "object/exceptions.h"

#include <string>

#include "object/gc_context.h"
#include "object/function_call.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/value_error.h"

namespace {

// Without the code layer no frame exists, so no handler is found.
void NoHandler() { g_fDoExceptionUnwind = false; }

// The thrown value is released when the process ends.
struct ExceptionValueOwner {
    ~ExceptionValueOwner()
    {
        FREE_RValue(&g_exceptionVar);
        g_exceptionVar = MakeUnsetValue();
    }
} s_exceptionValueOwner;

void SetPrototype(QXObjectBase* obj, QXObjectBase* prototype)
{
    obj->m_pPrototype = prototype;
    if (prototype != nullptr) DeterminePotentialRoot(obj, prototype);
}

// Stores obj as the object value of obj's slot id 0 with flags 6 (the
// prototype slot of functions, the constructor link of error objects).
void StoreInSlotZero(QXObjectBase* owner, QXObjectBase* obj)
{
    RValue* slot = owner->InternalGetQXVar(0);
    if (slot == nullptr) return;
    // The old value is released first because the raw writes below would otherwise lose its
    // reference.
    FREE_RValue(slot);
    slot->pObj = obj;
    slot->flags = 6;
    slot->kind = VALUE_OBJECT;
    DeterminePotentialRoot(owner, obj);
}

// Builds the error in a local and throws it as args[0]. F_JSThrow takes its own copy, so the
// locals can be released here while g_exceptionVar keeps the error.
void ThrowNew(const char* className, QXObjectBase* prototype, const char* message)
{
    RValue m = MakeStringValue(message);
    RValue e = MakeUnsetValue();
    NativeErrorCall(className, prototype, e, nullptr, nullptr, 1, &m);
    RValue ignored = MakeUnsetValue();
    F_JSThrow(ignored, nullptr, nullptr, 1, &e);
    FREE_RValue(&ignored);
    FREE_RValue(&m);
    FREE_RValue(&e);
}

// The text of ToString([[Get]](obj, name)): the conversion's status, 1
// also when it gave no string.
int PropertyText(QXObjectBase* obj, const char* name, std::string* text)
{
    RValue value = MakeUnsetValue();
    F_JS_Object_Get(obj, &value, name);
    RValue str = MakeUnsetValue();
    int status = F_JS_ToString(str, &value);
    FREE_RValue(&value);  // reads hand out a reference of their own
    // A conversion that reports success but yields another kind becomes 1, the status for which
    // the caller raises its own TypeError.
    if (status == 0 && KIND_RValue(&str) != VALUE_STRING) status = 1;
    if (status == 0 && str.pRefString != nullptr && str.pRefString->get() != nullptr) *text = str.pRefString->get();
    FREE_RValue(&str);
    return status;
}

}  // namespace

RValue g_exceptionVar = {{0.0}, 0, VALUE_UNSET};
bool g_fThrownExceptionUnwinding = false;
bool g_fDoExceptionUnwind = false;
void (*g_pfnUnwindExceptionStack)() = NoHandler;

void F_JSThrow(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue thrown = MakeUnsetValue();
    if (argc > 0 && args != nullptr) {
        // Copied before g_exceptionVar is released: a rethrow may pass that very value, or one
        // that only it keeps alive.
        COPY_RValue(&thrown, &args[0]);
    } else {
        SET_Undefined(&thrown);
    }
    FREE_RValue(&g_exceptionVar);
    MOVE_RValue(&g_exceptionVar, &thrown);
    g_fThrownExceptionUnwinding = true;
    // Runs last, since the hook looks for the handler of the value already stored in
    // g_exceptionVar. With the default hook g_fDoExceptionUnwind ends up false, so Call_ScriptRef
    // then returns 0 even after a throw.
    g_pfnUnwindExceptionStack();
}

void JSThrowTypeError(const char* message)
{
    ThrowNew("TypeError", JS_Standard_Builtin_TypeError_Prototype, message);
}

void JSThrowReferenceError(const char* message)
{
    ThrowNew("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, message);
}

void JSThrowRangeError(const char* message)
{
    ThrowNew("RangeError", JS_Standard_Builtin_RangeError_Prototype, message);
}

void JSThrowSyntaxError(const char* message)
{
    ThrowNew("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, message);
}

void NativeErrorCall(const char* name, QXObjectBase* proto, RValue& result, CInstance*, CInstance*, int argc,
                     RValue* args)
{
    const char* text = argc > 0 && args != nullptr ? QXGetString(args, 0) : "";
    // The message is copied before anything else is made: the getter's
    // converted texts are short-lived.
    const std::string message = text != nullptr ? text : "";

    FREE_RValue(&result);
    QXObjectBase* error = QXSetInstance(&result);
    SetPrototype(error, proto);
    // The same class name serves all error types, and toString accepts no other. A TypeError
    // differs from a RangeError only in its prototype and its "name".
    error->m_className = "Error";
    error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    error->Add("message", message.c_str(), 0);
    error->Add("name", name, 0);

    // The error's slot 0 gets a small object whose "constructor" is the error itself, so the two
    // refer to each other.
    RValue holder = MakeUnsetValue();
    QXObjectBase* link = QXSetInstance(&holder);
    SetPrototype(link, g_QXJSStandardBuiltInObjectPrototype);
    link->Add("constructor", error, 6);
    StoreInSlotZero(error, link);
}

void F_JSTypeErrorCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    NativeErrorCall("TypeError", JS_Standard_Builtin_TypeError_Prototype, result, nullptr, nullptr, argc, args);
}

void F_JSReferenceErrorCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    NativeErrorCall("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, result, nullptr, nullptr, argc,
                    args);
}

void F_JSRangeErrorCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    NativeErrorCall("RangeError", JS_Standard_Builtin_RangeError_Prototype, result, nullptr, nullptr, argc, args);
}

void F_JSSyntaxErrorCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    NativeErrorCall("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, result, nullptr, nullptr, argc, args);
}

void F_JSErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    NativeErrorCall("Error", JS_Standard_Builtin_Error_Prototype, result, self, other, argc, args);
}

void F_JSEvalErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    NativeErrorCall("EvalError", JS_Standard_Builtin_EvalError_Prototype, result, self, other, argc, args);
}

void F_JSURIErrorCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    NativeErrorCall("URIError", JS_Standard_Builtin_URIError_Prototype, result, self, other, argc, args);
}

QXObjectBase* JS_CreateNativeErrorSetup(const char* name, TRoutine fn, QXObjectBase** protoOut, QXObjectBase* parent)
{
    RValue holder = MakeUnsetValue();
    QXObjectBase* proto = QXSetInstance(&holder);
    SetPrototype(proto, parent);
    proto->m_className = "[[Error]]";
    proto->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    // Handed out before the properties are added, so *protoOut is already set while toString and
    // the constructor function are being made.
    if (protoOut != nullptr) *protoOut = proto;
    proto->Add("name", name, 0);
    proto->Add("message", "", 0);

    proto->Add("toString", JS_NewBuiltinFunction(nullptr, JS_Error_prototype_toString, 0), 0);

    CScriptRef* constructor = JS_NewBuiltinFunction(nullptr, fn, 0);
    // Call and construct share one body, so TypeError("x") and new TypeError("x") both give a
    // fresh error. F_JSNew drops the constructor from the arguments, leaving "x" as args[0] either
    // way.
    constructor->m_construct = fn;
    proto->Add("constructor", constructor, 0);
    // HasInstance compares slot 0 of the function with each object on the value's prototype chain.
    // An error made with this proto therefore matches this constructor, and also the one whose
    // slot 0 holds parent.
    StoreInSlotZero(constructor, proto);
    return constructor;
}

void JS_Error_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    auto* receiver = reinterpret_cast<QXObjectBase*>(self);
    const char* className = receiver != nullptr ? receiver->m_className : nullptr;
    // Prototypes carry the class "[[Error]]", so calling toString directly on one throws, as does
    // a null receiver.
    if (className == nullptr || std::string(className) != "Error") {
        JSThrowTypeError("NoMessage");
        return;
    }
    std::string name;
    std::string message;
    int status = PropertyText(receiver, "name", &name);
    // "message" is read only if "name" converted, so a second getter never runs on top of a
    // pending exception.
    if (status == 0) status = PropertyText(receiver, "message", &message);
    if (status != 0) {
        // 2: the conversion's own exception is already on its way.
        if (status == 1) JSThrowTypeError("NoMessage");
        return;
    }
    std::string text;
    // "TypeError" and "bad" give "TypeError: bad"; if either is empty the other stands alone
    // without the colon, and two empty texts give "".
    if (!name.empty() && !message.empty())
        text = name + ": " + message;
    else
        text = name.empty() ? message : name;
    RValue out = MakeStringValue(text.c_str());
    FREE_RValue(&result);
    // The string's reference passes to result with this plain assignment, so out must not be
    // released.
    result = out;
}

void F_JSError(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = argc > 0 && args != nullptr ? QXGetString(args, 0) : nullptr;
    // The whole message, taken as plain text (never as a format).
    g_pfnFatalError(text != nullptr ? text : "");
}
