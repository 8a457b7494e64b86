// Five of Ashen Drift's scripts as byte code beside their native compiled
// forms: the byte code the tests hold to the native results
// (tests/game/ashen_bytecode_scripts.h), in the game packed again with it
// and started as a byte-code game, so both forms run in the same runner on
// the same instances and tilemap, over the tables the tests use
// (tests/game/ashen_tables.h).
//   BM_AshenNative/<script>    the native function, called directly
//   BM_AshenByteCode/<script>  the byte code, run as a script call runs it
// One iteration runs the script once for every row of its table, each row
// set up the same way for both forms (compare_vm_native.sh sets the two
// beside each other).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ashen/api.h"
#include "ashen/fighter.h"
#include "ashen/functions.h"
#include "ashen_bytecode_scripts.h"
#include "ashen_tables.h"
#include "code/game_data.h"
#include "code/llvm_handover.h"
#include "code/script.h"
#include "config/room_change.h"
#include "in_process_runner.h"
#include "room/room.h"
#include "room/room_commands.h"
#include "runtime/run_state.h"
#include "value/random.h"
#include "world/builtins_instance_commands.h"
#include "world/instance.h"

namespace {

using namespace ashen;

constexpr int kPlayingRoom = 4;

// The byte-code game started once for the process, in its first playing
// room, with two bare instances (an attacker and a target).
class ByteCodeGame {
public:
    ByteCodeGame()
    {
        std::vector<uint8_t> bytes;
        if (!ashen_bytecode::ByteCodeGame(ASHEN_GAME_FILE, bytes, m_error)) return;
        m_path = (std::filesystem::temp_directory_path() / ("bench_ashen_bc_" + std::to_string(::getpid()) + ".ios"))
                     .string();
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_runner = std::make_unique<InProcessRunner>(m_path, ashen_bytecode::ByteCodeInitLLVM);
        bool ok = m_runner->Started();
        for (int i = 0; ok && i < 3; ++i) Mac_Process();
        InitRandom(1);
        ok = ok && Command_GotoRoom(kPlayingRoom, Transition_Kind);
        if (ok) Mac_Process();
        ok = ok && Current_Room == kPlayingRoom;
        if (ok) {
            m_self = Make(100, 100);
            m_target = Make(300, 100);
        }
        m_ok = ok && m_self != nullptr && m_target != nullptr;
        if (!m_ok) m_error = "the runner could not start the byte-code game";
    }
    ~ByteCodeGame()
    {
        m_runner.reset();
        if (!m_path.empty()) std::filesystem::remove(m_path);
    }
    ByteCodeGame(const ByteCodeGame&) = delete;
    ByteCodeGame& operator=(const ByteCodeGame&) = delete;

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    CInstance* self() const { return m_self; }
    CInstance* target() const { return m_target; }

private:
    static CInstance* Make(float x, float y)
    {
        const int id = QXZVL_instance_create(x, y, obj::o_abstract_parent);
        return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    }

    std::unique_ptr<InProcessRunner> m_runner;
    std::string m_path;
    std::string m_error;
    CInstance* m_self = nullptr;
    CInstance* m_target = nullptr;
    bool m_ok = false;
};

ByteCodeGame& Game()
{
    static ByteCodeGame game;
    return game;
}

// One call's arguments, held for the whole run. A script call takes over
// the cells it is given (it releases them), so every call gets copies, in
// both forms: a native function's pointer list and a script call's array.
class Arguments {
public:
    static constexpr int kMost = 10;
    explicit Arguments(std::vector<QXRValue> values) : m_values(std::move(values)) {}
    int count() const { return static_cast<int>(m_values.size()); }
    // Copies the values into cells (kMost of them at least).
    void CopyTo(RValue* cells) const
    {
        for (size_t i = 0; i < m_values.size(); ++i) COPY_RValue(&cells[i], &m_values[i]);
    }

private:
    std::vector<QXRValue> m_values;
};

// The script of `name` in the chosen form, on self, with args.
struct Form {
    zvl::ScriptFunction native;
    int script;  // the byte-code script's index
    bool byteCode;
};

inline double Run(const Form& form, CInstance* self, const Arguments& args)
{
    RValue cells[Arguments::kMost];
    args.CopyTo(cells);
    QXRValue result;
    if (form.byteCode) {
        DynamicArrayOfRValue array{args.count(), cells};
        Script_Perform(form.script, self, self, args.count(), &result, &array);
    } else {
        RValue* pointers[Arguments::kMost];
        for (int i = 0; i < args.count(); ++i) pointers[i] = &cells[i];
        form.native(self, self, &result, args.count(), pointers);
        for (int i = 0; i < args.count(); ++i) FREE_RValue(&cells[i]);
    }
    benchmark::DoNotOptimize(result);
    return R(result);
}

// The rows' results against the table's, before the timing: a form that
// gives another result is not measured.
bool Checked(benchmark::State& state, const Form& form, CInstance* self, const std::vector<Arguments>& rows,
             const std::vector<double>& expected)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (Run(form, self, rows[i]) != expected[i]) {
            state.SkipWithError(("row " + std::to_string(i) + " gave another result than the table's").c_str());
            return false;
        }
    return true;
}

bool Begin(benchmark::State& state, Form& form, const char* name, zvl::ScriptFunction native, bool byteCode)
{
    if (!Game().ok()) {
        state.SkipWithError(Game().error().c_str());
        return false;
    }
    form = {native, Script_Find(name), byteCode};
    if (form.script < 0) {
        state.SkipWithError("the byte-code script is missing");
        return false;
    }
    return true;
}

void TileProbe(benchmark::State& state, bool byteCode)
{
    Form form;
    if (!Begin(state, form, "bc_tile_collide_at_points", zvl_Script_tile_collide_at_points, byteCode)) return;
    CInstance* self = Game().self();
    const QXRValue layer = Call(self, self, fn::layer_get_id, {QXRValue("layer_tile_collision")});
    const QXRValue tilemap = Call(self, self, fn::layer_tilemap_get_id, {layer});
    std::vector<Arguments> rows;
    std::vector<double> expected;
    for (const auto& c : ashen_tables::kProbeCases) {
        QXRValue list = Array(self, self);
        for (size_t i = 0; i < c.points.size(); ++i)
            ElemRef(list, static_cast<int>(i)) = Array(self, self, {c.points[i].first, c.points[i].second});
        rows.emplace_back(std::vector<QXRValue>{tilemap, list});
        expected.push_back(c.solid);
    }
    if (!Checked(state, form, self, rows, expected)) return;
    for (auto _ : state)
        for (const Arguments& row : rows) Run(form, self, row);
}

void Triangle(benchmark::State& state, bool byteCode)
{
    Form form;
    if (!Begin(state, form, "bc_triangle_in_rectangle", zvl_Script_triangle_in_rectangle, byteCode)) return;
    std::vector<Arguments> rows;
    std::vector<double> expected;
    for (const auto& c : ashen_tables::kTriangleCases) {
        rows.emplace_back(std::vector<QXRValue>{c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, 0, 0, 10, 10});
        expected.push_back(c.expected);
    }
    if (!Checked(state, form, Game().self(), rows, expected)) return;
    for (auto _ : state)
        for (const Arguments& row : rows) Run(form, Game().self(), row);
}

void Damage(benchmark::State& state, bool byteCode)
{
    Form form;
    if (!Begin(state, form, "bc_apply_damage_other", zvl_Script_apply_damage_other, byteCode)) return;
    CInstance* self = Game().self();
    CInstance* target = Game().target();
    const QXRValue stats = Array(self, self, {Array(self, self, {10, -5}), Array(self, self, {50, 80}), 0, 10, 2});
    std::vector<Arguments> rows;
    for (const auto& c : ashen_tables::kDamageCases)
        rows.emplace_back(std::vector<QXRValue>{stats, static_cast<double>(target->i_id), c.sweetspot, c.headshot});
    V(target, iv::velocity) = Array(self, self, {0, 0});
    for (auto _ : state) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& c = ashen_tables::kDamageCases[i];
            // The attacker and the target as the tests set them up.
            self->SetImageScaleX(static_cast<float>(c.xscale));
            V(self, iv::special) = 5;
            V(self, iv::NPC) = 0;
            Set(self, bv::score, 1000.0);
            const std::pair<int, double> fresh[] = {
                {iv::invincible, 0},  {iv::dead, 0},     {iv::vitality, 1000}, {iv::poise, c.poise},
                {iv::current_state, 0}, {iv::starting, 0}, {iv::just_hit, 0},  {iv::hitbox_head_top, 60}};
            for (const auto& [slot, value] : fresh) V(target, slot) = value;
            Run(form, self, rows[i]);
        }
        // The strikes' pop-ups go, outside the timing.
        state.PauseTiming();
        for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr; instance = instance->i_next)
            if (instance->i_objindex == obj::o_damage_popup && instance->i_marked == 0) DoDestroy(instance, false);
        Run_Room->RemoveMarked();
        state.ResumeTiming();
    }
}

// The two state scripts the byte-code dispatch runs, natively: the native
// dispatch reaches them through a code table of the byte-code scripts'
// code entries, set only while it runs.
void NativeStateMarked(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("bench_state_marked");
    zvl::BeginScript(result);
    (void)argc, (void)args;
    frame.Line(1);
    V(self, iv::stat_array) = Array(self, other, {1, 2, 3, 4});
}

void NativeStateIdle(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    zvl::Frame frame("bench_state_idle");
    zvl::BeginScript(result);
    (void)self, (void)other, (void)argc, (void)args;
}

void StateMachine(benchmark::State& state, bool byteCode)
{
    Form form;
    if (!Begin(state, form, "bc_FSM_switch", zvl_Script_FSM_switch, byteCode)) return;
    CInstance* self = Game().self();
    const int marked = Script_Find("bc_state_marked");
    const int idle = Script_Find("bc_state_idle");
    const CScript* markedScript = Script_Data(marked);
    const CScript* idleScript = Script_Data(idle);
    if (markedScript == nullptr || idleScript == nullptr) {
        state.SkipWithError("the state scripts are missing");
        return;
    }
    std::vector<ZVLFuncEntry> table(static_cast<size_t>(std::max(markedScript->m_codeIndex, idleScript->m_codeIndex)) + 1);
    table[static_cast<size_t>(markedScript->m_codeIndex)] = zvl::ScriptEntry("bench_state_marked", NativeStateMarked);
    table[static_cast<size_t>(idleScript->m_codeIndex)] = zvl::ScriptEntry("bench_state_idle", NativeStateIdle);
    ZVLFuncEntry* const savedTable = g_pZVLFuncs;
    const int savedCount = g_pLLVMVars->nCode;
    if (!byteCode) {
        g_pZVLFuncs = table.data();
        g_pLLVMVars->nCode = static_cast<int>(table.size());
    }
    const int kStateScripts[] = {iv::script_movement, iv::script_attack,  iv::script_dodge, iv::script_pain,
                                 iv::script_recover,  iv::script_special, iv::script_death};
    const Arguments none({});
    // Every row of the table; false when one ran another state script than
    // the table says.
    auto rows = [&] {
        bool same = true;
        for (const auto& c : ashen_tables::kStateCases) {
            for (int s = 0; s < 7; ++s) V(self, kStateScripts[s]) = c.marked == -1 || c.marked == s ? marked : idle;
            V(self, iv::current_state) = c.state;
            V(self, iv::stat_array) = 0;
            Run(form, self, none);
            same = same && (KIND_RValue(&V(self, iv::stat_array)) == VALUE_ARRAY) == c.runs;
        }
        return same;
    };
    if (!rows()) {
        state.SkipWithError("a row ran another state script than the table's");
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(rows());
    }
    g_pZVLFuncs = savedTable;
    g_pLLVMVars->nCode = savedCount;
}

void RunAcceleration(benchmark::State& state, bool byteCode)
{
    Form form;
    if (!Begin(state, form, "bc_drive_horizontally", nullptr, byteCode)) return;
    CInstance* self = Game().self();
    // The rows of the byte-code test: direction, acceleration, cap, start.
    const double kRows[][4] = {{1, 0.5, 8, 0}, {-1, 0.5, 8, 0}, {1, 0.5, 8, 7.75}, {-1, 0.5, 8, -7.75},
                               {0, 0.5, 8, 3}, {0, 0.5, 8, 12},  {-1, 2, 8, 1}};
    V(self, iv::velocity) = Array(self, self, {0, -3});
    const Arguments none({});
    for (auto _ : state) {
        for (const auto& row : kRows) {
            V(self, iv::x_direction) = row[0];
            V(self, iv::horizontal_acceleration) = row[1];
            V(self, iv::max_velocity_x) = row[2];
            ElemRef(V(self, iv::velocity), 0) = row[3];
            if (byteCode)
                Run(form, self, none);
            else
                DriveHorizontally(self, self);
        }
    }
}

#define ASHEN_PAIR(NAME, BODY)                                                                       \
    void BM_AshenNative_##NAME(benchmark::State& state) { BODY(state, false); }                      \
    void BM_AshenByteCode_##NAME(benchmark::State& state) { BODY(state, true); }                     \
    BENCHMARK(BM_AshenNative_##NAME)->Name("BM_AshenNative/" #NAME)->Unit(benchmark::kMicrosecond);  \
    BENCHMARK(BM_AshenByteCode_##NAME)->Name("BM_AshenByteCode/" #NAME)->Unit(benchmark::kMicrosecond);

ASHEN_PAIR(tile_probe, TileProbe)
ASHEN_PAIR(triangle_in_rectangle, Triangle)
ASHEN_PAIR(apply_damage, Damage)
ASHEN_PAIR(state_machine, StateMachine)
ASHEN_PAIR(run_acceleration, RunAcceleration)
#undef ASHEN_PAIR

}  // namespace
