// Overhead of calling a built-in through the function table (the way byte
// code and compiled code reach most built-ins: an id, a bounds check, the
// record's body), against calling the same body directly.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "code/function_table.h"
#include "value/rvalue.h"

namespace {

// A trivial built-in: adds its first argument to 1. Not inlined, so the
// direct call is a real call as well.
__attribute__((noinline)) void F_AddOne(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.val = (argc > 0 ? args[0].val : 0.0) + 1.0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

void Dummy(RValue&, CInstance*, CInstance*, int, RValue*) {}

RValue Number(double d)
{
    RValue v;
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

void BM_DirectCall(benchmark::State& state)
{
    RValue arg = Number(1.0);
    RValue result = Number(0.0);
    for (auto _ : state) {
        F_AddOne(result, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectCall);

// A table of the start-up size; the body sits at the end, looked up once by
// name, then called by id as the call instruction does.
void BM_TableCall(benchmark::State& state)
{
    char name[32];
    for (int i = 0; i < 2500; ++i) {
        std::snprintf(name, sizeof(name), "builtin_%d", i);
        Function_Add(name, Dummy, 0, false);
    }
    Function_Add("add_one", F_AddOne, 1, false);
    int id = -1;
    Code_Function_Find("add_one", &id);

    RValue arg = Number(1.0);
    RValue result = Number(0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        if (id >= 0 && id < the_numb) {
            g_pFunction = &the_functions[id];
            g_pFunction->routine(result, nullptr, nullptr, 1, &arg);
            g_pFunction = nullptr;
        }
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    FINALIZE_Code_Function();
}
BENCHMARK(BM_TableCall);

}  // namespace
