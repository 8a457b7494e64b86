// Property access of script-visible objects: own and chain look-ups,
// [[Get]], [[HasProperty]], [[CanPut]], [[Put]], the define dispatch,
// descriptor objects and accessor calls.
#include "object/property.h"

#include <cstring>

#include "object/array_object.h"
#include "object/exceptions.h"
#include "object/function_call.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/standard_objects.h"
#include "object/type_conversion.h"
#include "value/rvalue.h"

namespace {

// A built-in variable's getter or setter, as the code layer registers them
// (PFUNC_BUILTIN_VAR of code/builtin_variables.h, which this floor cannot
// include): the instance, an array index and the value read or written.
// Its function objects keep it as a pointer value in "[[Call_Cpp_Builtin]]".
using BuiltinVariableAccessor = bool (*)(CInstance* self, int arrayIndex, RValue* value);

// Keeps obj on top of the context stack for the length of a block. The destructor pops on every
// return path, and nested scopes pop in reverse order. Copying is deleted because a copy would pop
// a second time.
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

bool IsClass(const QXObjectBase* obj, const char* name)
{
    return obj->m_className != nullptr && std::strcmp(obj->m_className, name) == 0;
}

// Gives the nearest look-up operation on the prototype chain, so an object without one of its own
// uses its prototype's. Callers still pass the object they are searching, not the one that
// supplied the operation.
GetOwnPropertyFunc FindGetOwnProperty(QXObjectBase* obj)
{
    for (QXObjectBase* o = obj; o != nullptr; o = o->m_pPrototype)
        if (o->m_getOwnProperty != nullptr) return o->m_getOwnProperty;
    return nullptr;
}

// Never returns null, unlike the look-up counterpart, so callers invoke the result directly.
DefineOwnPropertyFunc FindDefineOwnProperty(QXObjectBase* obj)
{
    for (QXObjectBase* o = obj; o != nullptr; o = o->m_pPrototype)
        if (o->m_defineOwnProperty != nullptr) return o->m_defineOwnProperty;
    return JS_DefineOwnProperty_Internal;
}

// Releases the old content first, so out must already hold a valid value; an uninitialized one
// would be freed as garbage.
void ResetToUnset(RValue* out)
{
    FREE_RValue(out);
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
}

// Own look-up into a fresh out.
void OwnLookup(QXObjectBase* obj, RValue* out, const char* name)
{
    // Without an operation on the chain out is not written, which is why callers pass it in unset:
    // unset then means not found.
    if (GetOwnPropertyFunc getOwn = FindGetOwnProperty(obj)) getOwn(obj, out, name);
}

bool IsAccessorObject(const RValue* v)
{
    // An accessor found as a property is an ordinary object value whose object has the accessor
    // kind. VALUE_ACCESSOR is a different thing, the kind SetHalf gives to the halves inside it,
    // and does not match here.
    return KIND_RValue(v) == VALUE_OBJECT && v->pObj != nullptr && v->pObj->m_kind == OBJECT_KIND_ACCESSOR;
}

bool IsFunctionValue(const RValue& v)
{
    return KIND_RValue(&v) == VALUE_OBJECT && JS_IsCallable_Object(v.pObj);
}

// The native routine of a half whose function object is not made yet, or
// null.
TRoutine LaterRoutine(QXObjectBase* accessor, int half)
{
    // The flag is tested first, so a pointer value is taken for a routine only while the accessor
    // still has unconverted halves.
    if ((accessor->m_flags & OBJECT_FLAG_HALVES_LATER) == 0) return nullptr;
    const RValue* v = JS_SlotValue(accessor, half);
    return v != nullptr && KIND_RValue(v) == VALUE_PTR ? reinterpret_cast<TRoutine>(v->ptr) : nullptr;
}

// A half (0 getter, 1 setter) of the accessor object in accessorValue
// counts as present when it is neither unset nor undefined.
bool HasHalf(const RValue* accessorValue, int half)
{
    const RValue* v = JS_SlotValue(accessorValue->pObj, half);
    if (v == nullptr) return false;
    // Presence goes by kind alone. A half still stored as a routine pointer counts, and so does
    // one that SetHalf stored with a null function, because its kind is VALUE_ACCESSOR.
    const uint32_t kind = KIND_RValue(v);
    return kind != VALUE_UNSET && kind != VALUE_UNDEFINED;
}

// The function object of a half, or null when the half holds none.
CScriptRef* HalfFunction(const RValue* accessorValue, int half)
{
    // Turns stored routine pointers into function objects first; otherwise such a half would fail
    // the kind test below and look missing. This look-up can therefore allocate.
    JS_AccessorHalves(accessorValue->pObj);
    const RValue* v = JS_SlotValue(accessorValue->pObj, half);
    if (v == nullptr) return nullptr;
    const uint32_t kind = KIND_RValue(v);
    if ((kind != VALUE_ACCESSOR && kind != VALUE_OBJECT) || !JS_IsCallable_Object(v->pObj)) return nullptr;
    return static_cast<CScriptRef*>(v->pObj);  // kind 3 objects are CScriptRef
}

// Runs one half of an accessor with self as this and argc (0 or 1)
// arguments, writing its result into out.
void CallAccessorHalf(QXObjectBase* self, CScriptRef* fn, RValue* out, int argc, RValue* args)
{
    CInstance* instance = reinterpret_cast<CInstance*>(self);  // native bodies take their this as self
    ContextScope scope(self);
    // The three kinds of body are tried in a fixed order: script, native routine, then built-in
    // variable accessor. A script function ends here even when no executor is installed, and out
    // then keeps its content.
    if (fn->m_pScript != nullptr) {
        if (g_pfnExecScriptFunction != nullptr) g_pfnExecScriptFunction(fn, self, out, argc, args);
        return;
    }
    if (fn->m_callCppBuiltin != nullptr) {
        fn->m_callCppBuiltin(*out, instance, instance, argc, args);
        return;
    }
    const RValue* pointer = fn->FindValue("[[Call_Cpp_Builtin]]");
    if (pointer == nullptr || KIND_RValue(pointer) != VALUE_PTR || pointer->ptr == nullptr) return;
    auto accessor = reinterpret_cast<BuiltinVariableAccessor>(pointer->ptr);
    // The same signature serves both directions: with no arguments the routine writes into out,
    // otherwise it reads the new value from args. The array index is fixed at 0.
    accessor(instance, 0, argc == 0 ? out : args);
}

// A new accessor object: two slots, unset default kind, no dense block.
QXObjectBase* NewAccessorObject()
{
    // The unset default kind matters: a half that is never stored must read as absent in HasHalf.
    QXObjectBase* obj = QXObjectBase::Alloc(2, VALUE_UNSET, false);
    obj->m_kind = OBJECT_KIND_ACCESSOR;
    return obj;
}

// Stores fn (or no object) into a half of an accessor object as an
// accessor value.
void SetHalf(QXObjectBase* accessor, int half, QXObjectBase* fn)
{
    RValue* v = JS_SlotValue(accessor, half);
    if (v == nullptr) return;
    FREE_RValue(v);
    v->pObj = fn;
    v->flags = 0;
    v->kind = VALUE_ACCESSOR;
    // The accessor is named as the container of the new reference, so this does not depend on what
    // is on the context stack. A null half has no reference to report.
    if (fn != nullptr) DeterminePotentialRoot(accessor, fn);
}

// The descriptor field `field` of a descriptor object: false when absent,
// else true with its raw value (a getter on it is not called) in out.
bool ReadField(QXObjectBase* descObject, const char* field, RValue* out)
{
    // The test walks the prototype chain, so inherited descriptor fields count as well. When the
    // field is absent, out keeps what an earlier read left there, and callers must not use it.
    if (!JS_HasProperty(descObject, field)) return false;
    JS_GetProperty(descObject, out, field);
    return true;
}

// A half of a descriptor object's "get" or "set": undefined or a function
// object; anything else makes the object no valid descriptor.
bool ValidHalf(const RValue& v)
{
    return KIND_RValue(&v) == VALUE_UNDEFINED || IsFunctionValue(v);
}

// Defines name on a new descriptor object with flags 7.
void DefineField(QXObjectBase* obj, const char* name, RValue value)
{
    // value is the function's own copy, so setting the flags does not touch the caller's value.
    value.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
    JS_DefineOwnProperty(obj, name, &value, false);
}

RValue BoolValue(bool b)
{
    RValue v;
    v.val = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}

// The function object of an accessor half as an object value, or undefined.
RValue HalfAsValue(const RValue* desc, int half)
{
    RValue v;
    SET_Undefined(&v);
    if (CScriptRef* fn = HalfFunction(desc, half)) {
        v.pObj = fn;
        v.kind = VALUE_OBJECT;
    }
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Look-ups

void JS_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    ResetToUnset(out);
    OwnLookup(obj, out, name);
}

void JS_GetProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    ResetToUnset(out);
    for (QXObjectBase* o = obj; o != nullptr; o = o->m_pPrototype) {
        // The operation is looked up again at each level, since a prototype may have its own. It
        // is called with o, the object being searched at that level.
        GetOwnPropertyFunc getOwn = FindGetOwnProperty(o);
        if (getOwn == nullptr) return;  // no operation further up either
        getOwn(o, out, name);
        // Only unset continues the walk. A property that holds undefined is found and hides one of
        // the same name further up.
        if (KIND_RValue(out) != VALUE_UNSET) return;
    }
}

void F_JS_Object_Get(QXObjectBase* obj, RValue* out, const char* name)
{
    JS_GetProperty(obj, out, name);
    if (!IsAccessorObject(out)) return;
    // The accessor is saved because out, which holds it, is about to become the getter's result.
    // Undefined is put there first, so a property with only a setter reads as undefined.
    RValue accessor = *out;  // an object value: nothing to release
    SET_Undefined(out);
    // The getter gets obj, where the access began, as its self, even when the accessor was found
    // on a prototype.
    if (HasHalf(&accessor, 0)) Call_Accessor_Get(obj, out, &accessor);
}

// Looks at the raw property, so no getter runs, and a property that holds undefined still counts
// as present.
bool JS_HasProperty(QXObjectBase* obj, const char* name)
{
    OwnedValue found;
    JS_GetProperty(obj, &found, name);
    return KIND_RValue(&found) != VALUE_UNSET;
}

bool JS_CanPut(QXObjectBase* obj, const char* name)
{
    {
        // An own property with a value decides alone: an accessor by its setter half, a data value
        // by its writable flag. An own value of 5 without that flag gives false even on an
        // extensible object. Unset and undefined fall through to the checks below.
        OwnedValue own;
        OwnLookup(obj, &own, name);
        const uint32_t kind = KIND_RValue(&own);
        if (kind != VALUE_UNSET && kind != VALUE_UNDEFINED) {
            if (IsAccessorObject(&own)) return HasHalf(&own, 1);
            return (own.flags & RVALUE_FLAG_WRITABLE) != 0;
        }
    }
    if (obj->m_pPrototype == nullptr) return obj->IsExtensible();
    OwnedValue inherited;
    JS_GetProperty(obj, &inherited, name);
    const uint32_t kind = KIND_RValue(&inherited);
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED || IsAccessorObject(&inherited)) return obj->IsExtensible();
    // An inherited value that is not writable also blocks the write, although storing would only
    // create an own property on obj.
    return (inherited.flags & RVALUE_FLAG_WRITABLE) != 0;
}

// ---------------------------------------------------------------------------
// Writes

void JS_Object_Put(QXObjectBase* obj, RValue* value, const char* name, bool throwFlag)
{
    // A refused write is dropped silently unless throwFlag asks for a type error.
    if (!JS_CanPut(obj, name)) {
        if (throwFlag) JSThrowTypeError("NoMessage");
        return;
    }
    OwnedValue own;
    OwnLookup(obj, &own, name);
    // The copy lets the flags be changed without altering the caller's value. It takes no
    // ownership, so it is not released here.
    RValue desc = *value;  // the define copies it
    if (KIND_RValue(&own) == VALUE_UNSET || IsAccessorObject(&own)) {
        OwnedValue found;
        // Reached when obj has no own value or an own accessor. The chain is searched for an
        // accessor, and if one is found its setter runs with obj as self and nothing is defined on
        // obj.
        JS_GetProperty(obj, &found, name);
        if (IsAccessorObject(&found)) {
            Call_Accessor_Set(obj, value, &found);
            return;
        }
        // A property created by assignment starts with all three attributes.
        desc.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
        FindDefineOwnProperty(obj)(obj, name, &desc, throwFlag);
        return;
    }
    // Overwriting keeps the existing attributes: a writable property that is not enumerable stays
    // out of enumeration after the write.
    desc.flags = own.flags;
    if (IsClass(obj, "Array")) {
        JS_Array_Put(obj, &desc, name);
    } else if (IsClass(obj, "Arguments")) {
        JS_Argument_Put(obj, &desc, name);
    } else {
        FindDefineOwnProperty(obj)(obj, name, &desc, throwFlag);
    }
}

void JS_Array_Put(QXObjectBase* obj, RValue* value, const char* name)
{
    long index = 0;
    // Only names that JS_IndexName accepts go to the element store; a name such as "length" takes
    // the ordinary define path. With no element store the value is dropped.
    if (!JS_IndexName(name, &index)) {
        FindDefineOwnProperty(obj)(obj, name, value, false);
        return;
    }
    if (QXObjectBase* store = JS_ElementStore(obj)) SetArrayEntry(store, static_cast<unsigned long>(index), value);
}

void JS_Argument_Put(QXObjectBase* obj, RValue* value, const char* name)
{
    long index = 0;
    if (!JS_IndexName(name, &index)) {
        FindDefineOwnProperty(obj)(obj, name, value, false);
        return;
    }
    ContextScope objectScope(obj);
    QXObjectBase* store = JS_ElementStore(obj);
    if (store == nullptr) return;
    // The store is pushed above obj so that it, as the direct container of the element, is on top
    // of the context stack during the assignment. Both pops happen on return, store first.
    ContextScope storeScope(store);
    RValue* element = JS_SlotValue(store, static_cast<int>(index));
    // Only an element that JS_SlotValue supplies is written; otherwise the value is dropped.
    if (element != nullptr) ASSIGN_RValue(element, value);
}

int JS_DefineOwnProperty(QXObjectBase* obj, const char* name, RValue* desc, bool throwFlag)
{
    return FindDefineOwnProperty(obj)(obj, name, desc, throwFlag);
}

int JS_DefineOwnPropertyRV(QXObjectBase* obj, RValue* nameValue, RValue* desc, bool throwFlag)
{
    // A string name is used in place, without conversion. A null string reference or null text
    // becomes the empty name.
    if (KIND_RValue(nameValue) == VALUE_STRING) {
        const char* text = nameValue->pRefString != nullptr ? nameValue->pRefString->get() : nullptr;
        return JS_DefineOwnProperty(obj, text != nullptr ? text : "", desc, throwFlag);
    }
    OwnedValue text;
    const int status = F_JS_ToString(text, nameValue);
    if (status == 2) return 0;  // a script exception is on its way
    if (status != 0 || KIND_RValue(&text) != VALUE_STRING) return throwFlag ? 2 : 0;
    // name points into the buffer held by text, which lives until this function returns and so
    // outlasts the define call.
    const char* name = text.pRefString != nullptr ? text.pRefString->get() : nullptr;
    return JS_DefineOwnProperty(obj, name != nullptr ? name : "", desc, throwFlag);
}

// ---------------------------------------------------------------------------
// Descriptors

bool JS_IsAccessorDescriptor(RValue* desc)
{
    return IsAccessorObject(desc);
}

bool JS_IsGenericDescriptor(RValue* desc)
{
    return KIND_RValue(desc) == VALUE_UNSET;
}

bool JS_IsDataDescriptor(RValue* desc)
{
    // A descriptor is a single value whose kind tells its type: unset is generic, an accessor
    // object is an accessor, and everything else, undefined included, is data. The three tests
    // exclude each other.
    return !JS_IsAccessorDescriptor(desc) && !JS_IsGenericDescriptor(desc);
}

int F_JS_ToPropertyDescriptor(RValue* out, RValue* descObject)
{
    if (KIND_RValue(descObject) != VALUE_OBJECT || descObject->pObj == nullptr) return 1;
    // The source object is taken before out is written. out is then overwritten without a release,
    // so the caller must pass one that owns nothing. A descriptor that is no object returns 1
    // above with out untouched.
    QXObjectBase* source = descObject->pObj;
    SET_Undefined(out);
    bool data = false;
    auto fail = [out] {
        FREE_RValue(out);
        SET_Undefined(out);
        return 1;
    };

    OwnedValue field;
    if (ReadField(source, "value", &field)) {
        FREE_RValue(out);
        COPY_RValue(out, &field);
        // Drops any flags that came along from the "value" field itself; the attributes of the
        // described property are collected from zero below.
        out->flags = 0;
        data = true;
    }
    static const struct {
        const char* name;
        uint32_t bit;
    } kAttributes[] = {{"enumerable", RVALUE_FLAG_ENUMERABLE},
                       {"configurable", RVALUE_FLAG_CONFIGURABLE},
                       {"writable", RVALUE_FLAG_WRITABLE}};
    for (const auto& attribute : kAttributes) {
        if (!ReadField(source, attribute.name, &field)) continue;
        if (JS_ToBoolean(field)) out->flags |= attribute.bit;
        // The mere presence of "writable" marks a data descriptor, even when it is false, so
        // {writable: false, get: f} is rejected below. "enumerable" and "configurable" fit both
        // types.
        if (attribute.bit == RVALUE_FLAG_WRITABLE) data = true;
    }
    for (int half = 0; half < 2; ++half) {
        if (!ReadField(source, half == 0 ? "get" : "set", &field)) continue;
        // Mixing is an error: {value: 1, get: f} has data set, so out goes back to undefined and 1
        // is returned.
        if (!ValidHalf(field) || data) return fail();
        // The first half found makes the accessor object and the second reuses it. Flags gathered
        // so far are carried over: {enumerable: true, get: f} ends as an object value with the
        // enumerable flag.
        if (!IsAccessorObject(out)) {
            const uint32_t flags = out->flags;
            FREE_RValue(out);
            out->pObj = NewAccessorObject();
            out->kind = VALUE_OBJECT;
            out->flags = flags;
        }
        // An explicit undefined is stored as a null function, which HasHalf counts as present,
        // unlike a field that was left out.
        SetHalf(out->pObj, half, KIND_RValue(&field) == VALUE_OBJECT ? field.pObj : nullptr);
    }
    return 0;
}

void F_JS_FromPropertyDescriptor(RValue* out, RValue* desc)
{
    const uint32_t kind = KIND_RValue(desc);
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) {
        FREE_RValue(out);
        SET_Undefined(out);
        return;
    }
    // Flags, like the halves, are saved before JS_NewOrdinaryObject replaces out.
    const uint32_t flags = desc->flags;
    const bool accessor = JS_IsAccessorDescriptor(desc);
    // The halves are read before out is overwritten: desc may be out.
    const RValue getter = accessor ? HalfAsValue(desc, 0) : RValue{};
    const RValue setter = accessor ? HalfAsValue(desc, 1) : RValue{};
    // Holds its own copy of the data value, so it survives when desc and out are the same, and is
    // released on return.
    OwnedValue value;
    if (!accessor) COPY_RValue(&value, desc);

    QXObjectBase* obj = JS_NewOrdinaryObject(out);
    if (accessor) {
        DefineField(obj, "get", getter);
        DefineField(obj, "set", setter);
    } else {
        DefineField(obj, "value", value);
        DefineField(obj, "writable", BoolValue((flags & RVALUE_FLAG_WRITABLE) != 0));
    }
    DefineField(obj, "enumerable", BoolValue((flags & RVALUE_FLAG_ENUMERABLE) != 0));
    // As an example, a data value 5 with only the enumerable flag yields value 5, writable false,
    // enumerable true and configurable false.
    DefineField(obj, "configurable", BoolValue((flags & RVALUE_FLAG_CONFIGURABLE) != 0));
}

// ---------------------------------------------------------------------------
// Accessors

void Call_Accessor_Get(QXObjectBase* self, RValue* out, RValue* accessorValue)
{
    if (!IsAccessorObject(accessorValue)) return;
    // A half still stored as a routine pointer is called directly, so a plain read never makes its
    // function object.
    if (TRoutine routine = LaterRoutine(accessorValue->pObj, 0)) {
        CInstance* instance = reinterpret_cast<CInstance*>(self);
        ContextScope scope(self);
        routine(*out, instance, instance, 0, nullptr);
        return;
    }
    CScriptRef* getter = HalfFunction(accessorValue, 0);
    if (getter == nullptr) {
        FREE_RValue(out);
        SET_Undefined(out);
        return;
    }
    CallAccessorHalf(self, getter, out, 0, nullptr);
}

void Call_Accessor_Set(QXObjectBase* self, RValue* value, RValue* accessorValue)
{
    if (!IsAccessorObject(accessorValue)) return;
    if (TRoutine routine = LaterRoutine(accessorValue->pObj, 1)) {
        CInstance* instance = reinterpret_cast<CInstance*>(self);
        ContextScope scope(self);
        // The routine needs a place for its result even when setting; this owning temporary
        // releases whatever is written there.
        QXRValue discarded;
        routine(discarded, instance, instance, 1, value);
        return;
    }
    CScriptRef* setter = HalfFunction(accessorValue, 1);
    // Without a setter function the write is ignored, and no error is raised here.
    if (setter == nullptr) return;
    QXRValue discarded;
    CallAccessorHalf(self, setter, &discarded, 1, value);
}

QXObjectBase* JS_SetupProperty(TRoutine getterFn, TRoutine setterFn)
{
    QXObjectBase* accessor = NewAccessorObject();
    // A null routine leaves its half unset, so HasHalf reports it as absent.
    if (getterFn != nullptr) SetHalf(accessor, 0, JS_NewBuiltinFunction(nullptr, getterFn, 0));
    if (setterFn != nullptr) SetHalf(accessor, 1, JS_NewBuiltinFunction(nullptr, setterFn, 0));
    return accessor;
}

QXObjectBase* JS_SetupPropertyLater(TRoutine getterFn, TRoutine setterFn)
{
    QXObjectBase* accessor = NewAccessorObject();
    const TRoutine routines[2] = {getterFn, setterFn};
    for (int half = 0; half < 2; ++half) {
        RValue* v = JS_SlotValue(accessor, half);
        if (v == nullptr || routines[half] == nullptr) continue;
        v->ptr = reinterpret_cast<void*>(routines[half]);
        v->flags = 0;
        v->kind = VALUE_PTR;
    }
    // Marks the pointers stored above as routines. Without the flag LaterRoutine and
    // JS_AccessorHalves would ignore them, and both halves would seem to have no function.
    accessor->m_flags |= OBJECT_FLAG_HALVES_LATER;
    return accessor;
}

void JS_AccessorHalves(QXObjectBase* accessor)
{
    if (accessor == nullptr || (accessor->m_flags & OBJECT_FLAG_HALVES_LATER) == 0) return;
    // Cleared before the functions are made, so the conversion runs once per accessor and later
    // calls return at the test above.
    accessor->m_flags &= ~OBJECT_FLAG_HALVES_LATER;
    for (int half = 0; half < 2; ++half) {
        const RValue* v = JS_SlotValue(accessor, half);
        if (v == nullptr || KIND_RValue(v) != VALUE_PTR) continue;
        // The pointer is read out first because SetHalf overwrites the same value with the
        // function object.
        const auto routine = reinterpret_cast<TRoutine>(v->ptr);
        SetHalf(accessor, half, JS_NewBuiltinFunction(nullptr, routine, 0));
    }
}

void F_JSNewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    QXObjectBase* accessor = NewAccessorObject();
    // The setter comes first, the getter second.
    for (int i = 0; i < 2 && i < argc; ++i) {
        const uint32_t kind = KIND_RValue(&args[i]);
        if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && JS_IsCallable_Object(args[i].pObj))
            SetHalf(accessor, 1 - i, args[i].pObj);
    }
    // The old result is released only after the arguments have been read.
    FREE_RValue(&result);
    result.pObj = accessor;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}
