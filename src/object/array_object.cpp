// Array objects: their making, element store, "length" accessor and own
// property operations.
#include "object/array_object.h"

#include <algorithm>
#include <cstring>

#include "object/exceptions.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "value/conversion.h"
#include "value/hash_map.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

struct ContextScope {
    explicit ContextScope(QXObjectBase* obj) { PushContextStack(obj); }
    ~ContextScope() { PopContextStack(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

bool IsArray(const QXObjectBase* obj)
{
    return obj != nullptr && obj->m_className != nullptr && std::strcmp(obj->m_className, "Array") == 0;
}

void MakeUnset(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

// Slot id `id` of obj becomes an object value holding value (flags 0).
void SetSlotObject(QXObjectBase* obj, int id, QXObjectBase* value)
{
    RValue* slot = JS_SlotValue(obj, id);
    if (slot == nullptr) return;
    FREE_RValue(slot);
    slot->pObj = value;
    slot->flags = 0;
    slot->kind = VALUE_OBJECT;
    DeterminePotentialRoot(obj, value);
}

// A new Array object of n holes (n below kMaxArrayLength).
QXObjectBase* NewArrayObject(uint32_t n)
{
    QXObjectBase* array = JS_NewOrdinaryObject(nullptr);
    array->m_pPrototype = JS_Standard_Builtin_Array_Prototype;
    DeterminePotentialRoot(array, array->m_pPrototype);
    array->m_className = "Array";
    array->m_getOwnProperty = JS_Array_GetOwnProperty;
    array->m_defineOwnProperty = JS_Array_DefineOwnProperty;

    QXObjectBase* constructorHolder = JS_NewOrdinaryObject(nullptr);
    constructorHolder->Add("constructor", array, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    SetSlotObject(array, 0, constructorHolder);

    QXObjectBase* store = QXObjectBase::Alloc(n, VALUE_UNSET, true);
    // Without its block (no memory) the store still reads as n holes.
    SetSlotObject(array, 1, store);

    array->Add("length", JS_SetupPropertyLater(F_JS_Array_getLength, F_JS_Array_setLength),
               RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
    return array;
}

void HoldIn(RValue& result, QXObjectBase* obj)
{
    FREE_RValue(&result);
    result.pObj = obj;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// Resizes a store's dense block to `capacity` values; the values beyond the
// old capacity become `kind`. False when the block cannot grow.
bool ResizeStore(QXObjectBase* store, uint32_t capacity, uint32_t kind)
{
    const uint32_t old = store->m_capacity;
    auto* values = static_cast<RValue*>(
        MemoryManager::ReAlloc(store->m_denseValues, size_t{capacity} * sizeof(RValue), __FILE__, __LINE__, true));
    if (values == nullptr && capacity > 0) return false;
    for (uint32_t i = old; i < capacity; ++i) {
        MakeUnset(&values[i]);
        values[i].kind = kind;
    }
    store->m_denseValues = values;
    store->m_capacity = capacity;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

QXObjectBase* JS_ElementStore(QXObjectBase* obj)
{
    // Read without making an entry: most objects asked hold no store.
    const RValue* v = nullptr;
    if (obj->m_denseValues != nullptr && obj->m_capacity > 1) {
        v = &obj->m_denseValues[1];
    } else if (obj->m_pPropertyMap != nullptr) {
        RValue** found = obj->m_pPropertyMap->Find(1);
        if (found != nullptr) v = *found;
    }
    return v != nullptr && KIND_RValue(v) == VALUE_OBJECT ? v->pObj : nullptr;
}

bool JS_IndexName(const char* name, long* index)
{
    long value = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        // Held at the largest 32-bit long, as the game's code expects of atol.
        value = std::min(value * 10 + (*c - '0'), 2147483647L);
    }
    *index = value;
    return true;
}

// ---------------------------------------------------------------------------
// Making

QXObjectBase* F_JSNewArray_NoArguments(RValue& result, CInstance*, CInstance*, uint32_t n)
{
    if (n >= kMaxArrayLength) {
        JSThrowRangeError("NoMessage");
        return nullptr;
    }
    QXObjectBase* array = NewArrayObject(n);
    HoldIn(result, array);
    return array;
}

void F_JSNewArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const uint32_t n = argc > 0 ? static_cast<uint32_t>(argc) : 0;
    if (n >= kMaxArrayLength) {
        JSThrowRangeError("NoMessage");
        return;
    }
    QXObjectBase* array = NewArrayObject(n);
    QXObjectBase* store = JS_ElementStore(array);
    {
        ContextScope scope(store);
        for (uint32_t i = 0; i < n; ++i) {
            RValue* element = JS_SlotValue(store, static_cast<int>(i));
            if (element == nullptr) continue;
            COPY_RValue(element, &args[i]);  // the element holds nothing yet
            element->flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
        }
    }
    HoldIn(result, array);  // last: result may be one of the arguments
}

// ---------------------------------------------------------------------------
// Elements

bool SetArrayEntry(QXObjectBase* store, unsigned long index, RValue* value)
{
    ContextScope scope(store);
    if (index >= kMaxArrayLength) {
        JSThrowRangeError("NoMessage");
        return false;
    }
    // Copied first: value may be an element of this store, which growing
    // moves.
    RValue copy;
    COPY_RValue(&copy, value);

    const auto i = static_cast<uint32_t>(index);
    if (i >= store->m_capacity) {
        const uint32_t grown = std::min(std::max(store->m_capacity * 3 / 2, i + 1), kMaxArrayLength);
        if (!ResizeStore(store, grown, VALUE_UNSET)) {
            FREE_RValue(&copy);
            JSThrowRangeError("NoMessage");
            return false;
        }
    }
    if (i >= store->m_slotCount) {
        for (uint32_t j = store->m_slotCount; j < i; ++j)
            if (KIND_RValue(&store->m_denseValues[j]) == VALUE_UNSET) SET_Undefined(&store->m_denseValues[j]);
        store->m_slotCount = i + 1;
    }
    RValue* target = &store->m_denseValues[i];
    FREE_RValue(target);
    MOVE_RValue(target, &copy);
    target->flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    return true;
}

int JSArrayGet(RValue* container, RValue* index, RValue* out)
{
    if (KIND_RValue(container) != VALUE_OBJECT || container->pObj == nullptr) return 0;
    QXObjectBase* obj = container->pObj;
    if (!IsArray(obj)) {
        if (KIND_RValue(index) != VALUE_STRING || index->pRefString == nullptr) return 0;
        const char* name = index->pRefString->get();
        RValue* v = obj->FindValue(name != nullptr ? name : "");
        if (v == nullptr) return 0;
        FREE_RValue(out);
        COPY_RValue(out, v);
        return 1;
    }
    const auto i = static_cast<uint32_t>(QXGetInt32(index, 0));
    QXObjectBase* store = JS_ElementStore(obj);
    FREE_RValue(out);
    RValue* element = store != nullptr && i < store->m_slotCount ? JS_SlotValue(store, static_cast<int>(i)) : nullptr;
    if (element == nullptr) {
        SET_Undefined(out);
        return 1;
    }
    COPY_RValue(out, element);
    return 1;
}

// ---------------------------------------------------------------------------
// Property operations

void JS_Array_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    MakeUnset(out);
    long index = 0;
    if (JS_IndexName(name, &index)) {
        RValue container;
        container.pObj = obj;
        container.flags = 0;
        container.kind = VALUE_OBJECT;
        RValue number;
        number.val = static_cast<double>(index);
        number.flags = 0;
        number.kind = VALUE_REAL;
        JSArrayGet(&container, &number, out);
        return;
    }
    if (RValue* v = obj->FindValue(name)) COPY_RValue(out, v);
}

int JS_Array_DefineOwnProperty(QXObjectBase* obj, const char* name, RValue* value, bool throwFlag)
{
    long index = 0;
    if (!IsArray(obj) || !JS_IndexName(name, &index)) return JS_DefineOwnProperty_Internal(obj, name, value, throwFlag);
    QXObjectBase* store = JS_ElementStore(obj);
    if (store == nullptr) return throwFlag ? 2 : 0;
    // A refused index has thrown its RangeError already.
    return SetArrayEntry(store, static_cast<unsigned long>(index), value) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// "length"

void F_JS_Array_getLength(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    auto* obj = reinterpret_cast<QXObjectBase*>(self);  // the object runtime passes its this as self
    QXObjectBase* store = IsArray(obj) ? JS_ElementStore(obj) : nullptr;
    FREE_RValue(&result);
    result.val = store != nullptr ? static_cast<double>(store->m_slotCount) : 0.0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void F_JS_Array_setLength(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    auto* obj = reinterpret_cast<QXObjectBase*>(self);
    if (argc < 1 || !IsArray(obj)) return;
    QXObjectBase* store = JS_ElementStore(obj);
    if (store == nullptr) return;
    const uint32_t length = QXGetUint32(args, 0);
    if (length >= kMaxArrayLength) {
        JSThrowRangeError("NoMessage");
        return;
    }
    const uint32_t capacity = store->m_capacity;
    for (uint32_t i = length; i < capacity; ++i) {
        FREE_RValue(&store->m_denseValues[i]);
        MakeUnset(&store->m_denseValues[i]);
    }
    if (length != capacity && !ResizeStore(store, length, VALUE_UNDEFINED)) {
        JSThrowRangeError("NoMessage");
        return;
    }
    store->m_slotCount = length;
}
