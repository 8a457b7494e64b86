// Text keys in the engine's hash map, 10^6 of them: inserting into an empty
// map (growth included) and looking every key up, in insertion order and in
// a shuffled order. compare_hash_lua.sh runs compare_hash_lua.lua beside it,
// which does the same with a Lua table, and prints both in ns per key.
//
// Lookups are made two ways: with the very pointers that were inserted (the
// same text object, as a Lua lookup with an interned string is), and with the
// same texts in other buffers (a name that comes from a running program).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "value/hash_map.h"

namespace {

constexpr int kKeys = 1000000;

using TextMap = CHashMap<const char*, int, 7>;

struct Keys {
    std::vector<std::string> texts;          // "obj_variable_<i>", one buffer each
    std::vector<std::string> copies;         // the same texts, other buffers
    std::vector<const char*> inserted;       // into texts, in insertion order
    std::vector<const char*> shuffled;       // into texts, shuffled
    std::vector<const char*> copiesInOrder;  // into copies, in insertion order
    std::vector<const char*> copiesShuffled; // into copies, shuffled
};

const Keys& TheKeys()
{
    static const Keys keys = [] {
        Keys k;
        k.texts.reserve(kKeys);
        for (int i = 0; i < kKeys; ++i) k.texts.push_back("obj_variable_" + std::to_string(i));
        k.copies.reserve(kKeys);
        for (const std::string& t : k.texts) k.copies.push_back(std::string(t.c_str()));
        for (const std::string& t : k.texts) k.inserted.push_back(t.c_str());
        for (const std::string& t : k.copies) k.copiesInOrder.push_back(t.c_str());
        std::vector<int> order(kKeys);
        for (int i = 0; i < kKeys; ++i) order[static_cast<size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        for (int i : order) {
            k.shuffled.push_back(k.inserted[static_cast<size_t>(i)]);
            k.copiesShuffled.push_back(k.copiesInOrder[static_cast<size_t>(i)]);
        }
        return k;
    }();
    return keys;
}

void BM_Insert(benchmark::State& state)
{
    const Keys& k = TheKeys();
    for (auto _ : state) {
        TextMap m;
        int i = 0;
        for (const char* key : k.inserted) m.Insert(key, i++);
        benchmark::DoNotOptimize(m.Count());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

template <std::vector<const char*> Keys::*Lookups>
void BM_Get(benchmark::State& state)
{
    const Keys& k = TheKeys();
    TextMap m;
    int i = 0;
    for (const char* key : k.inserted) m.Insert(key, i++);
    const std::vector<const char*>& lookups = k.*Lookups;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const char* key : lookups) sum += *m.Find(key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// ns per key, the figure the Lua script prints.
void PerKey(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_Insert)->Name("text_keys/insert")->Apply(PerKey);
BENCHMARK(BM_Get<&Keys::inserted>)->Name("text_keys/get/insertion_order/same_pointer")->Apply(PerKey);
BENCHMARK(BM_Get<&Keys::shuffled>)->Name("text_keys/get/shuffled/same_pointer")->Apply(PerKey);
BENCHMARK(BM_Get<&Keys::copiesInOrder>)->Name("text_keys/get/insertion_order/other_buffer")->Apply(PerKey);
BENCHMARK(BM_Get<&Keys::copiesShuffled>)->Name("text_keys/get/shuffled/other_buffer")->Apply(PerKey);

}  // namespace
