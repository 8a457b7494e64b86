// The default property operations: own-property read, delete and define of
// plain objects, function objects and most standard objects.
#include <cstring>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "value/make_value.h"
#include "value/object_hooks.h"
#include "value/rvalue.h"

namespace {

// Keeps obj on the context stack while values are stored into it, so that
// the write barrier charges them to obj.
struct ContextScope {
    explicit ContextScope(QXObjectBase* obj) { PushContextStack(obj); }
    ~ContextScope() { PopContextStack(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
};

bool IsClass(const QXObjectBase* obj, const char* name)
{
    return obj->m_className != nullptr && std::strcmp(obj->m_className, name) == 0;
}

GetOwnPropertyFunc FindGetOwnProperty(QXObjectBase* obj)
{
    for (QXObjectBase* o = obj; o != nullptr; o = o->m_pPrototype)
        if (o->m_getOwnProperty != nullptr) return o->m_getOwnProperty;
    return nullptr;
}

// Two numbers count as different only when both are ordered and unequal: a
// NaN on either side counts as the same value.
bool SameNumber(double a, double b)
{
    return a != a || b != b || a == b;
}

// Whether two values of the kind `kind` count as the same for a define:
// numbers (and int32 and int64 payloads, read as doubles) as above, strings
// by text, objects by identity, undefined and null always; any other kind
// never.
bool SameValueOfKind(uint32_t kind, const RValue& a, const RValue& b)
{
    switch (kind) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            return SameNumber(a.val, b.val);
        case VALUE_STRING:
            return std::strcmp(StringTextOrEmpty(a), StringTextOrEmpty(b)) == 0;
        case VALUE_OBJECT:
            return a.pObj == b.pObj;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        default:
            return false;
    }
}

// The getter (half 0) or setter (half 1) of an accessor object as stored.
bool SameAccessorHalf(QXObjectBase* a, QXObjectBase* b, int half)
{
    JS_AccessorHalves(a);
    JS_AccessorHalves(b);
    const RValue* x = JS_SlotValue(a, half);
    const RValue* y = JS_SlotValue(b, half);
    const bool xSet = x != nullptr && KIND_RValue(x) != VALUE_UNSET;
    const bool ySet = y != nullptr && KIND_RValue(y) != VALUE_UNSET;
    if (!xSet || !ySet) return xSet == ySet;
    return KIND_RValue(x) == KIND_RValue(y) && x->pObj == y->pObj;
}

// The store step: target becomes a copy of desc (references taken, an
// object passing the barrier with the context-stack top as container) with
// desc's flags. Only an old string or array is released.
void StoreDescriptor(RValue* target, const RValue* desc)
{
    RValue copy;
    COPY_RValue(&copy, desc);  // first: desc may live inside what target holds
    const uint32_t oldKind = KIND_RValue(target);
    if (oldKind == VALUE_STRING || oldKind == VALUE_ARRAY) FREE_RValue__Pre(target);
    MOVE_RValue(target, &copy);
}

}  // namespace

void JS_DefaultGetOwnProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
    if (RValue* v = obj->FindValue(name)) COPY_RValue(out, v);
}

void JS_DeleteProperty(QXObjectBase* obj, RValue* result, const char* name, bool strict)
{
    result->kind = VALUE_BOOL;
    result->flags = 0;
    result->val = 1.0;

    long index = 0;
    if (name[0] != '\0' && JS_IndexName(name, &index) && (IsClass(obj, "Array") || IsClass(obj, "Arguments"))) {
        // An element leaves an undefined value behind; the store keeps its
        // length.
        QXObjectBase* store = JS_ElementStore(obj);
        RValue* v = store != nullptr && index < static_cast<long>(store->m_slotCount)
                        ? JS_SlotValue(store, static_cast<int>(index))
                        : nullptr;
        if (v == nullptr) {
            result->val = 0.0;
            return;
        }
        FREE_RValue(v);
        SET_Undefined(v);
        return;
    }

    RValue* v = JS_SlotValue(obj, g_pfnPropertySlot(obj, name, false));
    if (v == nullptr || KIND_RValue(v) == VALUE_UNSET) return;
    if ((v->flags & RVALUE_FLAG_CONFIGURABLE) == 0) {
        if (strict) JSThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
        result->val = 0.0;
        return;
    }
    FREE_RValue(v);
    SET_Undefined(v);
    v->kind = VALUE_UNSET;
}

int JS_DefineOwnProperty_Internal(QXObjectBase* obj, const char* name, RValue* desc, bool throwFlag)
{
    ContextScope scope(obj);
    const int refuse = throwFlag ? 2 : 0;

    QXRValue current;
    current.kind = VALUE_UNSET;
    if (GetOwnPropertyFunc getOwn = FindGetOwnProperty(obj)) getOwn(obj, &current, name);

    // A property holding undefined counts as absent here.
    const uint32_t currentKind = KIND_RValue(&current);
    if (currentKind == VALUE_UNSET || currentKind == VALUE_UNDEFINED) {
        if (!obj->IsExtensible()) return refuse;
        RValue* target = JS_SlotValue(obj, g_pfnPropertySlot(obj, name, true));
        if (target != nullptr) StoreDescriptor(target, desc);
        return 1;
    }

    const uint32_t descKind = KIND_RValue(desc);
    if (descKind == VALUE_UNSET) return 1;
    if (descKind == currentKind && desc->flags == current.flags && SameValueOfKind(descKind, *desc, current))
        return 1;

    const bool configurable = (current.flags & RVALUE_FLAG_CONFIGURABLE) != 0;
    if (!configurable) {
        if ((desc->flags & RVALUE_FLAG_CONFIGURABLE) != 0) return refuse;
        if ((desc->flags & RVALUE_FLAG_ENUMERABLE) != 0 && (current.flags & RVALUE_FLAG_ENUMERABLE) == 0)
            return refuse;
    }

    uint32_t attributes = desc->flags;
    const bool currentAccessor = JS_IsAccessorDescriptor(&current);
    const bool descAccessor = JS_IsAccessorDescriptor(desc);
    if (currentAccessor != descAccessor) {
        if (!configurable) return refuse;
        // Enumerable and configurable stay only where the property had them.
        attributes &= current.flags | 0xFFFFFFFCu;
    } else if (currentAccessor) {
        // Accessor over accessor: a configurable property takes the new
        // accessor; a fixed one keeps its getter and setter, so a descriptor
        // that changes either is refused (a TypeError for the caller that
        // asked for one), never a stop of the game.
        if (!configurable && (!SameAccessorHalf(current.pObj, desc->pObj, 0) ||
                              !SameAccessorHalf(current.pObj, desc->pObj, 1)))
            return refuse;
    } else if (!configurable && (current.flags & RVALUE_FLAG_WRITABLE) == 0) {
        if ((desc->flags & RVALUE_FLAG_WRITABLE) != 0 || descKind != currentKind) return refuse;
        if (!SameValueOfKind(currentKind, *desc, current)) return refuse;
    }

    const int id = g_pfnPropertySlot(obj, name, false);
    if (id < 0) {
        obj->Add(name, *desc, static_cast<int>(attributes));
        return 1;
    }
    RValue* target = JS_SlotValue(obj, id);
    if (target == nullptr) return 1;
    StoreDescriptor(target, desc);
    target->flags = attributes;
    return 1;
}
