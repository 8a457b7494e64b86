// small-block allocation through MemoryManager against glibc's
// malloc/free, side by side, on one and four threads: alloc+free pairs, a
// churn of ~1000 live blocks, and blocks freed on another thread than the one
// that made them (as the collector's worker thread frees values the main
// thread made). With four threads the time is wall time per operation of all
// four together, so no contention means about a quarter of the one-thread time.
#include <benchmark/benchmark.h>

#include <atomic>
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

// A ring that one thread fills and the next one empties.
struct Ring {
    static constexpr size_t kSize = 256;
    std::atomic<void*> slots[kSize] = {};
    alignas(64) std::atomic<size_t> head{0};  // next to fill, by the producer
    alignas(64) std::atomic<size_t> tail{0};  // next to empty, by the consumer

    bool Push(void* p)
    {
        size_t h = head.load(std::memory_order_relaxed);
        if (h - tail.load(std::memory_order_acquire) == kSize) return false;
        slots[h % kSize].store(p, std::memory_order_relaxed);
        head.store(h + 1, std::memory_order_release);
        return true;
    }
    void* Pop()
    {
        size_t t = tail.load(std::memory_order_relaxed);
        if (t == head.load(std::memory_order_acquire)) return nullptr;
        void* p = slots[t % kSize].load(std::memory_order_relaxed);
        tail.store(t + 1, std::memory_order_release);
        return p;
    }
};

// Each thread allocates a block and hands it to the next thread (round the
// circle), which frees it; a block the next thread has no room for yet is
// freed where it was made. One iteration is one allocation and one free.
template <class A>
void BM_FreedOnAnotherThread(benchmark::State& state)
{
    MemoryManager::Init();
    static Ring rings[4];
    const int threads = state.threads();
    const int self = state.thread_index();
    Ring& in = rings[self];
    Ring& out = rings[(self + 1) % threads];
    for (auto _ : state) {
        auto* p = static_cast<char*>(A::Alloc(48));
        p[0] = 1;
        if (!out.Push(p)) A::Free(p);
        if (void* q = in.Pop()) A::Free(q);
    }
    // Every thread has left the loop: what is left in a ring is its reader's.
    while (void* q = in.Pop()) A::Free(q);
    state.SetItemsProcessed(state.iterations());
}

// Registered so that each manager figure stands beside malloc's.
const bool g_registered = [] {
    for (int threads : {1, 4}) {
        for (int size : {16, 64, 200}) {
            benchmark::RegisterBenchmark("AllocFreePair/manager", BM_AllocFreePair<ManagerAlloc>)
                ->Arg(size)->Threads(threads)->UseRealTime();
            benchmark::RegisterBenchmark("AllocFreePair/malloc", BM_AllocFreePair<MallocAlloc>)
                ->Arg(size)->Threads(threads)->UseRealTime();
        }
        benchmark::RegisterBenchmark("Live1000/manager", BM_Live1000<ManagerAlloc>)->Threads(threads)->UseRealTime();
        benchmark::RegisterBenchmark("Live1000/malloc", BM_Live1000<MallocAlloc>)->Threads(threads)->UseRealTime();
    }
    benchmark::RegisterBenchmark("FreedOnAnotherThread/manager", BM_FreedOnAnotherThread<ManagerAlloc>)
        ->Threads(4)->UseRealTime();
    benchmark::RegisterBenchmark("FreedOnAnotherThread/malloc", BM_FreedOnAnotherThread<MallocAlloc>)
        ->Threads(4)->UseRealTime();
    return true;
}();

}  // namespace
