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
#include "in_process_runner.h"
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

// The packed game started by the runner in this process, the consoles
// quiet.
class Runner {
public:
    Runner()
    {
        m_dbg = dbg_csol;
        m_rel = rel_csol;
        m_init = init_csol;
        dbg_csol = &g_dummyConsole;
        rel_csol = &g_dummyConsole;
        init_csol = &g_dummyConsole;
        std::vector<uint8_t> bytes;
        const std::string dir = std::filesystem::temp_directory_path().string();
        if (!gamepack::PackJson(kGame, dir, bytes, m_error)) return;
        m_path = dir + "/bench_script_builtins_" + std::to_string(::getpid()) + ".ios";
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_runner = std::make_unique<InProcessRunner>(m_path, nullptr);
        if (!m_runner->Started()) {
            m_error = "the runner could not start the packed game";
            return;
        }
        m_self = Run_Room != nullptr ? Run_Room->m_Active.m_pFirst : nullptr;
        if (m_self == nullptr) m_error = "the room has no instance to run the code for";
    }
    ~Runner()
    {
        m_runner.reset();
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
        dbg_csol = m_dbg;
        rel_csol = m_rel;
        init_csol = m_init;
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    const std::string& Error() const { return m_error; }

    CCode* Script(const char* name) const
    {
        CScript* script = Script_Data(Script_Find(name));
        return script != nullptr ? script->GetCode() : nullptr;
    }

    // One run of a code object with up to one argument; its result as a
    // number (NaN when it is not one).
    double Run(CCode* code, const RValue* argument = nullptr) const
    {
        RValue result = MakeUnsetValue();
        RValue args[1] = {argument != nullptr ? *argument : MakeUnsetValue()};
        VM::Exec(code, m_self, m_self, &result, nullptr, argument != nullptr ? 1 : 0, args, 0, nullptr);
        double value = std::nan("");
        if (KIND_RValue(&result) == VALUE_REAL) value = result.val;
        else if (KIND_RValue(&result) == VALUE_INT32) value = result.v32;
        else if (KIND_RValue(&result) == VALUE_INT64) value = static_cast<double>(result.v64);
        FREE_RValue(&result);
        return value;
    }

private:
    std::unique_ptr<InProcessRunner> m_runner;
    std::string m_path;
    std::string m_error;
    CInstance* m_self = nullptr;
    tagIConsole* m_dbg = nullptr;
    tagIConsole* m_rel = nullptr;
    tagIConsole* m_init = nullptr;
};

void BM_ScriptMapRealKeyFind(benchmark::State& state)
{
    Runner runner;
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
    if (runner.Run(find, &map) != kKeys) {
        state.SkipWithError("map_find did not find every key");
        return;
    }
    double sink = 0;
    for (auto _ : state) sink += runner.Run(find, &map);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ScriptMapRealKeyFind)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScriptBufferWriteRead10M(benchmark::State& state)
{
    Runner runner;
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
