// Collection pauses per game step at three heap sizes: 10,000, 100,000 and
// 1,000,000 live objects (a tree of four children per node hung from the
// global object, each node with a number property). Every step starts with
// DoGenerationalGC, as the game step does (the incremental collector, with
// its usual budget per step), with the worker thread
// releasing dead objects, and then makes 10,000 objects: 100 replace
// leaves of the tree (the old leaves become garbage), the rest are linked
// in pairs and dropped. The memory manager is started first, and the C heap
// keeps what it frees for the next step, as the runner sets both up before
// its first frame.
//
// One benchmark iteration is one step. Counters:
//   made_per_s        objects made per second of the loop
//   max_gc_pause_ms   longest DoGenerationalGC of any step (processor time
//                     of the process, the worker's included)
//   p99_gc_pause_ms   its 99th percentile over the steps
//   max_step_ms       longest whole step (collection and making)
//   p99_step_ms       its 99th percentile
//   main_max_gc_pause_ms, main_p99_gc_pause_ms, main_max_step_ms
//                     the same on the processor time of the game's thread
//                     alone (the worker's share left out)
// bench/compare_gc.sh runs it beside the same loop in Lua 5.4.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <vector>

#include "code/variable_names.h"
#include "object/gc_collect.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "object/slot_table.h"
#include "platform/memory.h"
#include "value/memory_manager.h"

namespace {

constexpr int kNewPerStep = 10000;
constexpr int kReplacedPerStep = 100;
constexpr int kWarmSteps = 50;

const char* const kChild[4] = {"c0", "c1", "c2", "c3"};

// The processor time of the whole process (every thread), the clock
// Lua's os.clock reads: both sides are timed alike however loaded the
// machine is.
double NowMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The processor time of the calling thread alone: the game's thread, without
// the worker's share. Lua has one thread, so its os.clock is both.
double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1000.0 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e6;
}

// The value below which 99% of the figures lie (nearest rank).
double Percentile99(std::vector<double> figures)
{
    if (figures.empty()) return 0.0;
    std::sort(figures.begin(), figures.end());
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(figures.size())));
    return figures[std::min(figures.size(), std::max<size_t>(rank, 1)) - 1];
}

QXObjectBase* NewNode(double value)
{
    QXObjectBase* obj = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    obj->Add("v", value, 7);
    return obj;
}

struct Loop {
    int live = 0;
    std::vector<QXObjectBase*> nodes;  // node k's children are 4k+1 .. 4k+4
    uint32_t random = 12345;

    uint32_t Next()
    {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    }

    void Build(QXObjectBase* global)
    {
        nodes.reserve(static_cast<size_t>(live));
        for (int k = 0; k < live; ++k) {
            nodes.push_back(NewNode(k));
            if (k == 0)
                global->Add("tree", nodes[0], 7);
            else
                nodes[static_cast<size_t>((k - 1) / 4)]->Add(kChild[(k - 1) % 4], nodes.back(), 7);
        }
    }

    void Make()
    {
        for (int i = 0; i < kReplacedPerStep; ++i) {
            // A leaf (no children): the upper half of the tree's indices.
            const int k = live - 1 - static_cast<int>(Next() % static_cast<uint32_t>(live / 2));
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

void BM_GCPausePerStep(benchmark::State& state)
{
    static const bool started = (MemoryManager::Init(), platform::HoldFreedMemoryForFrames(), true);
    (void)started;
    for (const char* name : {"v", "c0", "c1", "c2", "c3", "tree"}) Code_Variable_FindAlloc_Slot_From_Name(nullptr, name);
    g_fJSGarbageCollection = true;
    QXObjectBase* global = QXObjectBase::Alloc(0, 0xFFFFFF, false);
    global->m_generation = 3;
    g_pGlobal = global;
    g_pScopeHead = global;
    g_GCGens[3].AddRoot(global);
    StartGCThread();

    Loop loop;
    loop.live = static_cast<int>(state.range(0));
    loop.Build(global);
    for (int i = 0; i < kWarmSteps; ++i) {
        DoGenerationalGC();
        loop.Make();
    }

    std::vector<double> pauses;
    std::vector<double> stepTimes;
    std::vector<double> mainPauses;
    std::vector<double> mainStepTimes;
    const double begun = NowMs();
    for (auto _ : state) {
        const double start = NowMs();
        const double mainStart = ThreadMs();
        DoGenerationalGC();
        const double collectedAt = NowMs();
        const double mainCollectedAt = ThreadMs();
        loop.Make();
        const double end = NowMs();
        const double mainEnd = ThreadMs();
        pauses.push_back(collectedAt - start);
        stepTimes.push_back(end - start);
        mainPauses.push_back(mainCollectedAt - mainStart);
        mainStepTimes.push_back(mainEnd - mainStart);
    }
    const double seconds = (NowMs() - begun) / 1000.0;

    const double steps = static_cast<double>(pauses.size());
    state.counters["made_per_s"] = seconds > 0.0 ? steps * kNewPerStep / seconds : 0.0;
    state.counters["max_gc_pause_ms"] = pauses.empty() ? 0.0 : *std::max_element(pauses.begin(), pauses.end());
    state.counters["p99_gc_pause_ms"] = Percentile99(pauses);
    state.counters["max_step_ms"] = stepTimes.empty() ? 0.0 : *std::max_element(stepTimes.begin(), stepTimes.end());
    state.counters["p99_step_ms"] = Percentile99(stepTimes);
    state.counters["main_max_gc_pause_ms"] =
        mainPauses.empty() ? 0.0 : *std::max_element(mainPauses.begin(), mainPauses.end());
    state.counters["main_p99_gc_pause_ms"] = Percentile99(mainPauses);
    state.counters["main_max_step_ms"] =
        mainStepTimes.empty() ? 0.0 : *std::max_element(mainStepTimes.begin(), mainStepTimes.end());
    state.counters["live_objects"] = g_slotObjects.m_count;

    StopGCThread();
    g_fJSGarbageCollection = false;
    FINALIZE_ObjectRuntime();
}
BENCHMARK(BM_GCPausePerStep)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
