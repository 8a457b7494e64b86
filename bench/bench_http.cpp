// HTTP requests as a game makes them: each iteration starts a batch of GET
// requests for a 10-byte answer through the http_get built-in and runs the
// asynchronous-event pass, as the game loop runs it once a step, until every
// request has delivered its event 62 (the pass runs back to back, not at
// a frame rate, so the figure is the client's own throughput). BM_HttpGetParallel starts all 200 at
// once; BM_HttpGetOneByOne starts the next only after the last arrived.
// items_per_second is requests per second. The server is the tests' local
// HTTP server, named by HTTP_BENCH_URL (for example
// http://127.0.0.1:PORT/ten); bench/compare_http_curl.sh starts it and runs
// curl over the same requests.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "code/function_table.h"
#include "net/async_queue.h"
#include "net/builtins_http.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

constexpr int kBatch = 200;
int g_done = 0;

void Count(int number)
{
    if (number == kHttpEvent) ++g_done;
}

TRoutine HttpGet()
{
    static const bool registered = (MemoryManager::Init(), InitHttpFunctions(), true);
    (void)registered;
    int id = -1;
    TRoutine routine = nullptr;
    if (Code_Function_Find("http_get", &id)) Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    return routine;
}

bool Start(TRoutine get, const std::string& url)
{
    QXRValue arg(url.c_str());
    QXRValue result;
    get(result, nullptr, nullptr, 1, &arg);
    return result.val >= 0;
}

void RunUntil(int done)
{
    while (g_done < done) AsyncQueue_Deliver(Count);
}

void Run(benchmark::State& state, bool parallel)
{
    const char* url = std::getenv("HTTP_BENCH_URL");
    TRoutine get = HttpGet();
    if (url == nullptr || get == nullptr) {
        state.SkipWithError("set HTTP_BENCH_URL to a local server's URL (bench/compare_http_curl.sh does)");
        return;
    }
    for (auto _ : state) {
        g_done = 0;
        for (int i = 0; i < kBatch; ++i) {
            if (!Start(get, url)) {
                state.SkipWithError("HTTP_BENCH_URL is no http:// or https:// URL");
                return;
            }
            if (!parallel) RunUntil(i + 1);
        }
        RunUntil(kBatch);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_HttpGetParallel(benchmark::State& state)
{
    Run(state, true);
}
void BM_HttpGetOneByOne(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(BM_HttpGetParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpGetOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
