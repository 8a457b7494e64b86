/*
 * Holds the prototype globals and shared constants of the object runtime and builds the two basic
 * objects, ordinary ones and native functions. Both makers follow one path: a local holder
 * receives the new object, its fields and prototype link are set, and HoldIn then hands it to the
 * caller's value. The prototype globals are read at the moment an object is made, so filling one
 * later does not change objects that already exist. Pointers stored inside an object here are
 * reported through DeterminePotentialRoot right after the store.
 */
#include "object/standard_objects.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "value/rvalue.h"

QXObjectBase* JS_Standard_Builtin_Function_Prototype = nullptr;
QXObjectBase* g_QXJSStandardBuiltInObjectPrototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Array_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_String_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Boolean_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Number_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Date_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_RegExp_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_Error_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_EvalError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_RangeError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_ReferenceError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_SyntaxError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_TypeError_Prototype = nullptr;
QXObjectBase* JS_Standard_Builtin_URIError_Prototype = nullptr;
QXObjectBase* g_pZVObject = nullptr;
QXObjectBase* g_pResourceObject = nullptr;

namespace {

RValue MakeValue(double d, uint32_t kind)
{
    RValue v;
    v.val = d;
    v.flags = 0;
    v.kind = kind;
    return v;
}

}  // namespace

// Every bit but the sign is set. It stands above s_JSnan because initialisers in one source file
// run from top to bottom and that one reads it.
double g_Nan = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});
RValue s_JSundefined = MakeValue(0.0, VALUE_UNDEFINED);
RValue s_JSnan = MakeValue(g_Nan, VALUE_REAL);
RValue s_JSinfinity = MakeValue(std::numeric_limits<double>::infinity(), VALUE_REAL);
RValue s_JSObject = MakeValue(0.0, VALUE_UNSET);

namespace {

void SetPrototype(QXObjectBase* obj, QXObjectBase* prototype)
{
    obj->m_pPrototype = prototype;
    DeterminePotentialRoot(obj, prototype);
}

// The old payload of out is released before the overwrite, so out must already be an initialised
// value; uninitialised memory would be freed as if it held something.
void HoldIn(RValue* out, QXObjectBase* obj)
{
    if (out == nullptr) return;
    FREE_RValue(out);
    out->pObj = obj;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
}

}  // namespace

void JS_SetupOrdinaryObject(QXObjectBase* obj)
{
    SetPrototype(obj, g_QXJSStandardBuiltInObjectPrototype);
    obj->m_className = "Object";
    // Or-ed in, so flag bits the object already carries survive.
    obj->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    obj->m_getOwnProperty = JS_DefaultGetOwnProperty;
    obj->m_deleteProperty = JS_DeleteProperty;
    obj->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
}

QXObjectBase* JS_NewOrdinaryObject(RValue* out)
{
    // Starts as a valid unset value before it is passed on. It is not released at the end, since
    // the object lives on through the returned pointer.
    RValue holder;
    holder.v64 = 0;
    holder.flags = 0;
    holder.kind = VALUE_UNSET;
    QXObjectBase* obj = QXSetInstance(&holder);
    JS_SetupOrdinaryObject(obj);
    HoldIn(out, obj);
    return obj;
}

CScriptRef* JS_NewBuiltinFunction(RValue* out, TRoutine f, int length)
{
    RValue holder;
    holder.v64 = 0;
    holder.flags = 0;
    holder.kind = VALUE_UNSET;
    auto* fn = static_cast<CScriptRef*>(QXSetScriptRef(&holder));
    SetPrototype(fn, JS_Standard_Builtin_Function_Prototype);
    fn->m_className = "Function";
    fn->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    fn->m_getOwnProperty = JS_DefaultGetOwnProperty;
    fn->m_deleteProperty = JS_DeleteProperty;
    fn->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    fn->m_callCppBuiltin = f;
    fn->m_hasInstance = HasInstance;
    // With flags 0 the name shares no bit with a nonzero iterator mask, so only a listing with
    // mask 0 shows it.
    fn->Add("length", length, 0);
    HoldIn(out, fn);
    return fn;
}

RValue* JS_SlotValue(QXObjectBase* obj, int id)
{
    if (obj == nullptr || id < 0) return nullptr;
    // The negative test above makes the unsigned cast sound. With a capacity of 4, ids 0 to 3 read
    // the dense block and id 4 goes to the property map.
    if (obj->m_denseValues != nullptr && static_cast<uint32_t>(id) < obj->m_capacity) return &obj->m_denseValues[id];
    return obj->InternalGetQXVar(id);
}

void JS_SetConstructorPrototype(QXObjectBase* ctor, QXObjectBase* prototype, int flags)
{
    RValue* slot = JS_SlotValue(ctor, 0);
    // Without a slot the constructor is silently left unchanged.
    if (slot == nullptr) return;
    FREE_RValue(slot);
    slot->pObj = prototype;
    slot->flags = static_cast<uint32_t>(flags);
    slot->kind = VALUE_OBJECT;
    DeterminePotentialRoot(ctor, prototype);
}

void JS_ResetStandardObjects()
{
    s_JSObject = MakeValue(0.0, VALUE_UNSET);
    // The list holds the addresses of the globals, so the loop clears the variables themselves. A
    // new prototype global must be added here too, or it keeps pointing at an object of the
    // previous game.
    for (QXObjectBase** p : {&JS_Standard_Builtin_Function_Prototype, &g_QXJSStandardBuiltInObjectPrototype,
                             &JS_Standard_Builtin_Array_Prototype, &JS_Standard_Builtin_String_Prototype,
                             &JS_Standard_Builtin_Boolean_Prototype, &JS_Standard_Builtin_Number_Prototype,
                             &JS_Standard_Builtin_Date_Prototype, &JS_Standard_Builtin_RegExp_Prototype,
                             &JS_Standard_Builtin_Error_Prototype, &JS_Standard_Builtin_EvalError_Prototype,
                             &JS_Standard_Builtin_RangeError_Prototype, &JS_Standard_Builtin_ReferenceError_Prototype,
                             &JS_Standard_Builtin_SyntaxError_Prototype, &JS_Standard_Builtin_TypeError_Prototype,
                             &JS_Standard_Builtin_URIError_Prototype, &g_pZVObject, &g_pResourceObject})
        *p = nullptr;
}
