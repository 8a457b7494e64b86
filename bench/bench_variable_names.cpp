// Finding the slot of an instance-variable name (the hash), as property
// access and the variable built-ins do at run time, against the linear
// search of the global names, with 2000 names of each kind; and the flat
// list as the loader fills it, every name of the compiled game looked up
// (and added when new) once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "code/variable_names.h"

namespace {

constexpr int kNames = 2000;

struct Tables {
    Tables()
    {
        Code_Variable_Init(kNames, kNames, 0);
        for (int i = 0; i < kNames; ++i) names.push_back("var_" + std::to_string(i));
        for (int i = 0; i < kNames; ++i) {
            Code_Variable_Find_Set(names[static_cast<size_t>(i)].c_str(), VARIABLE_SCOPE_INSTANCE, i);
            Code_Variable_Find_Set(names[static_cast<size_t>(i)].c_str(), VARIABLE_SCOPE_GLOBAL, i);
        }
    }
    ~Tables() { FINALIZE_Code_Variable(); }
    std::vector<std::string> names;
};

void BM_InstanceSlotFromName(benchmark::State& state)
{
    Tables tables;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Code_Variable_Find_Slot_From_Local_Name(tables.names[i].c_str()));
        i = (i + 7) % kNames;
    }
}
BENCHMARK(BM_InstanceSlotFromName);

void BM_GlobalSlotFromName(benchmark::State& state)
{
    Tables tables;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Code_Variable_Find_Slot_From_Global_Name(tables.names[i].c_str()));
        i = (i + 7) % kNames;
    }
}
BENCHMARK(BM_GlobalSlotFromName);

void BM_FlatListFilledByTheLoader(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i) names.push_back("var_" + std::to_string(i));
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(Variable_FindName(name.c_str()));
        state.PauseTiming();
        FINALIZE_Code_Variable();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatListFilledByTheLoader)->Arg(500)->Arg(2000);

}  // namespace
