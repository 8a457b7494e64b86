// The ds built-ins as game code calls them (the bodies, with their id
// checks and the map lock): 1,000,000 ds_map adds and then finds with text
// keys and with real keys; list, stack and queue push/pop per operation;
// grid region operations over a 1000 x 1000 grid.
// Text keys are found with the very values they were added with (each
// record remembers its entry), and as a game mostly finds them: with new
// strings of the same text ("key" + string(i)) in a shuffled order, made
// beforehand, and made for each find with the making timed too. Real keys
// are found in order and shuffled.
// bench/compare_ds_lua.sh runs the map cases beside the same work in Lua
// 5.4 tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "data/builtins_ds.h"
#include "data/ds_tables.h"
#include "value/builtins_string.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"
#include "value/value_ops.h"

namespace {

constexpr int kKeys = 1000000;

// The memory manager's buckets on, as in a running game.
void Start()
{
    static const bool done = (MemoryManager::Init(), true);
    (void)done;
}

const std::vector<QXRValue>& TextKeys()
{
    static const std::vector<QXRValue> keys = [] {
        std::vector<QXRValue> k;
        k.reserve(kKeys);
        for (int i = 0; i < kKeys; ++i) k.emplace_back(("key" + std::to_string(i)).c_str());
        return k;
    }();
    return keys;
}

// Not whole numbers, so that a Lua table keeps them in its hash part too.
const std::vector<QXRValue>& RealKeys()
{
    static const std::vector<QXRValue> keys = [] {
        std::vector<QXRValue> k;
        k.reserve(kKeys);
        for (int i = 0; i < kKeys; ++i) k.emplace_back(i * 1.5 + 0.25);
        return k;
    }();
    return keys;
}

// 0 .. kKeys - 1 in the shuffled order of the Lua twin: Fisher-Yates driven
// by xorshift64 from a fixed seed, the same integer steps in both.
const std::vector<int>& Shuffled()
{
    static const std::vector<int> order = [] {
        std::vector<int> o(kKeys);
        std::iota(o.begin(), o.end(), 0);
        uint64_t x = 88172645463325252u;
        for (int i = kKeys - 1; i > 0; --i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            const auto j = static_cast<size_t>((x >> 11) % static_cast<uint64_t>(i + 1));
            std::swap(o[static_cast<size_t>(i)], o[j]);
        }
        return o;
    }();
    return order;
}

double Make(void (*create)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<QXRValue> args = {})
{
    QXRValue result;
    create(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result.val;
}

void Run(void (*body)(RValue&, CInstance*, CInstance*, int, RValue*), QXRValue* args, int argc, QXRValue& result)
{
    body(result, nullptr, nullptr, argc, args);
}

void AddAll(double map, const std::vector<QXRValue>& keys)
{
    QXRValue args[3] = {map, QXRValue(), QXRValue(1.0)};
    QXRValue result;
    for (int i = 0; i < kKeys; ++i) {
        args[1] = keys[static_cast<size_t>(i)];
        Run(F_DsMapAdd, args, 3, result);
    }
}

void MapAdds(benchmark::State& state, const std::vector<QXRValue>& keys)
{
    for (auto _ : state) {
        const double map = Make(F_DsMapCreate);
        AddAll(map, keys);
        state.PauseTiming();
        FINALIZE_DataStructures();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void MapFinds(benchmark::State& state, const std::vector<QXRValue>& keys)
{
    const double map = Make(F_DsMapCreate);
    AddAll(map, keys);
    QXRValue args[2] = {map, QXRValue()};
    QXRValue result;
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) {
            args[1] = keys[static_cast<size_t>(i)];
            Run(F_DsMapFindValue, args, 2, result);
            sum += result.val;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kKeys);
    FINALIZE_DataStructures();
}

// A key as game code builds one: "key" + string(i).
QXRValue BuiltKey(const QXRValue& prefix, int i)
{
    char* digits = QXZVL_string(QXRValue(i));
    const QXRValue number(digits);
    MemoryManager::Free(digits);
    return prefix + number;
}

// Every text key found with a new string of its text, in the shuffled
// order: the find hashes and compares the text, as it does for a key read
// from a file or built anew. The strings are made (in that order) before
// each pass, untimed, since a find leaves its entry in the string's record.
void BM_MapTextKeyFindFresh(benchmark::State& state)
{
    Start();
    const double map = Make(F_DsMapCreate);
    AddAll(map, TextKeys());
    const QXRValue prefix("key");
    QXRValue args[2] = {map, QXRValue()};
    QXRValue result;
    std::vector<QXRValue> fresh;
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh.clear();
        fresh.reserve(kKeys);
        for (const int i : Shuffled()) fresh.push_back(BuiltKey(prefix, i));
        state.ResumeTiming();
        for (const QXRValue& key : fresh) {
            args[1] = key;
            Run(F_DsMapFindValue, args, 2, result);
            sum += result.val;
        }
    }
    // Every key is there with the value 1.
    if (sum != static_cast<double>(state.iterations()) * kKeys) state.SkipWithError("a fresh key was not found");
    state.SetItemsProcessed(state.iterations() * kKeys);
    FINALIZE_DataStructures();
}

// The same with each key built just before its find, the build timed too:
// the whole cost of a look-up with a computed key.
void BM_MapTextKeyBuildAndFind(benchmark::State& state)
{
    Start();
    const double map = Make(F_DsMapCreate);
    AddAll(map, TextKeys());
    const QXRValue prefix("key");
    QXRValue args[2] = {map, QXRValue()};
    QXRValue result;
    double sum = 0;
    for (auto _ : state) {
        for (const int i : Shuffled()) {
            args[1] = BuiltKey(prefix, i);
            Run(F_DsMapFindValue, args, 2, result);
            sum += result.val;
        }
    }
    if (sum != static_cast<double>(state.iterations()) * kKeys) state.SkipWithError("a built key was not found");
    state.SetItemsProcessed(state.iterations() * kKeys);
    FINALIZE_DataStructures();
}

// Every real key found in the shuffled order.
void BM_MapRealKeyFindShuffled(benchmark::State& state)
{
    Start();
    const double map = Make(F_DsMapCreate);
    AddAll(map, RealKeys());
    QXRValue args[2] = {map, QXRValue()};
    QXRValue result;
    double sum = 0;
    for (auto _ : state) {
        for (const int i : Shuffled()) {
            args[1] = i * 1.5 + 0.25;
            Run(F_DsMapFindValue, args, 2, result);
            sum += result.val;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kKeys);
    FINALIZE_DataStructures();
}

void BM_MapTextKeyAdd(benchmark::State& state) { Start(); MapAdds(state, TextKeys()); }
void BM_MapTextKeyFind(benchmark::State& state) { Start(); MapFinds(state, TextKeys()); }
void BM_MapRealKeyAdd(benchmark::State& state) { Start(); MapAdds(state, RealKeys()); }
void BM_MapRealKeyFind(benchmark::State& state) { Start(); MapFinds(state, RealKeys()); }
BENCHMARK(BM_MapTextKeyAdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapTextKeyFind)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapTextKeyFindFresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapTextKeyBuildAndFind)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapRealKeyAdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapRealKeyFind)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapRealKeyFindShuffled)->Unit(benchmark::kMillisecond)->Iterations(3);

// One push and one pop per iteration on a structure holding 1000 values.
template <typename Setup>
void PushPop(benchmark::State& state, void (*create)(RValue&, CInstance*, CInstance*, int, RValue*),
             void (*push)(RValue&, CInstance*, CInstance*, int, RValue*),
             void (*pop)(RValue&, CInstance*, CInstance*, int, RValue*), Setup popArgs)
{
    Start();
    const double id = Make(create);
    QXRValue pushArgs[2] = {id, QXRValue(1.0)};
    QXRValue result;
    for (int i = 0; i < 1000; ++i) Run(push, pushArgs, 2, result);
    for (auto _ : state) {
        Run(push, pushArgs, 2, result);
        QXRValue args[2] = {id, popArgs(id)};
        Run(pop, args, popArgs(id).kind == VALUE_UNDEFINED ? 1 : 2, result);
        benchmark::DoNotOptimize(result.val);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    FINALIZE_DataStructures();
}

QXRValue NoArg(double) { return QXRValue(); }

void BM_StackPushPop(benchmark::State& state) { PushPop(state, F_DsStackCreate, F_DsStackPush, F_DsStackPop, NoArg); }
void BM_QueueEnqueueDequeue(benchmark::State& state)
{
    PushPop(state, F_DsQueueCreate, F_DsQueueEnqueue, F_DsQueueDequeue, NoArg);
}
void BM_ListAddDeleteLast(benchmark::State& state)
{
    // The last position of a list that holds 1001 values after the add.
    PushPop(state, F_DsListCreate, F_DsListAdd, F_DsListDelete, [](double) { return QXRValue(1000.0); });
}
BENCHMARK(BM_StackPushPop);
BENCHMARK(BM_QueueEnqueueDequeue);
BENCHMARK(BM_ListAddDeleteLast);

// Region operations over a whole 1000 x 1000 grid: cells per second.
void GridRegion(benchmark::State& state, void (*body)(RValue&, CInstance*, CInstance*, int, RValue*),
                std::vector<QXRValue> extra)
{
    Start();
    const double grid = Make(F_DsGridCreate, {1000.0, 1000.0});
    std::vector<QXRValue> args = {grid};
    args.insert(args.end(), extra.begin(), extra.end());
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i].kind == VALUE_REAL && args[i].val == -1) args[i] = grid;  // the grid itself as source
    QXRValue result;
    for (auto _ : state) Run(body, args.data(), static_cast<int>(args.size()), result);
    state.SetItemsProcessed(state.iterations() * 1000 * 1000);
    FINALIZE_DataStructures();
}

void BM_GridAddRegion(benchmark::State& state) { GridRegion(state, F_DsGridAddRegion, {0.0, 0.0, 999.0, 999.0, 1.0}); }
void BM_GridGetSum(benchmark::State& state) { GridRegion(state, F_DsGridGetSum, {0.0, 0.0, 999.0, 999.0}); }
void BM_GridValueExistsMissing(benchmark::State& state)
{
    GridRegion(state, F_DsGridValueExists, {0.0, 0.0, 999.0, 999.0, 5.0});
}
void BM_GridCopyRegionOntoItself(benchmark::State& state)
{
    // A 999 x 999 region moved one cell right and down: an overlapping copy.
    GridRegion(state, F_DsGridSetGridRegion, {-1.0, 0.0, 0.0, 998.0, 998.0, 1.0, 1.0});
}
BENCHMARK(BM_GridAddRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridGetSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridValueExistsMissing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridCopyRegionOntoItself)->Unit(benchmark::kMillisecond);

}  // namespace
