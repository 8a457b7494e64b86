// json_decode and json_encode of a 10 MB document of nested maps and
// lists (numbers, strings, booleans, null), through the built-in bodies
// game code calls. The document is read from the file named by
// BENCH_JSON_FILE when set (compare_data_python.sh passes the one Python
// reads too), else made here by the same rule as compare_data_python.py.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "data/builtins_json.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

// Records until the text passes 10 MB: each a map with an id, a name, a
// score, a flag, a list of tags with a null, a nested map and a null.
std::string MakeDocument()
{
    std::string text = "{\"records\": [";
    for (int i = 0; text.size() < 10u * 1024 * 1024; ++i) {
        if (i > 0) text += ", ";
        char record[320];
        std::snprintf(record, sizeof record,
                      "{\"id\": %d, \"name\": \"record %d\", \"score\": %d.5, \"active\": %s, "
                      "\"tags\": [\"t%d\", \"u%d\", null], \"pos\": {\"x\": %d, \"y\": %d.25}, \"none\": null}",
                      i, i, i % 1000, i % 2 == 0 ? "true" : "false", i % 7, i % 11, i % 640, i % 480);
        text += record;
    }
    text += "], \"version\": 3}";
    return text;
}

const std::string& Document()
{
    static const std::string text = [] {
        const char* path = std::getenv("BENCH_JSON_FILE");
        if (path == nullptr || path[0] == '\0') return MakeDocument();
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }();
    return text;
}

// The memory manager's buckets on, as in a running game: without them
// every small block is a locked, tracked large block.
void StartMemoryManager()
{
    static const bool started = (MemoryManager::Init(), true);
    (void)started;
}

double DecodeOnce(const std::string& text)
{
    StartMemoryManager();
    QXRValue arg(text.c_str());
    QXRValue result;
    F_JsonDecode(result, nullptr, nullptr, 1, &arg);
    return result.val;
}

void BM_JsonDecode10MB(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        const double id = DecodeOnce(text);
        if (id < 0) {
            state.SkipWithError("the document did not decode");
            break;
        }
        state.PauseTiming();
        DsMaps().Destroy(static_cast<int>(id));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonDecode10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Cold: the first decode of the process and the free of what it made, both
// timed, once (compare_data_python.sh runs a fresh process a round, as
// Python's json.loads and the drop of its result there).
void BM_JsonDecodeFreeCold10MB(benchmark::State& state)
{
    const std::string& text = Document();
    StartMemoryManager();  // started before the runner loads a game
    for (auto _ : state) {
        const double id = DecodeOnce(text);
        if (id < 0) {
            state.SkipWithError("the document did not decode");
            break;
        }
        DsMaps().Destroy(static_cast<int>(id));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// The free alone: the destruction of a decoded document (decoded outside
// the timing).
void BM_JsonFree10MB(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        state.PauseTiming();
        const double id = DecodeOnce(text);
        state.ResumeTiming();
        if (id < 0) {
            state.SkipWithError("the document did not decode");
            break;
        }
        DsMaps().Destroy(static_cast<int>(id));
    }
}
BENCHMARK(BM_JsonFree10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_JsonDecodeFreeCold10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_JsonEncode10MB(benchmark::State& state)
{
    const std::string& text = Document();
    const double id = DecodeOnce(text);
    if (id < 0) {
        state.SkipWithError("the document did not decode");
        return;
    }
    QXRValue arg(id);
    size_t length = 0;
    for (auto _ : state) {
        QXRValue result;
        F_JsonEncode(result, nullptr, nullptr, 1, &arg);
        length = result.pRefString != nullptr ? static_cast<size_t>(result.pRefString->size()) : 0;
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
    DsMaps().Destroy(static_cast<int>(id));
}
BENCHMARK(BM_JsonEncode10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
