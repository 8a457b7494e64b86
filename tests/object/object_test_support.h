#pragma once
// Shared set-up of the object runtime tests: every test starts with empty
// name tables, the collector off and empty root sets, and ends by freeing
// every object, the slot table, the context stack and the value pool.
#include <gtest/gtest.h>

#include "code/variable_names.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/slot_table.h"
#include "object/value_pool.h"
#include "thrown_exceptions.h"
#include "value/hash_map.h"
#include "value/rvalue.h"
#include "value_makers.h"

namespace object_test {

class ObjectRuntimeTest : public ::testing::Test {
protected:
    // A throw from native code, with no interpreter frame to catch it, is
    // recorded rather than reported as unhandled.
    test_support::ThrownExceptions m_thrown;

    void SetUp() override
    {
        g_fJSGarbageCollection = false;
        for (CGCGeneration& gen : g_GCGens) gen.ResetRoots();
    }
    void TearDown() override
    {
        test_support::ThrownExceptions::Clear();
        g_fJSGarbageCollection = false;
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
    }
};

using test_support::ObjectValue;
using test_support::Unset;

inline int SlotOf(const char* name)
{
    return Code_Variable_FindAlloc_Slot_From_Name(nullptr, name);
}

inline bool InRoots(int generation, const QXObjectBase* obj)
{
    return g_GCGens[generation].m_roots->Contains(obj->m_slotIndex);
}

inline int RootCount(int generation)
{
    return g_GCGens[generation].m_roots->Count();
}

}  // namespace object_test
