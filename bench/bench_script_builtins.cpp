// Built-ins called the way a game script calls them: from a loop in byte
// code, each call going through the interpreter's call of the built-in
// (argument values on the VM stack, the function table's entry, the result
// pushed back). The same work as the C++ loops of bench_ds and bench_buffer,
// which call the bodies directly:
//   BM_ScriptMapRealKeyFind      1,000,000 ds_map_find_value finds of the
//                                real keys i * 1.5 + 0.25 (made in the
//                                loop), summed; the map is filled untimed;
//   BM_ScriptBufferWriteRead10M  10,000,000 buffer_write calls into a grow
//                                buffer (alignment 1, initial size 1024),
//                                types cycling u8, s16, s32, f32, f64 from
//                                an array, the value i mod 100 for the
//                                integers and i * 0.5 for the floats; then a
//                                seek to the start and 10,000,000
//                                buffer_read calls, summed.
// bench/compare_ds_lua.sh runs the first beside Lua's loop over a table,
// bench/compare_buffer_python.sh the second beside Python's struct loop.
// The byte code is written in the packer's readable form and packed and
// started in-process through the runner's own start-up (no window).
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
#include "code/vm.h"
#include "gamepack.h"
#include "packed_game.h"
#include "room/room.h"
#include "value/console.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

constexpr int kKeys = 1000000;
constexpr int kValues = 10000000;

constexpr const char* kGame = R"({
  "header": {"name": "ScriptBuiltins", "version": 15, "room_order": [0]},
  "rooms": [{"name": "rm_bench", "width": 64, "height": 64, "instances": [{"x": 0, "y": 0, "object": 0}]}],
  "objects": [{"name": "obj_runner"}],
  "code": [
    {"name": "bc_Script_map_fill", "asm": [
      "  call.i ds_map_create 0",
      "  pop.v.v local.m",
      "  push.i 0",
      "  pop.v.i local.i",
      "fill:",
      "  pushloc.v i",
      "  push.i 1000000",
      "  cmp.i.v lt",
      "  bf done",
      "  push.d 1.0",
      "  conv.d.v",
      "  pushloc.v i",
      "  push.d 1.5",
      "  mul.d.v",
      "  push.d 0.25",
      "  add.d.v",
      "  pushloc.v m",
      "  call.i ds_map_add 3",
      "  popz.v",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b fill",
      "done:",
      "  pushloc.v m",
      "  ret.v"]},
    {"name": "bc_Script_map_find", "arguments": 1, "asm": [
      "  push.i 0",
      "  pop.v.i local.i",
      "  push.i 0",
      "  pop.v.i local.s",
      "look:",
      "  pushloc.v i",
      "  push.i 1000000",
      "  cmp.i.v lt",
      "  bf done",
      "  pushloc.v s",
      "  pushloc.v i",
      "  push.d 1.5",
      "  mul.d.v",
      "  push.d 0.25",
      "  add.d.v",
      "  push.v arg.0",
      "  call.i ds_map_find_value 2",
      "  add.v.v",
      "  pop.v.v local.s",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b look",
      "done:",
      "  pushloc.v s",
      "  ret.v"]},
    {"name": "bc_Script_buffer_write_read", "asm": [
      "  push.i 1",
      "  conv.i.v",
      "  push.i 0",
      "  conv.i.v",
      "  conv.v.i",
      "  pop.v.v local.t[]",
      "  push.i 4",
      "  conv.i.v",
      "  push.i 1",
      "  conv.i.v",
      "  conv.v.i",
      "  pop.v.v local.t[]",
      "  push.i 6",
      "  conv.i.v",
      "  push.i 2",
      "  conv.i.v",
      "  conv.v.i",
      "  pop.v.v local.t[]",
      "  push.i 8",
      "  conv.i.v",
      "  push.i 3",
      "  conv.i.v",
      "  conv.v.i",
      "  pop.v.v local.t[]",
      "  push.i 9",
      "  conv.i.v",
      "  push.i 4",
      "  conv.i.v",
      "  conv.v.i",
      "  pop.v.v local.t[]",
      "  push.i 1",
      "  conv.i.v",
      "  push.i 1",
      "  conv.i.v",
      "  push.i 1024",
      "  conv.i.v",
      "  call.i buffer_create 3",
      "  pop.v.v local.b",
      "  push.i 0",
      "  pop.v.i local.i",
      "write:",
      "  pushloc.v i",
      "  push.i 10000000",
      "  cmp.i.v lt",
      "  bf written",
      "  pushloc.v i",
      "  push.i 5",
      "  mod.i.v",
      "  pop.v.v local.k",
      "  pushloc.v k",
      "  push.i 3",
      "  cmp.i.v lt",
      "  bf real",
      "  pushloc.v i",
      "  push.i 100",
      "  mod.i.v",
      "  b value",
      "real:",
      "  pushloc.v i",
      "  push.d 0.5",
      "  mul.d.v",
      "value:",
      "  pushloc.v k",
      "  conv.v.i",
      "  push.v local.t[]",
      "  pushloc.v b",
      "  call.i buffer_write 3",
      "  popz.v",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b write",
      "written:",
      "  push.i 0",
      "  conv.i.v",
      "  push.i 0",
      "  conv.i.v",
      "  pushloc.v b",
      "  call.i buffer_seek 3",
      "  popz.v",
      "  push.i 0",
      "  pop.v.i local.s",
      "  push.i 0",
      "  pop.v.i local.i",
      "read:",
      "  pushloc.v i",
      "  push.i 10000000",
      "  cmp.i.v lt",
      "  bf done",
      "  pushloc.v s",
      "  pushloc.v i",
      "  push.i 5",
      "  mod.i.v",
      "  conv.v.i",
      "  push.v local.t[]",
      "  pushloc.v b",
      "  call.i buffer_read 2",
      "  add.v.v",
      "  pop.v.v local.s",
      "  pushloc.v i",
      "  push.i 1",
      "  add.i.v",
      "  pop.v.v local.i",
      "  b read",
      "done:",
      "  pushloc.v b",
      "  call.i buffer_delete 1",
      "  popz.v",
      "  pushloc.v s",
      "  ret.v"]}],
  "scripts": [
    {"name": "map_fill", "code": 0},
    {"name": "map_find", "code": 1},
    {"name": "buffer_write_read", "code": 2}]
})";

void BM_ScriptMapRealKeyFind(benchmark::State& state)
{
    PackedGame runner(kGame, "bench_script_builtins", true);
    CCode* fill = runner.Error().empty() ? runner.Script("map_fill") : nullptr;
    CCode* find = runner.Error().empty() ? runner.Script("map_find") : nullptr;
    if (fill == nullptr || find == nullptr) {
        state.SkipWithError(runner.Error().empty() ? "no map scripts" : runner.Error().c_str());
        return;
    }
    RValue map{};
    map.kind = VALUE_REAL;
    map.val = runner.Run(fill);
    // Every key is there with the value 1.
    if (runner.Run(find, nullptr, &map) != kKeys) {
        state.SkipWithError("map_find did not find every key");
        return;
    }
    double sink = 0;
    for (auto _ : state) sink += runner.Run(find, nullptr, &map);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ScriptMapRealKeyFind)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScriptBufferWriteRead10M(benchmark::State& state)
{
    PackedGame runner(kGame, "bench_script_builtins", true);
    CCode* code = runner.Error().empty() ? runner.Script("buffer_write_read") : nullptr;
    if (code == nullptr) {
        state.SkipWithError(runner.Error().empty() ? "no buffer script" : runner.Error().c_str());
        return;
    }
    double expected = 0;
    for (int i = 0; i < kValues; ++i) expected += (i % 5) < 3 ? i % 100 : i * 0.5;
    for (auto _ : state) {
        const double sum = runner.Run(code);
        if (sum != expected) {
            state.SkipWithError("the sum read back differs from the sum written");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues * 2);
}
BENCHMARK(BM_ScriptBufferWriteRead10M)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
