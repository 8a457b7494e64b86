// small-block allocation through MemoryManager against glibc's
// malloc/free, on one and four threads. The manager serialises every call on
// one global recursive lock, so the four-thread figures show that contention.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "value/memory_manager.h"

namespace {

struct ManagerAlloc {
    static void* Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
    static void Free(void* p) { MemoryManager::Free(p); }
};

struct MallocAlloc {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

// One allocation and one free per iteration, of a fixed size.
template <class A>
void BM_AllocFreePair(benchmark::State& state)
{
    MemoryManager::Init();
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        auto* p = static_cast<char*>(A::Alloc(size));
        p[0] = 1;
        benchmark::DoNotOptimize(p);
        A::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

// ~1000 live blocks of mixed small sizes per thread; each iteration frees the
// oldest and allocates a new one in its place, so the free lists churn.
template <class A>
void BM_Live1000(benchmark::State& state)
{
    MemoryManager::Init();
    constexpr size_t kLive = 1000;
    static constexpr size_t kSizes[] = {8, 24, 16, 40, 100, 64, 12, 200, 32, 130, 56, 256, 20};
    constexpr size_t kNumSizes = sizeof(kSizes) / sizeof(kSizes[0]);
    std::vector<char*> live(kLive);
    for (size_t i = 0; i < kLive; ++i) {
        live[i] = static_cast<char*>(A::Alloc(kSizes[i % kNumSizes]));
        live[i][0] = 1;
    }
    size_t at = 0;
    size_t n = 0;
    for (auto _ : state) {
        A::Free(live[at]);
        char* p = static_cast<char*>(A::Alloc(kSizes[n % kNumSizes]));
        p[0] = 1;
        live[at] = p;
        if (++at == kLive) at = 0;
        ++n;
    }
    for (char* p : live) A::Free(p);
    state.SetItemsProcessed(state.iterations());
}

void PairArgs(benchmark::internal::Benchmark* b)
{
    b->Arg(16)->Arg(64)->Arg(200)->Threads(1)->Threads(4)->UseRealTime();
}

BENCHMARK_TEMPLATE(BM_AllocFreePair, ManagerAlloc)->Apply(PairArgs);
BENCHMARK_TEMPLATE(BM_AllocFreePair, MallocAlloc)->Apply(PairArgs);
BENCHMARK_TEMPLATE(BM_Live1000, ManagerAlloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Live1000, MallocAlloc)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
