// The object runtime's hot paths: making and freeing objects through the
// free list, defining and reading properties (pooled values in the property
// map), and the write barrier's common case.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "code/variable_names.h"
#include "object/gc_context.h"
#include "object/object_base.h"

namespace {

// Property names with slot ids; made once.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 16; ++i) {
            n.push_back("prop" + std::to_string(i));
            Code_Variable_FindAlloc_Slot_From_Name(nullptr, n.back().c_str());
        }
        return n;
    }();
    return names;
}

// Alloc and Free of a plain object with four number properties: after the
// first round both the object and its values come from free lists.
void BM_AllocAddFree(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    for (auto _ : state) {
        QXObjectBase* obj = QXObjectBase::Alloc(0, 0xFFFFFF, false);
        for (int i = 0; i < 4; ++i) obj->Add(names[static_cast<size_t>(i)].c_str(), static_cast<double>(i), 7);
        QXObjectBase::Free(obj);
    }
    state.SetItemsProcessed(state.iterations());
    FINALIZE_ObjectRuntime();
}
BENCHMARK(BM_AllocAddFree);

// Reading a property by slot id from the property map.
void BM_InternalGetQXVar(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    QXObjectBase* obj = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    for (const std::string& name : names) obj->Add(name.c_str(), 1.0, 7);
    const int slot = Code_Variable_Find_Slot_From_Name(obj, names[7].c_str());
    for (auto _ : state) benchmark::DoNotOptimize(obj->InternalGetQXVar(slot));
    FINALIZE_ObjectRuntime();
}
BENCHMARK(BM_InternalGetQXVar);

// An object stored into an object of the same generation: no root set
// changes, only the comparisons.
void BM_BarrierSameGeneration(benchmark::State& state)
{
    g_fJSGarbageCollection = true;
    QXObjectBase* a = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    QXObjectBase* b = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    for (auto _ : state) {
        DeterminePotentialRoot(a, b);
        benchmark::ClobberMemory();
    }
    g_fJSGarbageCollection = false;
    FINALIZE_ObjectRuntime();
}
BENCHMARK(BM_BarrierSameGeneration);

// A young object stored into an old one, the entry already present.
void BM_BarrierOldHoldsYoung(benchmark::State& state)
{
    g_fJSGarbageCollection = true;
    QXObjectBase* old = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    QXObjectBase* young = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    old->m_generation = 3;
    for (auto _ : state) {
        DeterminePotentialRoot(old, young);
        benchmark::ClobberMemory();
    }
    g_fJSGarbageCollection = false;
    FINALIZE_ObjectRuntime();
}
BENCHMARK(BM_BarrierOldHoldsYoung);

}  // namespace
