// CHashMap against std::unordered_map: inserting 10^6 keys into
// an empty map (growth included), and finding present and absent keys in a
// filled map. Integer keys (sequential and random) and text keys (the map's
// `const char*` keys against unordered_map<std::string_view, int>, both
// pointing into the same pool of texts, so neither copies strings).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "value/hash_map.h"

namespace {

// Size of each integer key set and of each text list. RandomKeys draws twice this many before
// trimming, so twice the value must still fit in an int.
constexpr int kKeys = 1000000;

// Built on the first call and kept in a function-local static, so later calls only hand back a
// reference. The benchmarks fetch their keys before the timed loop, which keeps the building out
// of the figures. The keys are 0 to 999,999 in ascending order.
const std::vector<int>& SequentialKeys() {
    static const std::vector<int> keys = [] {
        std::vector<int> k(kKeys);
        for (int i = 0; i < kKeys; ++i) k[static_cast<size_t>(i)] = i;
        return k;
    }();
    return keys;
}

// Distinct random keys.
const std::vector<int>& RandomKeys() {
    static const std::vector<int> keys = [] {
        // The fixed seed gives both maps, and every run, the same keys in the same order.
        std::mt19937 rng(117);
        std::vector<int> k;
        k.reserve(kKeys * 2);
        // The generator yields 32-bit unsigned values, so the cast also produces negative keys.
        // Drawing 2,000,000 leaves ample spare for duplicates: by chance only some hundreds of
        // pairs among 2^32 values coincide, so well over kKeys remain after unique.
        for (int i = 0; i < kKeys * 2; ++i) k.push_back(static_cast<int>(rng()));
        std::sort(k.begin(), k.end());
        k.erase(std::unique(k.begin(), k.end()), k.end());
        // Sorting was only needed for unique. Without this shuffle the resize below would keep the
        // smallest million keys, and insertion would run in ascending order.
        std::shuffle(k.begin(), k.end(), rng);
        k.resize(kKeys);
        return k;
    }();
    return keys;
}

// Random keys that are not in RandomKeys().
const std::vector<int>& MissKeys() {
    static const std::vector<int> keys = [] {
        const std::vector<int>& present = RandomKeys();
        // A sorted copy, because binary_search needs order while the shared set has to stay
        // shuffled for the other benchmarks.
        std::vector<int> sorted = present;
        std::sort(sorted.begin(), sorted.end());
        std::mt19937 rng(7);
        std::vector<int> k;
        while (static_cast<int>(k.size()) < kKeys) {
            int c = static_cast<int>(rng());
            // A candidate that is present is dropped and another drawn, so the loop runs until
            // kKeys absent ones are found. A key may occur twice in the result, which does no harm
            // as these are only looked up, never inserted.
            if (!std::binary_search(sorted.begin(), sorted.end(), c)) k.push_back(c);
        }
        return k;
    }();
    return keys;
}

// Holds both the strings and raw pointers into them. The string vectors must not grow or change
// once the pointers are taken, since a short string may keep its characters inside the string
// object itself. Copying a filled pool would leave the copy's pointers aimed at the old one.
struct TextPool {
    std::vector<std::string> texts;
    std::vector<const char*> keys;        // pointers into texts (insertion keys)
    std::vector<std::string> copies;      // same texts, other buffers (lookup keys)
    std::vector<const char*> lookupKeys;  // pointers into copies, shuffled
    std::vector<std::string> missTexts;
    std::vector<const char*> missKeys;
};

const TextPool& Texts() {
    static const TextPool pool = [] {
        TextPool p;
        p.texts.reserve(kKeys);
        for (int i = 0; i < kKeys; ++i) p.texts.push_back("obj_variable_" + std::to_string(i));
        for (const auto& t : p.texts) p.keys.push_back(t.c_str());
        // A deep copy, so each lookup key has the same text as an inserted key but another
        // address. Comparing pointers alone would find nothing; a hit needs the characters
        // compared.
        p.copies = p.texts;
        for (const auto& t : p.copies) p.lookupKeys.push_back(t.c_str());
        std::mt19937 rng(3);
        std::shuffle(p.lookupKeys.begin(), p.lookupKeys.end(), rng);
        p.missTexts.reserve(kKeys);
        // These texts share only "obj_" with the inserted ones and differ from the fifth character
        // on, so none of them can be present.
        for (int i = 0; i < kKeys; ++i) p.missTexts.push_back("obj_missing_" + std::to_string(i));
        for (const auto& t : p.missTexts) p.missKeys.push_back(t.c_str());
        // Returning the pool elides or moves it. A moved vector keeps its element storage, so the
        // pointers gathered above stay valid.
        return p;
    }();
    return pool;
}

// ---------------------------------------------------------------------------
// Integer keys

using IntMap = CHashMap<int, int, 3>;

// The key set is a template argument, a function pointer, so one body serves both the sequential
// and the random run.
template <const std::vector<int>& (*Keys)()>
void BM_CHashMap_IntInsert(benchmark::State& state) {
    const auto& keys = Keys();
    for (auto _ : state) {
        // Made afresh in every iteration, so growth from empty and the destruction at the end of
        // the body are both timed.
        IntMap m;
        for (int k : keys) m.Insert(k, k);
        benchmark::DoNotOptimize(m.Count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <const std::vector<int>& (*Keys)()>
void BM_Unordered_IntInsert(benchmark::State& state) {
    const auto& keys = Keys();
    for (auto _ : state) {
        std::unordered_map<int, int> m;
        // operator[] first creates a zero value for a new key and then assigns it.
        for (int k : keys) m[k] = k;
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <const std::vector<int>& (*Keys)()>
void BM_CHashMap_IntFindHit(benchmark::State& state) {
    const auto& keys = Keys();
    IntMap m;
    for (int k : keys) m.Insert(k, k);
    // Lookups follow a shuffled copy, so even the sequential set is not searched in insertion
    // order. The twin for unordered_map uses the same seed and hence the same order.
    std::vector<int> order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (auto _ : state) {
        int64_t sum = 0;
        // Find gives a pointer to the value, dereferenced here without a check, so every key in
        // order must have been inserted. The sum needs 64 bits: for the sequential keys it is
        // 499,999,500,000.
        for (int k : order) sum += *m.Find(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

template <const std::vector<int>& (*Keys)()>
void BM_Unordered_IntFindHit(benchmark::State& state) {
    const auto& keys = Keys();
    std::unordered_map<int, int> m;
    for (int k : keys) m[k] = k;
    std::vector<int> order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (auto _ : state) {
        int64_t sum = 0;
        // Relies on the key being present, as end() must not be dereferenced.
        for (int k : order) sum += m.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_CHashMap_IntFindMiss(benchmark::State& state) {
    const auto& keys = RandomKeys();
    const auto& miss = MissKeys();
    IntMap m;
    for (int k : keys) m.Insert(k, k);
    for (auto _ : state) {
        int64_t found = 0;
        // Adds 1 for a hit and 0 for a miss; with keys from MissKeys the total stays 0. Its use is
        // to keep the lookups from being optimised away.
        for (int k : miss) found += m.Find(k) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(miss.size()));
}

void BM_Unordered_IntFindMiss(benchmark::State& state) {
    const auto& keys = RandomKeys();
    const auto& miss = MissKeys();
    std::unordered_map<int, int> m;
    for (int k : keys) m[k] = k;
    for (auto _ : state) {
        int64_t found = 0;
        for (int k : miss) found += m.find(k) != m.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(miss.size()));
}

// Delete every key, then insert them again: the steady state of a churning
// map, without the first-touch cost of fresh blocks that insertion into an
// empty map pays while it grows.
template <const std::vector<int>& (*Keys)()>
void BM_CHashMap_IntDeleteReinsert(benchmark::State& state) {
    const auto& keys = Keys();
    IntMap m;
    for (int k : keys) m.Insert(k, k);
    for (auto _ : state) {
        // The map is emptied completely before anything goes back in, and each iteration ends with
        // it full again, so all iterations start from the same contents.
        for (int k : keys) m.Delete(k);
        for (int k : keys) m.Insert(k, k);
        benchmark::DoNotOptimize(m.Count());
    }
    // Each key counts twice, once for its deletion and once for its insertion: 2,000,000 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()) * 2);
}

template <const std::vector<int>& (*Keys)()>
void BM_Unordered_IntDeleteReinsert(benchmark::State& state) {
    const auto& keys = Keys();
    std::unordered_map<int, int> m;
    for (int k : keys) m[k] = k;
    for (auto _ : state) {
        // Erasing releases the node of each element, and the loop below allocates a new one, so
        // the allocator's work is part of this figure.
        for (int k : keys) m.erase(k);
        for (int k : keys) m[k] = k;
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()) * 2);
}

// ---------------------------------------------------------------------------
// Text keys

using TextMap = CHashMap<const char*, int, 7>;

void BM_CHashMap_TextInsert(benchmark::State& state) {
    const auto& p = Texts();
    for (auto _ : state) {
        TextMap m;
        int i = 0;
        // The value is the key's position in the pool, 0 to 999,999.
        for (const char* k : p.keys) m.Insert(k, i++);
        benchmark::DoNotOptimize(m.Count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.keys.size()));
}

void BM_Unordered_TextInsert(benchmark::State& state) {
    const auto& p = Texts();
    for (auto _ : state) {
        std::unordered_map<std::string_view, int> m;
        int i = 0;
        // Making the view measures the text's length each time, so that scan is inside the timing.
        // The map stores only the view, which is valid because the static pool outlives the map.
        for (const char* k : p.keys) m[std::string_view(k)] = i++;
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.keys.size()));
}

void BM_CHashMap_TextFindHit(benchmark::State& state) {
    const auto& p = Texts();
    TextMap m;
    int i = 0;
    for (const char* k : p.keys) m.Insert(k, i++);
    for (auto _ : state) {
        int64_t sum = 0;
        // Searches with pointers into the copies, in shuffled order. Each must be found, since the
        // result is dereferenced unchecked.
        for (const char* k : p.lookupKeys) sum += *m.Find(k);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.lookupKeys.size()));
}

void BM_Unordered_TextFindHit(benchmark::State& state) {
    const auto& p = Texts();
    std::unordered_map<std::string_view, int> m;
    int i = 0;
    for (const char* k : p.keys) m[std::string_view(k)] = i++;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const char* k : p.lookupKeys) sum += m.find(std::string_view(k))->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.lookupKeys.size()));
}

void BM_CHashMap_TextFindMiss(benchmark::State& state) {
    const auto& p = Texts();
    TextMap m;
    int i = 0;
    for (const char* k : p.keys) m.Insert(k, i++);
    for (auto _ : state) {
        int64_t found = 0;
        // Unlike the lookup keys of the hit test, the missing texts are searched in the order they
        // were made.
        for (const char* k : p.missKeys) found += m.Find(k) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.missKeys.size()));
}

void BM_Unordered_TextFindMiss(benchmark::State& state) {
    const auto& p = Texts();
    std::unordered_map<std::string_view, int> m;
    int i = 0;
    for (const char* k : p.keys) m[std::string_view(k)] = i++;
    for (auto _ : state) {
        int64_t found = 0;
        for (const char* k : p.missKeys) found += m.find(std::string_view(k)) != m.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.missKeys.size()));
}

}  // namespace

// The explicit names replace the template spellings. Both maps share the part after the first
// slash, so a filter such as IntInsert/random selects a matching pair.
BENCHMARK(BM_CHashMap_IntInsert<SequentialKeys>)->Name("CHashMap/IntInsert/sequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_IntInsert<SequentialKeys>)->Name("unordered_map/IntInsert/sequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_IntInsert<RandomKeys>)->Name("CHashMap/IntInsert/random")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_IntInsert<RandomKeys>)->Name("unordered_map/IntInsert/random")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_IntFindHit<SequentialKeys>)->Name("CHashMap/IntFindHit/sequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_IntFindHit<SequentialKeys>)->Name("unordered_map/IntFindHit/sequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_IntFindHit<RandomKeys>)->Name("CHashMap/IntFindHit/random")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_IntFindHit<RandomKeys>)->Name("unordered_map/IntFindHit/random")->Unit(benchmark::kMillisecond);
// The miss runs take no key set argument: they are fixed to RandomKeys, the set MissKeys was
// checked against.
BENCHMARK(BM_CHashMap_IntFindMiss)->Name("CHashMap/IntFindMiss/random")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_IntFindMiss)->Name("unordered_map/IntFindMiss/random")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_IntDeleteReinsert<SequentialKeys>)->Name("CHashMap/IntDeleteReinsert/sequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_IntDeleteReinsert<SequentialKeys>)->Name("unordered_map/IntDeleteReinsert/sequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_IntDeleteReinsert<RandomKeys>)->Name("CHashMap/IntDeleteReinsert/random")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_IntDeleteReinsert<RandomKeys>)->Name("unordered_map/IntDeleteReinsert/random")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_TextInsert)->Name("CHashMap/TextInsert")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_TextInsert)->Name("unordered_map/TextInsert")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_TextFindHit)->Name("CHashMap/TextFindHit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_TextFindHit)->Name("unordered_map/TextFindHit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CHashMap_TextFindMiss)->Name("CHashMap/TextFindMiss")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unordered_TextFindMiss)->Name("unordered_map/TextFindMiss")->Unit(benchmark::kMillisecond);
