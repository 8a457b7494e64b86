// Event lookup: an event found on the object itself, and one found on the
// root of a four-object parent chain (the object, its parent, grandparent
// and the root, which alone defines the event).
#include <benchmark/benchmark.h>

#include "code/events.h"
#include "world/object.h"

namespace {

constexpr int kRoot = 0;
constexpr int kLeaf = 3;

// Objects 0 <- 1 <- 2 <- 3, with a step event on object 0 only.
struct Chain {
    Chain()
    {
        Object_Init();
        for (int i = kRoot; i <= kLeaf; ++i) Object_Create(i, "chain", i - 1);
        Object_Data(kRoot)->QXCreateEvent(EVENT_STEP, 0)->m_pName = "";
    }
    ~Chain() { FINALIZE_Object_Main(); }
};

void BM_FindEventDirect(benchmark::State& state)
{
    Chain chain;
    int owner = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Find_Event(kRoot, EVENT_STEP, 0, owner));
        benchmark::DoNotOptimize(owner);
    }
}
BENCHMARK(BM_FindEventDirect);

void BM_FindEventThroughFourDeepParents(benchmark::State& state)
{
    Chain chain;
    int owner = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Find_Event(kLeaf, EVENT_STEP, 0, owner));
        benchmark::DoNotOptimize(owner);
    }
}
BENCHMARK(BM_FindEventThroughFourDeepParents);

}  // namespace
