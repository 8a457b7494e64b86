// Placeholders until the property operations are complete.
#include "object/array_object.h"
#include "object/property.h"
#include "object/object_base.h"
#include "value/rvalue.h"

// Routes own look-ups to QXObjectBase::FindValue and writes to QXObjectBase::Add, without a
// prototype walk or an accessor call. The get variants all end in JS_DefaultGetOwnProperty except
// F_JS_Object_Get, which uses JS_GetProperty. The remaining operations return constants.
void JS_DefaultGetOwnProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    // Unset goes in first, so a name without a slot id, for which FindValue gives null, reads as
    // not found.
    out->kind = VALUE_UNSET;
    if (RValue* v = obj->FindValue(name)) *out = *v;
}
void JS_DeleteProperty(QXObjectBase*, RValue* result, const char*, bool)
{
    result->kind = VALUE_BOOL;
    result->val = 0.0;
}
int JS_DefineOwnProperty_Internal(QXObjectBase* obj, const char* name, RValue* desc, bool)
{
    // The descriptor is the value itself, and its own flags become the property's attributes. Add
    // stores nothing on an object that is not extensible, yet 1 is returned then too.
    obj->Add(name, *desc, static_cast<int>(desc->flags));
    return 1;
}
void JS_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    JS_DefaultGetOwnProperty(obj, out, name);
}
void F_JS_Object_Get(QXObjectBase* obj, RValue* out, const char* name) { JS_GetProperty(obj, out, name); }
bool JS_HasProperty(QXObjectBase*, const char*) { return false; }
bool JS_CanPut(QXObjectBase*, const char*) { return false; }
void JS_Object_Put(QXObjectBase* obj, RValue* value, const char* name, bool)
{
    // 7 sets all three attribute bits: enumerable, configurable and writable.
    obj->Add(name, *value, 7);
}
void JS_Array_Put(QXObjectBase*, RValue*, const char*) {}
void JS_Argument_Put(QXObjectBase*, RValue*, const char*) {}
int JS_DefineOwnProperty(QXObjectBase* obj, const char* name, RValue* desc, bool throwFlag)
{
    return JS_DefineOwnProperty_Internal(obj, name, desc, throwFlag);
}
int JS_DefineOwnPropertyRV(QXObjectBase*, RValue*, RValue*, bool) { return 0; }
int F_JS_ToPropertyDescriptor(RValue*, RValue*) { return 1; }
void F_JS_FromPropertyDescriptor(RValue* out, RValue*) { out->kind = VALUE_UNDEFINED; }
bool JS_IsDataDescriptor(RValue*) { return true; }
bool JS_IsAccessorDescriptor(RValue*) { return false; }
bool JS_IsGenericDescriptor(RValue*) { return false; }
void Call_Accessor_Get(QXObjectBase*, RValue*, RValue*) {}
void Call_Accessor_Set(QXObjectBase*, RValue*, RValue*) {}
QXObjectBase* JS_SetupProperty(TRoutine, TRoutine) { return nullptr; }
void F_JSNewProperty(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JSNewArray(RValue&, CInstance*, CInstance*, int, RValue*) {}
bool SetArrayEntry(QXObjectBase*, unsigned long, RValue*) { return true; }
void JS_Array_GetOwnProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    JS_DefaultGetOwnProperty(obj, out, name);
}
int JS_Array_DefineOwnProperty(QXObjectBase*, const char*, RValue*, bool) { return 0; }
