#include "object/property.h"

#include "object/object_base.h"

namespace {

GetOwnPropertyFunc FindGetOwnProperty(QXObjectBase* obj)
{
    for (QXObjectBase* o = obj; o != nullptr; o = o->m_pPrototype)
        if (o->m_getOwnProperty != nullptr) return o->m_getOwnProperty;
    return nullptr;
}

}  // namespace

void JS_GetProperty(QXObjectBase* obj, RValue* out, const char* name)
{
    FREE_RValue(out);
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
    for (QXObjectBase* o = obj; o != nullptr; o = o->m_pPrototype) {
        GetOwnPropertyFunc getOwn = FindGetOwnProperty(o);
        if (getOwn == nullptr) return;  // no operation further up either
        getOwn(o, out, name);
        if (KIND_RValue(out) != VALUE_UNSET) return;
    }
}
