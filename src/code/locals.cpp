#include "code/locals.h"

#include "object/object_base.h"
#include "value/hash_map.h"
#include "value/rvalue.h"

QXObjectBase* QXAllocLocalStackNew(int count)
{
    QXObjectBase* locals =
        QXObjectBase::Alloc(static_cast<unsigned>(count > 0 ? count : 0), static_cast<int>(VALUE_UNSET), true);
    locals->m_className = "Locals";
    locals->m_pScopeLink = nullptr;
    return locals;
}

void QXEmptyLocals(QXObjectBase* locals)
{
    const auto empty = [](RValue* v) {
        if (v == nullptr || (KIND_RValue(v) == VALUE_UNSET && v->v64 == 0 && v->flags == 0)) return;
        FREE_RValue(v);
        v->v64 = 0;
        v->flags = 0;
        v->kind = VALUE_UNSET;
    };
    for (uint32_t i = 0; i < locals->m_capacity; ++i) {
        const RValue& v = locals->m_denseValues[i];
        // The arguments slot's "no arguments object" holds nothing, and the
        // next run would write it again.
        if (i == 0 && KIND_RValue(&v) == VALUE_OBJECT && v.pObj == nullptr) continue;
        empty(&locals->m_denseValues[i]);
    }
    if (locals->m_pPropertyMap != nullptr)
        for (auto& e : *locals->m_pPropertyMap) empty(e.m_value);
}
