#include "object/boolean_object.h"

#include <cstring>

#include "object/exceptions.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/type_conversion.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

void SetBool(RValue& result, bool b)
{
    FREE_RValue(&result);
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// The receiver when it is a Boolean object (the object runtime passes its
// this as self), else null.
QXObjectBase* BooleanReceiver(CInstance* self)
{
    auto* obj = reinterpret_cast<QXObjectBase*>(self);
    if (obj == nullptr || obj->m_className == nullptr || std::strcmp(obj->m_className, "Boolean") != 0)
        return nullptr;
    return obj;
}

}  // namespace

void F_JSBooleanCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetBool(result, argc > 0 && JS_ToBoolean(args[0]));
}

void JS_Boolean_prototype_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = BooleanReceiver(self);
    if (obj == nullptr) {
        JSThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    RValue value = MakeUnsetValue();
    JS_GetOwnProperty(obj, &value, "[[PrimitiveValue]]");
    const char* text = "unknown-bool";
    if (KIND_RValue(&value) != VALUE_UNSET) text = value.val != 0.0 ? "true" : "false";
    FREE_RValue(&value);
    QXCreateString(&result, text);
}

void JS_Boolean_prototype_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    QXObjectBase* obj = BooleanReceiver(self);
    if (obj == nullptr) {
        JSThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    RValue value = MakeUnsetValue();
    JS_GetOwnProperty(obj, &value, "[[PrimitiveValue]]");
    // Any bit of the payload counts as true.
    if (KIND_RValue(&value) != VALUE_UNSET) SetBool(result, value.v64 != 0);
    FREE_RValue(&value);
}
