// The binary buffer as game code drives it: BM_BufferWriteRead10M writes
// 10,000,000 values through the buffer_write built-in (found in the
// function table, with its id check) into a grow buffer of alignment 1 and
// initial size 1024, cycling u8, s16, s32, f32, f64 with the value i % 100
// for the integers and i * 0.5 for the floats; then seeks to the start and
// reads them all back through buffer_read, checking the sum.
// bench/compare_data_python.* does the same work with Python 3's struct.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "value/memory_manager.h"
#include "value/rvalue.h"

namespace {

constexpr int kValues = 10000000;
constexpr eBuffer_Type kCycle[] = {eBuffer_U8, eBuffer_S16, eBuffer_S32, eBuffer_F32, eBuffer_F64};

TRoutine Routine(const char* name)
{
    static const bool registered = (MemoryManager::Init(), InitBufferFunctions(), true);
    (void)registered;
    int id = -1;
    TRoutine routine = nullptr;
    if (!Code_Function_Find(name, &id)) return nullptr;
    Code_Function_GET_the_function(id, nullptr, &routine, nullptr, nullptr);
    return routine;
}

double Number(const RValue& v)
{
    switch (v.kind) {
        case VALUE_INT32: return v.v32;
        case VALUE_INT64: return static_cast<double>(v.v64);
        default: return v.val;
    }
}

void BM_BufferWriteRead10M(benchmark::State& state)
{
    const TRoutine write = Routine("buffer_write");
    const TRoutine read = Routine("buffer_read");
    const TRoutine seek = Routine("buffer_seek");
    if (write == nullptr || read == nullptr || seek == nullptr) {
        state.SkipWithError("buffer built-ins missing");
        return;
    }
    double expected = 0;
    for (int i = 0; i < kValues; ++i) expected += (i % 5) < 3 ? i % 100 : i * 0.5;

    for (auto _ : state) {
        const int id = CreateBuffer(1024, eBuffer_Format_Grow, 1);
        RValue result{};
        RValue args[3] = {};
        args[0].val = id;
        args[0].kind = VALUE_REAL;
        args[1].kind = VALUE_REAL;
        args[2].kind = VALUE_REAL;
        for (int i = 0; i < kValues; ++i) {
            const int t = i % 5;
            args[1].val = kCycle[t];
            args[2].val = t < 3 ? i % 100 : i * 0.5;
            write(result, nullptr, nullptr, 3, args);
        }
        args[1].val = eBuffer_Seek_Start;
        args[2].val = 0;
        seek(result, nullptr, nullptr, 3, args);
        double sum = 0;
        for (int i = 0; i < kValues; ++i) {
            args[1].val = kCycle[i % 5];
            read(result, nullptr, nullptr, 2, args);
            sum += Number(result);
        }
        FREE_RValue(&result);
        FreeIBuffer(id);
        if (sum != expected) {
            state.SkipWithError("the sum read back differs from the sum written");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}
BENCHMARK(BM_BufferWriteRead10M)->Unit(benchmark::kMillisecond);

}  // namespace
