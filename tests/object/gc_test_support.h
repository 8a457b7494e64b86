#pragma once
// Shared set-up of the collector tests: the collector on, a global object
// in generation 3 as the loader makes it, the rooms' and containers' roots
// installed, and helpers that build object graphs the way game code does.
#include <initializer_list>
#include <vector>

#include "data/ds_tables.h"
#include "object/gc_collect.h"
#include "object/property.h"
#include "object_test_support.h"
#include "room/room.h"
#include "runtime/gc_roots.h"
#include "runtime/run_state.h"
#include "value/array.h"

namespace gc_test {

using object_test::ObjectValue;

// The selves a native dispose function was called with.
inline std::vector<QXObjectBase*>& DisposeCalls()
{
    static std::vector<QXObjectBase*> calls;
    return calls;
}

inline void RecordDispose(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    DisposeCalls().push_back(reinterpret_cast<QXObjectBase*>(self));
}

// A plain object whose properties the runtime's [[Get]] finds.
inline QXObjectBase* NewObject()
{
    QXObjectBase* obj = QXObjectBase::Alloc(0, VALUE_UNSET, false);
    obj->m_getOwnProperty = &JS_DefaultGetOwnProperty;
    return obj;
}

// A function object with a native body.
inline CScriptRef* NewFunction(TRoutine body = &RecordDispose)
{
    RValue v = object_test::Unset();
    auto* fn = static_cast<CScriptRef*>(QXSetScriptRef(&v));
    fn->m_callCppBuiltin = body;
    return fn;
}

// Stores obj into holder's property name, as a script assignment does.
inline void Hold(QXObjectBase* holder, const char* name, QXObjectBase* obj) { holder->Add(name, obj, 7); }

// Stores value into holder's property, with holder as the barrier's
// container, and drops the caller's reference.
inline void HoldValue(QXObjectBase* holder, const char* name, RValue value)
{
    holder->Add(name, value, 7);
    FREE_RValue(&value);
}

// A one-row array of copies of cells, written with container on the
// context stack as the interpreter's setters do.
inline RValue ArrayOf(std::initializer_list<RValue> cells, QXObjectBase* container)
{
    RValue array = object_test::Unset();
    PushContextStack(container);
    int i = 0;
    for (const RValue& cell : cells) {
        RValue* target = ARRAY_LVAL_RValue(&array, i++);
        FREE_RValue(target);
        COPY_RValue(target, &cell);
    }
    PopContextStack();
    return array;
}

inline bool Alive(const QXObjectBase* obj)
{
    return obj->m_slotIndex >= 0 && g_slotObjects.Get(obj->m_slotIndex) == obj;
}

class CollectorTest : public object_test::ObjectRuntimeTest {
protected:
    void SetUp() override
    {
        ObjectRuntimeTest::SetUp();
        g_fJSGarbageCollection = true;
        InstallGCRootHooks();
        DisposeCalls().clear();
        m_global = QXObjectBase::Alloc(0, VALUE_UNSET, false);
        m_global->m_generation = 3;
        g_pGlobal = m_global;
        g_pScopeHead = m_global;
        g_GCGens[3].AddRoot(m_global);
    }
    void TearDown() override
    {
        StopGCThread();
        FINALIZE_DataStructures();
        ObjectRuntimeTest::TearDown();
    }

    QXObjectBase* m_global = nullptr;
};

}  // namespace gc_test
