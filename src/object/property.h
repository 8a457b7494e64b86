#pragma once
// Property reads of script-visible objects.
//
// An object's own properties are read through its getOwnProperty
// operation: the first one set on the object or up its prototype chain.
// The default operation (the property map) comes with the object runtime;
// until then an object whose chain sets no operation has no properties.
struct RValue;
class QXObjectBase;

// The first property named name along obj's prototype chain, raw (an
// accessor property comes back as its accessor object), into out; out is
// unset when there is none. out's old payload is released.
void JS_GetProperty(QXObjectBase* obj, RValue* out, const char* name);
