// The Object constructor, its functions, the Object prototype's methods and
// the object hooks of compiled code.
#include "object/builtins_object.h"

#include <string>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/property_iterator.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "value/console.h"
#include "value/linked_list.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "value/value_error.h"

namespace {

constexpr const char kNoMessage[] = "NoMessage";
constexpr uint32_t kAllAttributes = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;

struct ContextScope {
    explicit ContextScope(QXObjectBase* obj) { PushContextStack(obj); }
    ~ContextScope() { PopContextStack(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

// A temporary that owns what it holds and starts unset.
struct OwnedValue : QXRValue {
    OwnedValue() { kind = VALUE_UNSET; }
};

// One entry of the list defineProperties fills before it defines anything:
// the name and the descriptor, both owned.
struct TDescriptorPair {
    RValue name;
    RValue descriptor;
    TDescriptorPair* m_pNext = nullptr;
    TDescriptorPair* m_pPrev = nullptr;

    TDescriptorPair(const RValue& n, const RValue& d)
    {
        COPY_RValue(&name, &n);
        COPY_RValue(&descriptor, &d);
    }
    ~TDescriptorPair()
    {
        FREE_RValue(&name);
        FREE_RValue(&descriptor);
    }
    TDescriptorPair(const TDescriptorPair&) = delete;
    TDescriptorPair& operator=(const TDescriptorPair&) = delete;
};

// Clears the pair list on every way out of defineProperties.
struct DescriptorPairs {
    LinkedList<TDescriptorPair> list{eDelete_Delete};
    DescriptorPairs() = default;
    ~DescriptorPairs() { list.Clear(); }
    DescriptorPairs(const DescriptorPairs&) = delete;
    DescriptorPairs& operator=(const DescriptorPairs&) = delete;
};

QXObjectBase* AsObject(CInstance* self)
{
    return reinterpret_cast<QXObjectBase*>(self);  // the object runtime passes its this as self
}

// The object of args[0], or null (after the TypeError "NoMessage") when
// there is no argument or it is not an object value.
QXObjectBase* ObjectArgument(int argc, RValue* args)
{
    if (argc > 0 && KIND_RValue(&args[0]) == VALUE_OBJECT && args[0].pObj != nullptr) return args[0].pObj;
    JSThrowTypeError(kNoMessage);
    return nullptr;
}

void SetObject(RValue& result, QXObjectBase* obj)
{
    FREE_RValue(&result);
    result.pObj = obj;
    result.kind = VALUE_OBJECT;
    result.flags = 0;
}

void SetBool(RValue& result, bool b)
{
    FREE_RValue(&result);
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void SetNumber(RValue& result, double d)
{
    FREE_RValue(&result);
    result.val = d;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void SetNull(RValue& result)
{
    FREE_RValue(&result);
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

// result becomes a copy of the object value held in args[0].
void SetCopy(RValue& result, const RValue& value)
{
    OwnedValue copy;
    COPY_RValue(&copy, &value);
    FREE_RValue(&result);
    MOVE_RValue(&result, &copy);
    copy.kind = VALUE_UNSET;
}

const char* TextOf(const RValue& v)
{
    if (KIND_RValue(&v) != VALUE_STRING || v.pRefString == nullptr || v.pRefString->get() == nullptr) return "";
    return v.pRefString->get();
}

RValue UndefinedValue()
{
    RValue v;
    SET_Undefined(&v);
    return v;
}

// The argument at index, or undefined beyond the count.
RValue ArgumentOrUndefined(int argc, RValue* args, int index)
{
    return index < argc ? args[index] : UndefinedValue();
}

// ToString of a property name argument into name: 0 done, 1 failed, 2 a
// script exception is on its way.
int PropertyName(RValue& name, int argc, RValue* args, int index)
{
    RValue in = ArgumentOrUndefined(argc, args, index);
    return F_JS_ToString(name, &in);
}

// Clears attribute bits of every own property of obj (seal and freeze)
// through the default define; false after a TypeError.
bool RestrictOwnProperties(QXObjectBase* obj, uint32_t clearBits)
{
    QXObject_PropertyNameIterator names(obj, 0);
    OwnedValue name;
    while (names.Next(&name)) {
        OwnedValue property;
        JS_GetOwnProperty(obj, &property, TextOf(name));
        property.flags &= ~clearBits;
        const int status = JS_DefineOwnProperty_Internal(obj, TextOf(name), &property, true);
        FREE_RValue(&name);
        name.kind = VALUE_UNSET;
        if (status == 2) {
            JSThrowTypeError(kNoMessage);
            return false;
        }
    }
    return true;
}

// isSealed (frozen false) and isFrozen (frozen true) of obj.
bool TestOwnProperties(QXObjectBase* obj, bool frozen)
{
    QXObject_PropertyNameIterator names(obj, RVALUE_FLAG_ENUMERABLE);
    OwnedValue name;
    while (names.Next(&name)) {
        OwnedValue property;
        JS_GetOwnProperty(obj, &property, TextOf(name));
        FREE_RValue(&name);
        name.kind = VALUE_UNSET;
        if ((property.flags & RVALUE_FLAG_CONFIGURABLE) != 0) return false;
        if (frozen && !JS_IsAccessorDescriptor(&property) && (property.flags & RVALUE_FLAG_WRITABLE) != 0)
            return false;
    }
    return !obj->IsExtensible();
}

// The names of obj listed with mask into result, a new Array object: one
// pass counts them, the second stores them.
void ListNames(RValue& result, QXObjectBase* obj, int mask)
{
    int count = 0;
    {
        QXObject_PropertyNameIterator names(obj, mask);
        OwnedValue name;
        while (names.Next(&name)) {
            FREE_RValue(&name);
            name.kind = VALUE_UNSET;
            ++count;
        }
    }
    OwnedValue array;
    if (F_JSNewArray_NoArguments(array, nullptr, nullptr, static_cast<uint32_t>(count)) == nullptr) return;
    QXObjectBase* store = JS_ElementStore(array.pObj);
    {
        ContextScope scope(store);
        QXObject_PropertyNameIterator names(obj, mask);
        RValue name;
        for (int i = 0; i < count && names.Next(&name); ++i) {
            RValue* element = JS_SlotValue(store, i);
            if (element == nullptr) {
                FREE_RValue(&name);
                continue;
            }
            FREE_RValue(element);
            MOVE_RValue(element, &name);
            element->flags = kAllAttributes;
        }
    }
    SetCopy(result, array);
}

// Defines the properties described by the own enumerable properties of
// properties on obj; false after a TypeError.
bool DefineProperties(QXObjectBase* obj, RValue& properties)
{
    switch (KIND_RValue(&properties)) {
        case VALUE_OBJECT:
            break;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            rel_csol->Output("%s\n", "should be converting this to a Boolean or Number but they don't exist yet");
            JSThrowTypeError(kNoMessage);
            return false;
        case VALUE_STRING:
            rel_csol->Output("%s\n", "should be converting this to a String but they don't exist yet");
            JSThrowTypeError(kNoMessage);
            return false;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            JSThrowTypeError(kNoMessage);
            return false;
        default:
            Value_Error("%s", "unhandled type for F_JS_ToObject");
            JSThrowTypeError(kNoMessage);
            return false;
    }
    QXObjectBase* source = properties.pObj;
    if (source == nullptr) {
        JSThrowTypeError(kNoMessage);
        return false;
    }

    DescriptorPairs pairs;
    {
        QXObject_PropertyNameIterator names(source, RVALUE_FLAG_ENUMERABLE);
        OwnedValue name;
        while (names.Next(&name)) {
            OwnedValue descObject;
            F_JS_Object_Get(source, &descObject, TextOf(name));
            if (KIND_RValue(&descObject) != VALUE_UNSET) {
                QXRValue desc;
                if (F_JS_ToPropertyDescriptor(&desc, &descObject) != 0) {
                    JSThrowTypeError(kNoMessage);
                    return false;
                }
                pairs.list.AddLast(new TDescriptorPair(name, desc));
            }
            FREE_RValue(&name);
            name.kind = VALUE_UNSET;
        }
    }
    for (TDescriptorPair* pair = pairs.list.m_pFirst; pair != nullptr; pair = pair->m_pNext) {
        if (JS_DefineOwnProperty(obj, TextOf(pair->name), &pair->descriptor, true) == 2) {
            JSThrowTypeError(kNoMessage);
            return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The constructor

void F_JSObjectCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc != 0) {
        const uint32_t kind = KIND_RValue(&args[0]);
        if (kind != VALUE_UNDEFINED && kind != VALUE_NULL) {
            F_JSToObject(result, self, other, argc, args);
            return;
        }
    }
    JS_NewOrdinaryObject(&result);
}

void F_JSObjectConstructor_Internal(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) {
        switch (KIND_RValue(&args[0])) {
            case VALUE_REAL:
            case VALUE_STRING:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
                if (F_JS_ToObject(result, &args[0]) != 0) JSThrowTypeError("Could not convert argument to new Object");
                return;
            case VALUE_OBJECT:
                SetCopy(result, args[0]);
                return;
            default:
                break;
        }
    }
    JS_NewOrdinaryObject(&result);
}

// ---------------------------------------------------------------------------
// The functions on the constructor

void F_JS_Object_getPrototypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    if (obj->m_pPrototype != nullptr) SetObject(result, obj->m_pPrototype);
    else SetNull(result);
}

void F_JS_Object_isExtensible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    SetBool(result, obj->IsExtensible());
}

void F_JS_Object_preventExtensions(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    obj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetCopy(result, args[0]);
}

void F_JS_Object_seal(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr || !RestrictOwnProperties(obj, RVALUE_FLAG_CONFIGURABLE)) return;
    obj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetCopy(result, args[0]);
}

void F_JS_Object_freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr || !RestrictOwnProperties(obj, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE)) return;
    obj->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetCopy(result, args[0]);
}

void F_JS_Object_isSealed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    SetBool(result, TestOwnProperties(obj, false));
}

void F_JS_Object_isFrozen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    SetBool(result, TestOwnProperties(obj, true));
}

void F_JS_Object_getOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    OwnedValue name;
    const int status = PropertyName(name, argc, args, 1);
    if (status == 2) return;
    if (status != 0) {
        JSThrowTypeError("Could not convert property name to a string");
        return;
    }
    OwnedValue property;
    JS_GetOwnProperty(obj, &property, TextOf(name));
    F_JS_FromPropertyDescriptor(&result, &property);
}

void F_JS_Object_defineProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    OwnedValue name;
    const int status = PropertyName(name, argc, args, 1);
    if (status == 2) return;
    if (status != 0) {
        JSThrowTypeError(kNoMessage);
        return;
    }
    RValue attributes = ArgumentOrUndefined(argc, args, 2);
    QXRValue desc;
    if (F_JS_ToPropertyDescriptor(&desc, &attributes) != 0 ||
        JS_DefineOwnProperty(obj, TextOf(name), &desc, true) == 2) {
        JSThrowTypeError(kNoMessage);
        return;
    }
    SetCopy(result, args[0]);
}

void F_JS_Object_defineProperties(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    RValue properties = ArgumentOrUndefined(argc, args, 1);
    if (!DefineProperties(obj, properties)) return;
    SetCopy(result, args[0]);
}

void F_JS_Object_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const uint32_t kind = argc > 0 ? KIND_RValue(&args[0]) : VALUE_UNSET;
    const bool isObject = kind == VALUE_OBJECT && args[0].pObj != nullptr;
    if (!isObject && kind != VALUE_NULL) {
        JSThrowTypeError(kNoMessage);
        return;
    }
    // The prototype is read before result is written: result may be args[0].
    QXObjectBase* prototype = isObject ? args[0].pObj : nullptr;
    RValue properties = ArgumentOrUndefined(argc, args, 1);
    OwnedValue made;
    QXObjectBase* obj = JS_NewOrdinaryObject(&made);
    obj->m_pPrototype = prototype;
    if (prototype != nullptr) DeterminePotentialRoot(obj, prototype);
    if (argc >= 2) DefineProperties(obj, properties);
    SetCopy(result, made);
}

void F_JS_Object_getOwnPropertyNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    ListNames(result, obj, 0);
}

void F_JS_Object_keys(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = ObjectArgument(argc, args);
    if (obj == nullptr) return;
    ListNames(result, obj, RVALUE_FLAG_ENUMERABLE);
}

// ---------------------------------------------------------------------------
// The Object prototype's methods

void F_JS_Object_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    const QXObjectBase* obj = AsObject(self);
    const char* className = obj != nullptr && obj->m_className != nullptr ? obj->m_className : "";
    const std::string text = std::string("[object ") + className + "]";
    RValue made = MakeStringValue(text.c_str());
    FREE_RValue(&result);
    result = made;
}

void F_JS_Object_prototype_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = AsObject(self);
    OwnedValue fn;
    if (obj != nullptr) JS_GetProperty(obj, &fn, "toString");
    // JS_IsCallable reports a kind that is neither primitive nor object.
    if (KIND_RValue(&fn) == VALUE_UNSET || !JS_IsCallable(fn)) {
        JSThrowTypeError(kNoMessage);
        return;
    }
    ConversionLevel level;
    if (level.Entered()) Call_RValue(obj, &result, &fn, 0, nullptr);
}

void F_JS_Object_prototype_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    SetObject(result, AsObject(self));
}

void F_JS_Object_prototype_hasOwnProperty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = AsObject(self);
    OwnedValue name;
    bool found = false;
    if (PropertyName(name, argc, args, 0) == 0 && obj != nullptr) {
        OwnedValue property;
        JS_GetOwnProperty(obj, &property, TextOf(name));
        found = KIND_RValue(&property) != VALUE_UNSET;
    }
    SetBool(result, found);
}

void F_JS_Object_prototype_isPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (argc < 1 || KIND_RValue(&args[0]) != VALUE_OBJECT || args[0].pObj == nullptr) {
        SetNumber(result, 0.0);
        return;
    }
    const QXObjectBase* obj = AsObject(self);
    bool found = false;
    for (const QXObjectBase* p = args[0].pObj->m_pPrototype; p != nullptr && !found; p = p->m_pPrototype)
        found = p == obj;
    SetBool(result, found);
}

void F_JS_Object_prototype_propertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    QXObjectBase* obj = AsObject(self);
    OwnedValue name;
    bool enumerable = false;
    if (PropertyName(name, argc, args, 0) == 0 && obj != nullptr) {
        OwnedValue property;
        JS_GetOwnProperty(obj, &property, TextOf(name));
        const uint32_t kind = KIND_RValue(&property);
        enumerable = kind != VALUE_UNSET && kind != VALUE_UNDEFINED && (property.flags & RVALUE_FLAG_ENUMERABLE) != 0;
    }
    SetNumber(result, enumerable ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Hooks

void F_JSNewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    OwnedValue made;
    QXObjectBase* obj = JS_NewOrdinaryObject(&made);
    {
        ContextScope scope(obj);
        for (int i = 0; i + 1 < argc; i += 2) {
            if (KIND_RValue(&args[i]) != VALUE_STRING) continue;
            RValue* slot = JS_SlotValue(obj, g_pfnPropertySlot(obj, TextOf(args[i]), true));
            if (slot == nullptr) continue;
            RValue copy;
            COPY_RValue(&copy, &args[i + 1]);  // first: the value may be what the slot holds
            FREE_RValue(slot);
            MOVE_RValue(slot, &copy);
            slot->flags = kAllAttributes;
        }
    }
    SetCopy(result, made);  // last: result may be one of the arguments
}

void F_JSThis(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    FREE_RValue(&result);
    result.pObj = AsObject(self);
    result.kind = VALUE_OBJECT;
}

void F_JSOther(RValue& result, CInstance*, CInstance* other, int, RValue*)
{
    FREE_RValue(&result);
    result.pObj = AsObject(other);
    result.kind = VALUE_OBJECT;
}

void F_JSNull(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetNull(result);
}

void F_JSGlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    FREE_RValue(&result);
    result.pObj = g_pScopeHead;
    result.kind = VALUE_OBJECT;
}

void F_JSDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) {
        FREE_RValue(&args[0]);
        SET_Undefined(&args[0]);
    }
    FREE_RValue(&result);
    SET_Undefined(&result);
}
