// The byte-code interpreter on two small programs, the same work as
// compare_vm_lua.lua does in Lua 5.4 (bench/compare_vm_lua.sh runs both):
//   BM_VMArithLoop    i = 0; s = 0; while i < 1000000 do s = s + i * 2 - 1;
//                     i = i + 1 end, with i and s local variables; reports
//                     the instructions run per second too;
//   BM_VMScriptCalls  fib(22) by recursive byte-code script calls (57,313
//                     calls a run); reports the calls per second too;
//   BM_VMInstanceStep a step of 1,000 instances: each runs code that moves
//                     x, takes point_distance to a point into an instance
//                     variable and walks hp by irandom under clamp;
//   BM_VMArrayFillSum a[i] = i for 10,000 i, then their sum;
//   BM_VMMapLookup    a map of 1,000 number keys, then 100,000
//                     ds_map_find_value look-ups summed;
//   BM_VMTextAppend   s = s + "abcdefgh" 10,000 times, then string_length(s),
//                     beside Lua 5.4 in compare_vm_lua.sh and Node.js in
//                     compare_js_node.sh;
//   BM_VMTextAppendReadLength the same, string_length(s) read after every
//                     append (beside Node.js);
//   BM_VMSortComparator 100,000 numbers copied into an Array and sorted by
//                     Array.prototype.sort with a byte-code comparator,
//                     beside Lua 5.4 in compare_sort_lua.sh and Node.js in
//                     compare_js_node.sh.
// The byte code is written in the packer's readable form and assembled by
// the packer; the packed game data is started in-process through the
// runner's own start-up (no window, no compiled game), so the script table
// and the names are bound as in a real run. Each run is one VM::Exec of a
// script's code object.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/script.h"
#include "code/script_function.h"
#include "code/vm.h"
#include "gamepack.h"
#include "packed_game.h"
#include "object/array_object.h"
#include "object/function_call.h"
#include "object/object_base.h"
#include "object/property.h"
#include "room/room.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

constexpr int kLoopCount = 1000000;
// Instructions of one run of the loop program: 4 to set i and s; per pass
// 4 for the test, 8 for s = s + i * 2 - 1, 4 for i = i + 1 and the branch
// back; the failing test (4) and the 2 of the return.
constexpr double kLoopInstructions = 4.0 + 17.0 * kLoopCount + 4.0 + 2.0;
// s after the loop: the sum of 2i - 1 for i below 1,000,000.
constexpr double kLoopSum = 999998000000.0;

constexpr int kInstances = 1000;
constexpr double kArraySum = 49995000.0;
// The sum of 2 (i mod 1000) for i below 100,000.
constexpr double kMapSum = 99900000.0;

constexpr int kFibArgument = 22;
constexpr double kFibValue = 17711.0;
// Calls of one fib(22): fib(n) makes 2 fib(n + 1) - 1 calls.
constexpr double kFibCalls = 57313.0;

constexpr const char* kGame = R"({
  "header": {"name": "VMBench", "version": 15, "room_order": [0]},
  "rooms": [{"name": "rm_bench", "width": 64, "height": 64, "instances": [@INSTANCES@]}],
  "objects": [{"name": "obj_runner"}],
  "code": [
    {"name": "bc_Script_arith_loop", "asm": [
      "  push.i 0",
      "  pop.v.i local.i",
      "  push.i 0",
      "  pop.v.i local.s",
      "loop:",
      "  pushloc.v i",
      "  push.i 1000000",
      "  cmp.i.v lt",
      "  bf done",
      "  pushloc.v s",
      "  pushloc.v i",
      "  push.i 2",
      "  mul.i.v",
      "  add.v.v",
      "  push.i 1",
      "  sub.i.v",
      "  pop.v.v local.s",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b loop",
      "done:",
      "  pushloc.v s",
      "  ret.v"]},
    {"name": "bc_Script_fib", "arguments": 1, "asm": [
      "  push.v arg.0",
      "  push.i 2",
      "  cmp.i.v lt",
      "  bf recurse",
      "  push.v arg.0",
      "  ret.v",
      "recurse:",
      "  push.v arg.0",
      "  push.i 1",
      "  sub.i.v",
      "  call.i fib 1",
      "  push.v arg.0",
      "  push.i 2",
      "  sub.i.v",
      "  call.i fib 1",
      "  add.v.v",
      "  ret.v"]},
    {"name": "bc_Script_fib_run", "asm": [
      "  push.i 22",
      "  conv.i.v",
      "  call.i fib 1",
      "  ret.v"]},
    {"name": "bc_Script_step_init", "asm": [
      "  push.i 50",
      "  pop.v.i self.hp",
      "  push.i 0",
      "  pop.v.i self.dist",
      "  push.i 0",
      "  conv.i.v",
      "  ret.v"]},
    {"name": "bc_Script_step", "asm": [
      "  push.v self.x",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v self.x",
      "  push.i 100",
      "  conv.i.v",
      "  push.i 100",
      "  conv.i.v",
      "  push.v self.y",
      "  push.v self.x",
      "  call.i point_distance 4",
      "  pop.v.v self.dist",
      "  push.i 100",
      "  conv.i.v",
      "  push.i 0",
      "  conv.i.v",
      "  push.i 3",
      "  conv.i.v",
      "  call.i irandom 1",
      "  push.v self.hp",
      "  add.v.v",
      "  push.i 1",
      "  sub.i.v",
      "  call.i clamp 3",
      "  pop.v.v self.hp",
      "  push.v self.hp",
      "  ret.v"]},
    {"name": "bc_Script_array_fill_sum", "asm": [
      "  push.i 0",
      "  pop.v.i local.i",
      "fill:",
      "  pushloc.v i",
      "  push.i 10000",
      "  cmp.i.v lt",
      "  bf summed",
      "  pushloc.v i",
      "  pushloc.v i",
      "  conv.v.i",
      "  pop.v.v local.a[]",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b fill",
      "summed:",
      "  push.i 0",
      "  pop.v.i local.i",
      "  push.i 0",
      "  pop.v.i local.s",
      "sum:",
      "  pushloc.v i",
      "  push.i 10000",
      "  cmp.i.v lt",
      "  bf done",
      "  pushloc.v s",
      "  pushloc.v i",
      "  conv.v.i",
      "  push.v local.a[]",
      "  add.v.v",
      "  pop.v.v local.s",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b sum",
      "done:",
      "  pushloc.v s",
      "  ret.v"]},
    {"name": "bc_Script_map_lookup", "asm": [
      "  call.i ds_map_create 0",
      "  pop.v.v local.m",
      "  push.i 0",
      "  pop.v.i local.i",
      "fill:",
      "  pushloc.v i",
      "  push.i 1000",
      "  cmp.i.v lt",
      "  bf filled",
      "  pushloc.v i",
      "  push.i 2",
      "  mul.i.v",
      "  pushloc.v i",
      "  pushloc.v m",
      "  call.i ds_map_add 3",
      "  popz.v",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b fill",
      "filled:",
      "  push.i 0",
      "  pop.v.i local.i",
      "  push.i 0",
      "  pop.v.i local.s",
      "look:",
      "  pushloc.v i",
      "  push.i 100000",
      "  cmp.i.v lt",
      "  bf done",
      "  pushloc.v i",
      "  push.i 1000",
      "  mod.i.v",
      "  pushloc.v m",
      "  call.i ds_map_find_value 2",
      "  pushloc.v s",
      "  add.v.v",
      "  pop.v.v local.s",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b look",
      "done:",
      "  pushloc.v m",
      "  call.i ds_map_destroy 1",
      "  popz.v",
      "  pushloc.v s",
      "  ret.v"]},
    {"name": "bc_Script_compare_numbers", "arguments": 2, "asm": [
      "  push.v arg.0",
      "  push.v arg.1",
      "  sub.v.v",
      "  ret.v"]},
    {"name": "bc_Script_text_append", "asm": [
      "  push.s \"\"",
      "  pop.v.s local.s",
      "  push.i 0",
      "  pop.v.i local.i",
      "loop:",
      "  pushloc.v i",
      "  push.i 10000",
      "  cmp.i.v lt",
      "  bf done",
      "  pushloc.v s",
      "  push.s \"abcdefgh\"",
      "  add.s.v",
      "  pop.v.v local.s",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b loop",
      "done:",
      "  pushloc.v s",
      "  call.i string_length 1",
      "  ret.v"]},
    {"name": "bc_Script_text_append_read", "asm": [
      "  push.s \"\"",
      "  pop.v.s local.s",
      "  push.i 0",
      "  pop.v.i local.n",
      "  push.i 0",
      "  pop.v.i local.i",
      "loop:",
      "  pushloc.v i",
      "  push.i 10000",
      "  cmp.i.v lt",
      "  bf done",
      "  pushloc.v s",
      "  push.s \"abcdefgh\"",
      "  add.s.v",
      "  pop.v.v local.s",
      "  pushloc.v n",
      "  pushloc.v s",
      "  call.i string_length 1",
      "  add.v.v",
      "  pop.v.v local.n",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b loop",
      "done:",
      "  pushloc.v n",
      "  ret.v"]}],
  "scripts": [
    {"name": "arith_loop", "code": 0},
    {"name": "fib", "code": 1},
    {"name": "fib_run", "code": 2},
    {"name": "step_init", "code": 3},
    {"name": "step", "code": 4},
    {"name": "array_fill_sum", "code": 5},
    {"name": "map_lookup", "code": 6},
    {"name": "compare_numbers", "code": 7},
    {"name": "text_append", "code": 8},
    {"name": "text_append_read", "code": 9}]
})";

// The sort case's game: the object runtime (window flag bit 15), which an
// Array's methods need, and the comparator a - b as a sub-function: with the
// object runtime every script that starts its block runs once at start-up.
constexpr const char* kSortGame = R"({
  "header": {"name": "VMBench", "version": 15, "room_order": [0], "window": {"flags": 32768}},
  "rooms": [{"name": "rm_bench", "width": 64, "height": 64, "instances": [@INSTANCES@]}],
  "objects": [{"name": "obj_runner"}],
  "code": [
    {"name": "bc_Script_comparators", "asm": ["b done",
      "push.v arg.0", "push.v arg.1", "sub.v.v", "ret.v",
      "done:", "push.i 0", "conv.i.v", "ret.v"]},
    {"name": "bc_Script_compare_numbers", "sub_function_of": "bc_Script_comparators", "entry": 4, "arguments": 2}],
  "scripts": [{"name": "comparators", "code": 0}, {"name": "compare_numbers", "code": 1}]
})";

// The game with its 1,000 instances spread over the room.
std::string GameJson(const char* gameJson)
{
    std::string instances;
    for (int i = 0; i < kInstances; ++i) {
        if (i > 0) instances += ", ";
        instances += "{\"x\": " + std::to_string(i % 64) + ", \"y\": " + std::to_string(i / 64) + ", \"object\": 0}";
    }
    std::string game = gameJson;
    game.replace(game.find("@INSTANCES@"), 11, instances);
    return game;
}

// The packed game started by the runner in this process, the consoles quiet.
class Runner : public PackedGame {
public:
    explicit Runner(const char* gameJson = kGame) : PackedGame(GameJson(gameJson), "bench_vm", true) {}

    // Every instance of the room, first to last.
    std::vector<CInstance*> Instances() const
    {
        std::vector<CInstance*> all;
        if (Run_Room == nullptr) return all;
        for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr; i = i->i_next) all.push_back(i);
        return all;
    }
};

// Runs the script `name` as the benchmark's work after checking, once, that
// it gives `expected`; `per_run` of the counter `counter` are done a run.
void RunScript(benchmark::State& state, const char* name, double expected, const char* counter, double perRun)
{
    Runner runner;
    CCode* code = runner.Error().empty() ? runner.Script(name) : nullptr;
    if (code == nullptr) {
        state.SkipWithError((runner.Error().empty() ? std::string("no script ") + name : runner.Error()).c_str());
        return;
    }
    const double first = runner.Run(code);
    if (first != expected) {
        state.SkipWithError((std::string(name) + " gave " + std::to_string(first) + ", not " +
                             std::to_string(expected)).c_str());
        return;
    }
    double sink = 0;
    for (auto _ : state) {
        sink += runner.Run(code);
        benchmark::DoNotOptimize(sink);
    }
    state.counters[counter] =
        benchmark::Counter(perRun * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VMArithLoop(benchmark::State& state)
{
    RunScript(state, "arith_loop", kLoopSum, "instructions_per_second", kLoopInstructions);
}
BENCHMARK(BM_VMArithLoop)->Unit(benchmark::kMillisecond);

void BM_VMScriptCalls(benchmark::State& state)
{
    RunScript(state, "fib_run", kFibValue, "calls_per_second", kFibCalls);
}
BENCHMARK(BM_VMScriptCalls)->Unit(benchmark::kMillisecond);

void BM_VMInstanceStep(benchmark::State& state)
{
    Runner runner;
    CCode* init = runner.Error().empty() ? runner.Script("step_init") : nullptr;
    CCode* step = runner.Error().empty() ? runner.Script("step") : nullptr;
    const std::vector<CInstance*> instances = runner.Instances();
    if (init == nullptr || step == nullptr || instances.size() != static_cast<size_t>(kInstances)) {
        state.SkipWithError(runner.Error().empty() ? "no step scripts or not 1,000 instances" : runner.Error().c_str());
        return;
    }
    for (CInstance* i : instances) runner.Run(init, i);
    const double hp = runner.Run(step, instances.front());
    if (!(hp >= 0 && hp <= 100)) {
        state.SkipWithError(("step gave hp " + std::to_string(hp)).c_str());
        return;
    }
    double sink = 0;
    for (auto _ : state) {
        for (CInstance* i : instances) sink += runner.Run(step, i);
        benchmark::DoNotOptimize(sink);
    }
    state.counters["instance_steps_per_second"] =
        benchmark::Counter(kInstances * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VMInstanceStep)->Unit(benchmark::kMillisecond);

void BM_VMArrayFillSum(benchmark::State& state)
{
    RunScript(state, "array_fill_sum", kArraySum, "elements_per_second", 10000.0);
}
BENCHMARK(BM_VMArrayFillSum)->Unit(benchmark::kMillisecond);

void BM_VMMapLookup(benchmark::State& state)
{
    RunScript(state, "map_lookup", kMapSum, "lookups_per_second", 100000.0);
}
BENCHMARK(BM_VMMapLookup)->Unit(benchmark::kMillisecond);

// Appends of "abcdefgh" to a text held in a local, 10,000 times, with the
// byte-code +; the text is read (its length) only at the end, or after
// every append, as a script that watches the text grow does.
constexpr int kAppends = 10000;

void BM_VMTextAppend(benchmark::State& state)
{
    RunScript(state, "text_append", 8.0 * kAppends, "appends_per_second", kAppends);
}
BENCHMARK(BM_VMTextAppend)->Unit(benchmark::kMillisecond);

void BM_VMTextAppendReadLength(benchmark::State& state)
{
    RunScript(state, "text_append_read", 8.0 * kAppends * (kAppends + 1) / 2, "appends_per_second", kAppends);
}
BENCHMARK(BM_VMTextAppendReadLength)->Unit(benchmark::kMillisecond);

// The numbers every side of the sort comparison sorts: x = x * 1103515245
// + 12345 modulo 2^31 from x = 1. Whole numbers: the sort reads a
// comparator's result below 1 in size as "equal".
std::vector<double> SortNumbers(int count)
{
    std::vector<double> numbers(static_cast<size_t>(count));
    uint64_t x = 1;
    for (double& d : numbers) {
        x = (x * 1103515245u + 12345u) % 2147483648u;
        d = static_cast<double>(x);
    }
    return numbers;
}

void BM_VMSortComparator(benchmark::State& state)
{
    constexpr int kElements = 100000;
    Runner runner(kSortGame);
    const int script = runner.Error().empty() ? Script_Find("compare_numbers") : -1;
    if (script < 0) {
        state.SkipWithError(runner.Error().empty() ? "no script compare_numbers" : runner.Error().c_str());
        return;
    }
    // The comparator is the script as a function object, as a script's
    // function literal is.
    RValue comparator = MakeUnsetValue();
    RValue id = MakeRealValue(100000 + script);
    F_JSScriptRef(comparator, nullptr, nullptr, 1, &id);
    RValue arrayValue = MakeUnsetValue();
    QXObjectBase* array = F_JSNewArray_NoArguments(arrayValue, nullptr, nullptr, kElements);
    QXObjectBase* store = JS_ElementStore(array);
    if (KIND_RValue(&comparator) != VALUE_OBJECT || store == nullptr) {
        state.SkipWithError("no comparator function object or no array");
        FREE_RValue(&comparator);
        FREE_RValue(&arrayValue);
        return;
    }
    {
        // The comparator gives a - b.
        RValue pair[2] = {MakeRealValue(1), MakeRealValue(3)};
        RValue difference = MakeUnsetValue();
        Call_RValue(nullptr, &difference, &comparator, 2, pair);
        if (KIND_RValue(&difference) != VALUE_REAL || difference.val != -2.0) {
            const std::string what = "the comparator gave kind " + std::to_string(KIND_RValue(&difference)) +
                                     " value " + std::to_string(difference.val) + ", not -2";
            FREE_RValue(&difference);
            FREE_RValue(&comparator);
            FREE_RValue(&arrayValue);
            state.SkipWithError(what.c_str());
            return;
        }
    }
    // Held by the global object, so that collections during the sort keep them.
    g_pGlobal->Add("bench sort array", arrayValue, 7);
    g_pGlobal->Add("bench sort comparator", comparator, 7);
    RValue sort = MakeUnsetValue();
    F_JS_Object_Get(array, &sort, "sort");
    if (!JS_IsCallable(sort)) {
        FREE_RValue(&sort);
        FREE_RValue(&comparator);
        FREE_RValue(&arrayValue);
        state.SkipWithError("the Array has no sort method");
        return;
    }
    const std::vector<double> numbers = SortNumbers(kElements);
    bool sorted = true;
    bool checked = false;
    std::string failure;
    for (auto _ : state) {
        // The copy is inside the timing, as on the other sides.
        for (int i = 0; i < kElements; ++i) {
            RValue v = MakeRealValue(numbers[static_cast<size_t>(i)]);
            SetArrayEntry(store, static_cast<unsigned long>(i), &v);
        }
        RValue result = MakeUnsetValue();
        const int status = Call_RValue(array, &result, &sort, 1, &comparator);
        FREE_RValue(&result);
        if (status != 0) {
            sorted = false;
            failure = "the sort call failed with status " + std::to_string(status);
            break;
        }
        benchmark::DoNotOptimize(store->m_denseValues[0].val);
        if (!checked) {
            // Once: the comparator's order is what came out.
            checked = true;
            for (int i = 1; i < kElements && sorted; ++i) {
                sorted = store->m_denseValues[i - 1].val <= store->m_denseValues[i].val;
                if (!sorted) failure = "element " + std::to_string(i) + " is below the one before it";
            }
            if (!sorted) break;
        }
    }
    FREE_RValue(&sort);
    FREE_RValue(&comparator);
    FREE_RValue(&arrayValue);
    if (!sorted) state.SkipWithError(("the array did not come out sorted: " + failure).c_str());
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_VMSortComparator)->Unit(benchmark::kMillisecond);

}  // namespace
