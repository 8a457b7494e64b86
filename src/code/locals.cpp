#include "code/locals.h"

#include "object/object_base.h"
#include "object/slot_table.h"
#include "value/hash_map.h"
#include "value/rvalue.h"

namespace {

// A locals object a run ended with, emptied and kept for the next one that
// asks for its size: a game starts thousands of short runs a step, and each
// would otherwise make and free an object and its block of slots. Kept out
// of the slot table, so no collection can reach it meanwhile.
QXObjectBase* s_spareLocals = nullptr;

}  // namespace

QXObjectBase* QXAllocLocalStackNew(int count)
{
    const unsigned slots = static_cast<unsigned>(count > 0 ? count : 0);
    if (QXObjectBase* locals = s_spareLocals; locals != nullptr && slots > 0 && locals->m_capacity == slots &&
                                               locals->m_slotCount == slots) {
        s_spareLocals = nullptr;
        QXSlotTable_Enter(locals);
        locals->m_generation = 0;
        locals->m_creationCounter = QXObjectBase::ms_currentCounter;
        locals->m_markCounter = QXObjectBase::ms_currentCounter;
        return locals;
    }
    QXObjectBase* locals = QXObjectBase::Alloc(slots, static_cast<int>(VALUE_UNSET), true);
    locals->m_className = "Locals";
    locals->m_pScopeLink = nullptr;
    return locals;
}

bool QXKeepLocals(QXObjectBase* locals)
{
    // Only a plain locals object that nothing changed beyond its slots reads
    // as a new one once emptied.
    if (s_spareLocals != nullptr || locals == nullptr || locals->m_kind != OBJECT_KIND_PLAIN ||
        locals->m_denseValues == nullptr || locals->m_pPropertyMap != nullptr || locals->m_slotIndex < 0 ||
        locals->m_pPrototype != nullptr || locals->m_flags != OBJECT_FLAG_EXTENSIBLE ||
        locals->m_getOwnProperty != nullptr || locals->m_deleteProperty != nullptr ||
        locals->m_defineOwnProperty != nullptr || locals->m_pAllocTrace != nullptr)
        return false;
    QXEmptyLocals(locals);
    QXSlotTable_Clear(locals->m_slotIndex);
    locals->m_slotIndex = -1;
    locals->m_pScopeLink = nullptr;
    locals->m_className = "Locals";
    s_spareLocals = locals;
    return true;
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
