#include "object/function_call.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "value/conversion.h"
#include "value/hash_map.h"
#include "value/make_value.h"
#include "value/memory_manager.h"
#include "value/value_error.h"

namespace {

// Kinds number, string, undefined, int32, int64, null and bool.
constexpr uint32_t kPrimitiveKinds = 0x34A3;

// The slot id of "length", looked up on the first call that needs it and
// kept while the name tables stay the same (see JS_ForgetCallSlots).
constexpr int kSlotNotLookedUp = -2;
int s_lengthSlot = kSlotNotLookedUp;

int LengthSlot()
{
    if (s_lengthSlot == kSlotNotLookedUp) s_lengthSlot = g_pfnPropertySlot(nullptr, "length", true);
    return s_lengthSlot;
}

// The value obj holds under slot id `id`, or null; never makes an entry.
RValue* OwnSlotValue(QXObjectBase* obj, int id)
{
    if (obj == nullptr || id < 0) return nullptr;
    if (obj->m_denseValues != nullptr && static_cast<uint32_t>(id) < obj->m_capacity) return &obj->m_denseValues[id];
    if (obj->m_pPropertyMap == nullptr) return nullptr;
    RValue** found = obj->m_pPropertyMap->Find(id);
    return found != nullptr ? *found : nullptr;
}

// The object an object value holds; null for any other value.
QXObjectBase* HeldObject(const RValue* v)
{
    return v != nullptr && KIND_RValue(v) == VALUE_OBJECT ? v->pObj : nullptr;
}

// A number value's double; 0 for anything else.
double NumberOf(const RValue* v)
{
    if (v == nullptr) return 0.0;
    switch (KIND_RValue(v)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return v->val;
        case VALUE_INT32:
            return v->v32;
        case VALUE_INT64:
            return static_cast<double>(v->v64);
        default:
            return 0.0;
    }
}

// A number truncated toward zero into int, NaN giving 0 and values past the
// int range its ends.
int ClampToInt(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

// Makes an object value of v, which holds nothing to release.
void SetObjectValue(RValue* v, QXObjectBase* obj, uint32_t flags)
{
    v->pObj = obj;
    v->flags = flags;
    v->kind = VALUE_OBJECT;
}

// A block of count values from the memory manager, or null when it cannot be
// had; its values are filled in by the caller.
RValue* AllocValues(size_t count)
{
    return static_cast<RValue*>(MemoryManager::Alloc(count * sizeof(RValue), __FILE__, __LINE__, true));
}

// The this of call, apply and bind: an object value gives its object, a
// primitive its wrapper object, undefined, null and every other kind the
// global scope object.
QXObjectBase* ThisArgument(int argc, RValue* args)
{
    RValue thisArg;
    if (argc > 0 && args != nullptr) thisArg = args[0];
    else SET_Undefined(&thisArg);
    const uint32_t kind = KIND_RValue(&thisArg);
    if (kind == VALUE_OBJECT) return thisArg.pObj;
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) return g_pScopeHead;
    if (F_JS_IsPrimitive(thisArg)) {
        RValue wrapper = MakeUnsetValue();
        if (F_JS_ToObject(wrapper, &thisArg) == 0 && KIND_RValue(&wrapper) == VALUE_OBJECT) return wrapper.pObj;
        FREE_RValue(&wrapper);
    }
    return g_pScopeHead;
}

// The function object self of the Function prototype's methods, or null.
CScriptRef* SelfFunction(CInstance* self)
{
    auto* obj = reinterpret_cast<QXObjectBase*>(self);
    return JS_IsCallable_Object(obj) ? static_cast<CScriptRef*>(obj) : nullptr;
}

// "0", "12" ...: a name made of decimal digits only (the empty name counts)
// gives its value through index, capped at a value past any slot count.
bool IndexName(const char* name, uint64_t* index)
{
    uint64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (value <= UINT32_MAX) value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    *index = value;
    return true;
}

// The argument count a script function declares (its "length").
int DeclaredArguments(CScriptRef* fn)
{
    return ClampToInt(NumberOf(OwnSlotValue(fn, LengthSlot())));
}

// Runs nothing: what a program without the code layer has.
void NoScriptExec(CScriptRef*, QXObjectBase*, RValue*, int, RValue*) {}

}  // namespace

void (*g_pfnExecScriptFunction)(CScriptRef*, QXObjectBase*, RValue*, int, RValue*) = NoScriptExec;
void (*g_pfnExecScriptFunctionReusing)(CScriptRef*, QXObjectBase*, RValue*, int, RValue*, CallSeries**) = nullptr;
void (*g_pfnEndCallSeries)(CallSeries*) = nullptr;

void JS_ForgetCallSlots()
{
    s_lengthSlot = kSlotNotLookedUp;
}

bool JS_IsCallable(const RValue& value)
{
    uint32_t kind = KIND_RValue(&value);
    if (kind == VALUE_OBJECT) return JS_IsCallable_Object(value.pObj);
    if (kind == VALUE_UNSET || (kind < 14 && (kPrimitiveKinds >> kind) & 1)) return false;
    Value_Error("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    return false;
}

int Call_RValue(QXObjectBase* self, RValue* result, RValue* fn, int argc, RValue* args)
{
    if (!JS_IsCallable(*fn)) return 1;
    return Call_ScriptRef(self, result, static_cast<CScriptRef*>(fn->pObj), argc, args);  // kind 3 is CScriptRef
}

int Call_ScriptRef(QXObjectBase* self, RValue* result, CScriptRef* fn, int argc, RValue* args)
{
    if (argc < 0 || args == nullptr) argc = 0;
    if (QXObjectBase* bound = HeldObject(&fn->m_boundThis)) self = bound;
    // Nobody reads the result: the body still gets one to write.
    QXRValue scratch;
    RValue* out = result != nullptr ? result : &scratch;

    if (fn->m_pScript != nullptr) {
        // A script gets at least as many arguments as it declares; the ones
        // not passed are undefined. The padded block holds byte copies.
        const int count = std::max(argc, DeclaredArguments(fn));
        RValue* block = args;
        int passed = argc;
        // Without room for the padding the script gets what was passed.
        if (count > argc) {
            if (RValue* padded = AllocValues(static_cast<size_t>(count))) {
                if (argc > 0) std::memcpy(static_cast<void*>(padded), args, sizeof(RValue) * static_cast<size_t>(argc));
                for (int i = argc; i < count; ++i) SET_Undefined(&padded[i]);
                block = padded;
                passed = count;
            }
        }
        g_pfnExecScriptFunction(fn, self, out, passed, block);
        if (block != args) MemoryManager::Free(block);
    } else if (fn->m_callCppBuiltin != nullptr) {
        // Values the body stores are charged to self by the write barrier.
        PushContextStack(self);
        CInstance* instance = reinterpret_cast<CInstance*>(self);
        fn->m_callCppBuiltin(*out, instance, instance, argc, args);
        PopContextStack();
    }
    return g_fDoExceptionUnwind ? 2 : 0;
}

RepeatedCall::RepeatedCall(QXObjectBase* self, CScriptRef* fn, int argc)
    : m_self(self), m_fn(fn), m_argc(std::max(argc, 0)), m_passed(m_argc), m_padded(nullptr), m_series(nullptr)
{
    if (QXObjectBase* bound = HeldObject(&fn->m_boundThis)) m_self = bound;
    if (fn->m_pScript == nullptr) return;
    const int count = std::max(m_argc, DeclaredArguments(fn));
    // Without room for the padding the script gets what was passed, as in
    // Call_ScriptRef.
    if (count > m_argc) {
        if ((m_padded = AllocValues(static_cast<size_t>(count))) != nullptr) m_passed = count;
    }
}

RepeatedCall::~RepeatedCall()
{
    if (m_padded != nullptr) MemoryManager::Free(m_padded);
    if (m_series != nullptr && g_pfnEndCallSeries != nullptr) g_pfnEndCallSeries(m_series);
}

int RepeatedCall::Call(RValue* result, RValue* args)
{
    if (result == nullptr) {
        QXRValue scratch;
        return Call(&scratch, args);
    }
    RValue* out = result;
    if (m_fn->m_pScript == nullptr) return Call_ScriptRef(m_self, out, m_fn, m_argc, args);
    RValue* block = args;
    if (m_padded != nullptr) {
        // The padding is set afresh: the last call may have stored into it.
        if (m_argc > 0) std::memcpy(static_cast<void*>(m_padded), args, sizeof(RValue) * static_cast<size_t>(m_argc));
        for (int i = m_argc; i < m_passed; ++i) SET_Undefined(&m_padded[i]);
        block = m_padded;
    }
    if (g_pfnExecScriptFunctionReusing != nullptr)
        g_pfnExecScriptFunctionReusing(m_fn, m_self, out, m_passed, block, &m_series);
    else
        g_pfnExecScriptFunction(m_fn, m_self, out, m_passed, block);
    return g_fDoExceptionUnwind ? 2 : 0;
}

void CreateArgumentsObject(RValue& out, QXObjectBase* callee, int argc, RValue* args, bool strict)
{
    if (argc < 0 || args == nullptr) argc = 0;
    QXObjectBase* arguments = JS_NewOrdinaryObject(&out);
    PushContextStack(arguments);
    arguments->m_getOwnProperty = JS_Argument_Get;
    arguments->m_className = "Arguments";
    arguments->Add("length", argc, 6);

    int declared = 0;
    if (callee != nullptr) {
        RValue length = MakeUnsetValue();
        JS_GetProperty(callee, &length, "length");
        declared = ClampToInt(NumberOf(&length));
        FREE_RValue(&length);
    }
    const int count = std::max(argc, declared);
    // The element store keeps its slots in its property map: slots past the
    // arguments read as undefined without a block of count values.
    QXObjectBase* store = QXObjectBase::Alloc(static_cast<unsigned>(count), VALUE_UNDEFINED, false);
    if (RValue* slot = arguments->InternalGetQXVar(1)) {
        FREE_RValue(slot);
        SetObjectValue(slot, store, 0);
        DeterminePotentialRoot(arguments, store);
    }
    PushContextStack(store);
    for (int i = argc - 1; i >= 0; --i) {
        RValue* element = store->InternalGetQXVar(i);
        if (element == nullptr) continue;
        FREE_RValue(element);
        COPY_RValue(element, &args[i]);
        element->flags = 7;
    }
    PopContextStack();

    if (!strict && arguments->m_defineOwnProperty != nullptr) {
        RValue calleeValue;
        SetObjectValue(&calleeValue, callee, 6);
        arguments->m_defineOwnProperty(arguments, "callee", &calleeValue, false);
    }
    PopContextStack();
}

void JS_Argument_Get(QXObjectBase* obj, RValue* out, const char* name)
{
    PushContextStack(nullptr);
    uint64_t index = 0;
    if (name != nullptr && IndexName(name, &index)) {
        // An element: a copy with its references, or no such own property.
        QXObjectBase* store = HeldObject(OwnSlotValue(obj, 1));
        RValue* element = nullptr;
        if (store != nullptr && index < store->m_slotCount) element = store->InternalGetQXVar(static_cast<int>(index));
        if (element != nullptr) {
            FREE_RValue(out);
            COPY_RValue(out, element);
        } else {
            *out = MakeUnsetValue();
        }
    } else {
        // Any other own property ("length", "callee", or one a script
        // added): a copy with its own references, like every other read.
        *out = MakeUnsetValue();
        if (RValue* v = name != nullptr ? obj->FindValue(name) : nullptr) COPY_RValue(out, v);
    }
    PopContextStack();
}

int HasInstance(QXObjectBase* fn, RValue* value)
{
    if (KIND_RValue(value) != VALUE_OBJECT) return 0;
    QXObjectBase* prototype = HeldObject(OwnSlotValue(fn, 0));
    if (prototype == nullptr) return 2;
    if (value->pObj == nullptr) return 0;
    for (QXObjectBase* o = value->pObj->m_pPrototype; o != nullptr; o = o->m_pPrototype)
        if (o == prototype) return 1;
    return 0;
}

void F_JSObjectConstructor(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = JS_NewOrdinaryObject(&result);
    auto* fnObj = reinterpret_cast<QXObjectBase*>(self);
    if (!JS_IsCallable_Object(fnObj)) return;
    auto* fn = static_cast<CScriptRef*>(fnObj);
    // Without an object in the prototype slot the new object has no
    // prototype at all.
    QXObjectBase* prototype = HeldObject(OwnSlotValue(fn, 0));
    obj->m_pPrototype = prototype;
    DeterminePotentialRoot(obj, prototype);
    if (fn->m_pScript != nullptr) {
        // `new` yields the new object, whatever the constructor returns.
        QXRValue ignored;
        Call_ScriptRef(obj, &ignored, fn, argc, args);
    }
}

void F_JSNew(RValue& result, CInstance*, CInstance* other, int argc, RValue* args)
{
    RValue constructor = MakeUnsetValue();
    if (argc > 0) constructor = args[0];
    const uint32_t kind = KIND_RValue(&constructor);
    if (kind == VALUE_OBJECT && JS_IsCallable_Object(constructor.pObj)) {
        auto* fn = static_cast<CScriptRef*>(constructor.pObj);
        if (fn->m_construct != nullptr) {
            PushContextStack(fn);
            fn->m_construct(result, reinterpret_cast<CInstance*>(fn), other, argc - 1, args + 1);
            PopContextStack();
            return;
        }
    }
    if (kind == VALUE_UNSET)
        JSThrowReferenceError("Trying to find a constructor which does not exist");
    else if (kind == VALUE_OBJECT)
        JSThrowTypeError("Trying to construct something that isn't a function");
    else
        JSThrowTypeError("Trying to construct something which isn't an object");
}

void F_JSInstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue constructor = MakeUnsetValue();
    RValue value = MakeUnsetValue();
    if (argc > 0) constructor = args[0];
    if (argc > 1) value = args[1];
    if (KIND_RValue(&value) == VALUE_UNSET) {
        JSThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (KIND_RValue(&constructor) == VALUE_UNSET) {
        JSThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    FREE_RValue(&result);
    result.val = 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
    if (KIND_RValue(&constructor) != VALUE_OBJECT) {
        JSThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    QXObjectBase* c = constructor.pObj;
    if (c == nullptr) return;
    if (!JS_IsCallable_Object(c)) {
        JSThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* fn = static_cast<CScriptRef*>(c);
    if (fn->m_hasInstance == nullptr) {
        JSThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int r = fn->m_hasInstance(fn, &value);
    if (r == 2) {
        JSThrowTypeError("Left-hand side of instanceof is not an object");
        return;
    }
    result.val = r == 1 ? 1.0 : 0.0;
}

void JS_Function_prototype_call(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CScriptRef* fn = SelfFunction(self);
    if (fn == nullptr) {
        JSThrowTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    QXObjectBase* thisObj = ThisArgument(argc, args);
    if (argc > 0)
        Call_ScriptRef(thisObj, &result, fn, argc - 1, args + 1);
    else
        Call_ScriptRef(thisObj, &result, fn, 0, nullptr);
}

void JS_Function_prototype_apply(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CScriptRef* fn = SelfFunction(self);
    if (fn == nullptr) {
        JSThrowTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    QXObjectBase* thisObj = ThisArgument(argc, args);
    RValue list;
    if (argc > 1) list = args[1];
    else SET_Undefined(&list);
    const uint32_t kind = KIND_RValue(&list);
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        Call_ScriptRef(thisObj, &result, fn, 0, nullptr);
        return;
    }
    if (kind != VALUE_OBJECT || list.pObj == nullptr) {
        JSThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    QXObjectBase* arrayLike = list.pObj;
    RValue length = MakeUnsetValue();
    F_JS_Object_Get(arrayLike, &length, "length");
    RValue number = MakeRealValue(0.0);
    const int status = F_JS_ToNumber(number, length);
    FREE_RValue(&length);
    if (status == 2) return;  // a getter threw
    const int n = std::max(0, ClampToInt(NumberOf(&number)));
    RValue* block = nullptr;
    if (n > 0) {
        block = AllocValues(static_cast<size_t>(n));
        if (block == nullptr) {
            JSThrowRangeError("Function.prototype.apply: the argument list is too long");
            return;
        }
        char name[16];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "%d", i);
            F_JS_Object_Get(arrayLike, &block[i], name);
            if (KIND_RValue(&block[i]) == VALUE_UNSET) SET_Undefined(&block[i]);  // a missing index
            if (g_fDoExceptionUnwind) break;
        }
    }
    if (!g_fDoExceptionUnwind) Call_ScriptRef(thisObj, &result, fn, n, block);
    if (block != nullptr) MemoryManager::Free(block);
}

void JS_Function_prototype_bind(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CScriptRef* target = SelfFunction(self);
    if (target == nullptr) {
        JSThrowTypeError("Using Function.prototype.bind on a non-callable object");
        return;
    }
    if (argc < 0 || args == nullptr) argc = 0;
    QXObjectBase* thisObj = ThisArgument(argc, args);
    const int extra = argc > 0 ? argc - 1 : 0;

    // A bound function is a function object like any other (Function
    // prototype, class "Function", default operations), so its properties
    // read and its toString answers; it has no has-instance, no construct
    // and no scope.
    RValue holder = MakeUnsetValue();
    auto* bound = static_cast<CScriptRef*>(QXSetScriptRef(&holder));
    bound->m_pPrototype = JS_Standard_Builtin_Function_Prototype;
    DeterminePotentialRoot(bound, bound->m_pPrototype);
    bound->m_className = "Function";
    bound->m_getOwnProperty = JS_DefaultGetOwnProperty;
    bound->m_deleteProperty = JS_DeleteProperty;
    bound->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    PushContextStack(bound);
    bound->AssignVars(target);
    bound->m_pScript = target->m_pScript;
    bound->m_callCppBuiltin = target->m_callCppBuiltin;
    bound->m_pCode = target->m_pCode;

    if (QXObjectBase* poison = JS_SetupProperty(F_JSThrowTypeError, F_JSThrowTypeError)) {
        bound->Add("caller", poison, 0);
        bound->Add("arguments", poison, 0);
    }

    RValue* length = bound->FindValue("length");
    if (length != nullptr && KIND_RValue(length) != VALUE_UNSET) {
        RValue asInt = MakeRealValue(0.0);
        F_JS_ToInt32(asInt, *length);
        const double remaining = NumberOf(&asInt) - extra;
        FREE_RValue(&asInt);
        bound->Add("length", std::max(0.0, remaining), length->flags);
    }

    FREE_RValue(&bound->m_boundThis);
    SetObjectValue(&bound->m_boundThis, thisObj, 0);
    DeterminePotentialRoot(bound, thisObj);

    RValue boundArgs = MakeUnsetValue();
    F_JSNewArray(boundArgs, nullptr, nullptr, extra, extra > 0 ? args + 1 : nullptr);
    bound->Add("[[BoundArgs]]", boundArgs, 0);
    FREE_RValue(&boundArgs);
    PopContextStack();

    FREE_RValue(&result);
    SetObjectValue(&result, bound, 0);
}

void JS_Function_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    auto* obj = reinterpret_cast<QXObjectBase*>(self);
    if (obj == nullptr || obj->m_className == nullptr || std::strcmp(obj->m_className, "Function") != 0) {
        JSThrowTypeError("NoMessage");
        return;
    }
    FREE_RValue(&result);
    result = MakeStringValue("function () { }");
}

void JS_Function_prototype_Call(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    FREE_RValue(&result);
    SET_Undefined(&result);
}

void F_JS_Function_constructor(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_JSThrowTypeError(RValue&, CInstance*, CInstance*, int, RValue*)
{
    JSThrowTypeError("NoMessage");
}
