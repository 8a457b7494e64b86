// The generational collector in a steady game loop: 100,000 live objects
// (a tree of four children per node, hung from the global object, each
// node with a number property), and every step 10,000 new objects, of
// which 100 replace leaves of the tree (the replaced leaves become garbage)
// and the rest are dropped at once; each step starts with DoGenerationalGC,
// as the game step does, with the worker thread releasing dead objects.
//
// One benchmark iteration is one step. Counters:
//   made_per_s      objects made per second of the loop
//   collected_per_s objects found dead per second of the loop
//   max_gc_pause_ms longest DoGenerationalGC of any step (the main thread's
//                   pause, including any wait for the worker)
//   mean_gc_pause_ms, max_step_ms (the whole step: collection and making)
// Its loop is the 100,000 case of bench_gc_pause, which bench/compare_gc.sh
// runs beside the same loop in Lua 5.4.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "code/variable_names.h"
#include "object/gc_collect.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/slot_table.h"
#include "value/memory_manager.h"

namespace {

constexpr int kLive = 100000;
constexpr int kNewPerStep = 10000;
constexpr int kReplacedPerStep = 100;
constexpr int kWarmSteps = 50;

const char* const kChild[4] = {"c0", "c1", "c2", "c3"};

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A node: an object with a number property.
QXObjectBase* NewNode(double value)
{
    QXObjectBase* obj = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    obj->Add("v", value, 7);
    return obj;
}

struct Loop {
    std::vector<QXObjectBase*> nodes;  // the tree, node k's children are 4k+1 .. 4k+4
    uint32_t random = 12345;

    uint32_t Next()
    {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    }

    void Build(QXObjectBase* global)
    {
        nodes.reserve(kLive);
        for (int k = 0; k < kLive; ++k) {
            nodes.push_back(NewNode(k));
            if (k == 0)
                global->Add("tree", nodes[0], 7);
            else
                nodes[static_cast<size_t>((k - 1) / 4)]->Add(kChild[(k - 1) % 4], nodes.back(), 7);
        }
    }

    // One step's making: leaves replaced (the old ones become garbage), and
    // short-lived objects linked in pairs and dropped.
    void Make()
    {
        for (int i = 0; i < kReplacedPerStep; ++i) {
            const int k = kLive - 1 - static_cast<int>(Next() % (kLive / 2));  // a leaf: no children
            QXObjectBase* fresh = NewNode(k);
            nodes[static_cast<size_t>((k - 1) / 4)]->Add(kChild[(k - 1) % 4], fresh, 7);
            nodes[static_cast<size_t>(k)] = fresh;
        }
        for (int i = kReplacedPerStep; i < kNewPerStep; i += 2) {
            QXObjectBase* a = NewNode(i);
            QXObjectBase* b = NewNode(i + 1);
            a->Add("c0", b, 7);
        }
    }
};

void BM_GenerationalSteadyLoop(benchmark::State& state)
{
    // The memory manager's buckets on, as the runner starts them before a
    // game runs: objects come from them there.
    MemoryManager::Init();
    for (const char* name : {"v", "c0", "c1", "c2", "c3", "tree"}) Code_Variable_FindAlloc_Slot_From_Name(nullptr, name);
    g_fJSGarbageCollection = true;
    QXObjectBase* global = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    global->m_generation = 3;
    g_pGlobal = global;
    g_pScopeHead = global;
    g_GCGens[3].AddRoot(global);
    StartGCThread();

    Loop loop;
    loop.Build(global);
    for (int i = 0; i < kWarmSteps; ++i) {
        DoGenerationalGC();
        loop.Make();
    }

    double maxPause = 0.0;
    double sumPause = 0.0;
    double maxStep = 0.0;
    int64_t collected = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DoGenerationalGC();
        const auto collectedAt = std::chrono::steady_clock::now();
        loop.Make();
        const auto end = std::chrono::steady_clock::now();
        const double pause = Ms(collectedAt - start);
        maxPause = std::max(maxPause, pause);
        sumPause += pause;
        maxStep = std::max(maxStep, Ms(end - start));
        for (const CGCGeneration& gen : g_GCGens)
            if (gen.m_lastCollectionFrame == g_GCframe - 1) collected += gen.m_lastFreed;
        ++steps;
    }

    state.counters["made_per_s"] = benchmark::Counter(static_cast<double>(steps) * kNewPerStep, benchmark::Counter::kIsRate);
    state.counters["collected_per_s"] = benchmark::Counter(static_cast<double>(collected), benchmark::Counter::kIsRate);
    state.counters["max_gc_pause_ms"] = maxPause;
    state.counters["mean_gc_pause_ms"] = steps > 0 ? sumPause / static_cast<double>(steps) : 0.0;
    state.counters["max_step_ms"] = maxStep;
    state.counters["live_objects"] = g_slotObjects.m_count;

    StopGCThread();
    g_fJSGarbageCollection = false;
    FINALIZE_ObjectRuntime();
}
BENCHMARK(BM_GenerationalSteadyLoop)->Iterations(400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
