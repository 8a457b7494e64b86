// Five of Ashen Drift's scripts written as byte code (ashen_bytecode_scripts.h):
// the game's own data is packed again with these scripts added as byte-code
// entries, and started as a byte-code game (the game's variable and
// built-in tables are handed over, its function table is not), so that the native functions and the byte
// code run in the same runner on the same instances and tilemap. Every case
// runs both ways and must give the same results and side effects.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ashen/api.h"
#include "ashen/fighter.h"
#include "ashen_bytecode_scripts.h"
#include "ashen_game.h"
#include "ashen_tables.h"
#include "code/script.h"
#include "world/builtins_instance_commands.h"

namespace {

using namespace ashen;

class AshenByteCode : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ashen_bytecode::ByteCodeGame(ASHEN_GAME_FILE, bytes, error)) << error;
        m_path = (std::filesystem::temp_directory_path() / ("ashen_bytecode_" + std::to_string(::getpid()) + ".ios"))
                     .string();
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(m_game.StartGameFile(m_path, ashen_bytecode::ByteCodeInitLLVM)) << m_game.Error();
        // The first playing room: its collision tilemap and pop-up layer.
        ASSERT_TRUE(ashen_test::GotoRoom(m_game, 4));
        m_self = Make(100, 100);
        m_target = Make(300, 100);
        ASSERT_NE(m_self, nullptr);
        ASSERT_NE(m_target, nullptr);
    }

    void TearDown() override
    {
        m_game.Stop();
        if (!m_path.empty()) std::filesystem::remove(m_path);
    }

    // A bare instance (an object without events).
    static CInstance* Make(float x, float y)
    {
        const int id = QXZVL_instance_create(x, y, obj::o_abstract_parent);
        return CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    }

    static int ScriptIndex(const char* name)
    {
        const int index = Script_Find(name);
        EXPECT_GE(index, 0) << name;
        return index;
    }

    // Runs a byte-code script through the runner on self.
    QXRValue RunByteCode(const char* name, CInstance* self, std::vector<QXRValue> args = {})
    {
        std::vector<RValue> cells(args.size());
        for (size_t i = 0; i < args.size(); ++i) COPY_RValue(&cells[i], &args[i]);
        DynamicArrayOfRValue array{static_cast<int>(cells.size()), cells.data()};
        QXRValue result;
        EXPECT_TRUE(Script_Perform(ScriptIndex(name), self, self, static_cast<int>(cells.size()), &result, &array))
            << name;
        for (RValue& cell : cells) FREE_RValue(&cell);
        return result;
    }

    std::string m_path;
    harness::HeadlessGame m_game;
    CInstance* m_self = nullptr;
    CInstance* m_target = nullptr;
};

// Kind and value of a result, for comparing both ways at once.
std::pair<int, double> Outcome(const QXRValue& value)
{
    return {KIND_RValue(&value), R(value)};
}

TEST_F(AshenByteCode, TileProbeAsNative)
{
    const QXRValue layer = Call(m_self, m_self, fn::layer_get_id, {QXRValue("layer_tile_collision")});
    const QXRValue tilemap = Call(m_self, m_self, fn::layer_tilemap_get_id, {layer});
    ASSERT_GE(R(tilemap), 0);
    for (const auto& c : ashen_tables::kProbeCases) {
        QXRValue list = Array(m_self, m_self);
        for (size_t i = 0; i < c.points.size(); ++i)
            ElemRef(list, static_cast<int>(i)) = Array(m_self, m_self, {c.points[i].first, c.points[i].second});
        const QXRValue native = Script(zvl_Script_tile_collide_at_points, m_self, m_self, {tilemap, list});
        const QXRValue byteCode = RunByteCode("bc_tile_collide_at_points", m_self, {tilemap, list});
        EXPECT_EQ(Outcome(byteCode), Outcome(native)) << c.what;
        EXPECT_EQ(Outcome(byteCode), std::make_pair(static_cast<int>(VALUE_REAL), c.solid)) << c.what;
    }

    // A list that is not an array, and a tilemap id that names no tilemap.
    QXRValue onFloor = Array(m_self, m_self, {Array(m_self, m_self, {100, 900})});
    const std::pair<QXRValue, QXRValue> kOdd[] = {{tilemap, 5}, {-1, onFloor}};
    for (const auto& [map, list] : kOdd) {
        const QXRValue native = Script(zvl_Script_tile_collide_at_points, m_self, m_self, {map, list});
        const QXRValue byteCode = RunByteCode("bc_tile_collide_at_points", m_self, {map, list});
        EXPECT_EQ(Outcome(byteCode), Outcome(native));
        EXPECT_EQ(Outcome(byteCode), std::make_pair(static_cast<int>(VALUE_REAL), 0.0));
    }
}

TEST_F(AshenByteCode, TriangleInRectangleAsNative)
{
    for (const auto& c : ashen_tables::kTriangleCases) {
        const QXRValue native = Script(zvl_Script_triangle_in_rectangle, m_self, m_self,
                                       {c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, 0, 0, 10, 10});
        const QXRValue byteCode = RunByteCode("bc_triangle_in_rectangle", m_self,
                                              {c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, 0, 0, 10, 10});
        EXPECT_EQ(Outcome(byteCode), Outcome(native)) << c.what;
        EXPECT_EQ(Outcome(byteCode), std::make_pair(static_cast<int>(VALUE_REAL), c.expected)) << c.what;
    }
}

// What a strike leaves behind: the result, the target's and the attacker's
// variables, and the pop-up it made (0 0 0 when it made none).
struct StrikeEffects {
    double result, vitality, poise, special, score, justHit, vx, vy, state, starting;
    double popups, popupDamage, popupHeadshot, popupSweetspot;
    bool operator==(const StrikeEffects&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StrikeEffects& e)
{
    return out << "{result " << e.result << ", vitality " << e.vitality << ", poise " << e.poise << ", special "
               << e.special << ", score " << e.score << ", just_hit " << e.justHit << ", velocity [" << e.vx << ", "
               << e.vy << "], state " << e.state << ", starting " << e.starting << ", pop-ups " << e.popups << " "
               << e.popupDamage << "/" << e.popupHeadshot << "/" << e.popupSweetspot << "}";
}

// One strike of m_self with the stats of the shared damage table on a
// target freshly set up (vitality 1000), natively or as byte code.
struct Strike {
    CInstance* target;
    double sweetspot, headshot, xscale, poise;
    double npc = 0, invincible = 0, dead = 0;
};

class AshenByteCodeDamage : public AshenByteCode {
protected:
    StrikeEffects Run(const Strike& s, bool byteCode)
    {
        m_self->SetImageScaleX(static_cast<float>(s.xscale));
        harness::SetSlot(m_self, iv::special, 5);
        harness::SetSlot(m_self, iv::NPC, s.npc);
        Set(m_self, bv::score, 1000.0);
        const std::pair<int, double> fresh[] = {
            {iv::invincible, s.invincible}, {iv::dead, s.dead},           {iv::vitality, 1000},
            {iv::poise, s.poise},           {iv::current_state, 0},       {iv::starting, 0},
            {iv::just_hit, 0},              {iv::hitbox_head_top, 60}};
        for (const auto& [slot, value] : fresh) harness::SetSlot(s.target, slot, value);
        V(s.target, iv::velocity) = Array(m_self, m_self, {0, 0});
        QXRValue stats =
            Array(m_self, m_self, {Array(m_self, m_self, {10, -5}), Array(m_self, m_self, {50, 80}), 0, 10, 2});
        const double target = s.target->i_id;
        const size_t before = ashen_test::InstancesOf(obj::o_damage_popup).size();
        const QXRValue r =
            byteCode ? RunByteCode("bc_apply_damage_other", m_self, {stats, target, s.sweetspot, s.headshot})
                     : Script(zvl_Script_apply_damage_other, m_self, m_self, {stats, target, s.sweetspot, s.headshot});
        const std::vector<CInstance*> popups = ashen_test::InstancesOf(obj::o_damage_popup);
        StrikeEffects e{R(r),
                        harness::Slot(s.target, iv::vitality),
                        harness::Slot(s.target, iv::poise),
                        harness::Slot(m_self, iv::special),
                        R(Get(m_self, bv::score)),
                        harness::Slot(s.target, iv::just_hit),
                        R(Elem(V(s.target, iv::velocity), 0)),
                        R(Elem(V(s.target, iv::velocity), 1)),
                        harness::Slot(s.target, iv::current_state),
                        harness::Slot(s.target, iv::starting),
                        static_cast<double>(popups.size() - before),
                        0,
                        0,
                        0};
        if (popups.size() > before) {
            e.popupDamage = harness::Slot(popups.back(), iv::damage);
            e.popupHeadshot = harness::Slot(popups.back(), iv::headshot);
            e.popupSweetspot = harness::Slot(popups.back(), iv::sweetspot);
        }
        return e;
    }
};

TEST_F(AshenByteCodeDamage, DamageAsNative)
{
    for (const auto& c : ashen_tables::kDamageCases) {
        const Strike strike{m_target, c.sweetspot, c.headshot, c.xscale, c.poise};
        const StrikeEffects native = Run(strike, false);
        const StrikeEffects byteCode = Run(strike, true);
        EXPECT_EQ(byteCode, native) << c.what;
        const StrikeEffects expected{0,
                                     1000 - c.vitalityTaken,
                                     c.poise - c.poiseTaken,
                                     5 + c.specialGained,
                                     1000 + c.score,
                                     1,
                                     c.vx,
                                     c.vy,
                                     c.state,
                                     c.state == 3 ? 1.0 : 0.0,
                                     1,
                                     c.vitalityTaken,
                                     c.headshot,
                                     c.sweetspot};
        EXPECT_EQ(byteCode, expected) << c.what;
    }
}

// Who is spared: an invincible or dead target, and under godmode the
// player nearest to the attacker; an NPC's strikes do not score.
TEST_F(AshenByteCodeDamage, DamageGuardsAsNative)
{
    CInstance* player = ashen_test::FirstOf(obj::o_player);
    ASSERT_NE(player, nullptr);
    const struct {
        const char* what;
        bool onPlayer;
        double godmode, npc, invincible, dead;
        bool struck, scored;
    } kCases[] = {
        {"invincible target", false, 0, 0, 1, 0, false, false},
        {"dead target", false, 0, 0, 0, 1, false, false},
        {"an NPC strikes", false, 0, 1, 0, 0, true, false},
        {"godmode spares the player", true, 1, 0, 0, 0, false, false},
        {"godmode spares no one else", false, 1, 0, 0, 0, true, true},
        {"the player without godmode", true, 0, 0, 0, 0, true, true},
    };
    for (const auto& c : kCases) {
        harness::SetGlobalSlot(gv::godmode, c.godmode);
        const Strike strike{c.onPlayer ? player : m_target, 0, 1, 1, 100, c.npc, c.invincible, c.dead};
        const StrikeEffects native = Run(strike, false);
        const StrikeEffects byteCode = Run(strike, true);
        EXPECT_EQ(byteCode, native) << c.what;
        EXPECT_EQ(byteCode.vitality, c.struck ? 900 : 1000) << c.what;
        EXPECT_EQ(byteCode.popups, c.struck ? 1 : 0) << c.what;
        EXPECT_EQ(byteCode.score, c.scored ? 1200 : 1000) << c.what;
    }
}

// The native dispatch runs a state script through the compiled game's
// function table, which a byte-code game has none of: the byte code is
// held to the rows the native test holds the native dispatch to, with
// byte-code state scripts in place of the game's.
TEST_F(AshenByteCode, StateMachineAsNative)
{
    const int kStateScripts[] = {iv::script_movement, iv::script_attack, iv::script_dodge, iv::script_pain,
                                 iv::script_recover,  iv::script_special, iv::script_death};
    const int marked = ScriptIndex("bc_state_marked");
    const int idle = ScriptIndex("bc_state_idle");
    for (const auto& c : ashen_tables::kStateCases) {
        for (int s = 0; s < 7; ++s)
            harness::SetSlot(m_self, kStateScripts[s], c.marked == -1 || c.marked == s ? marked : idle);
        harness::SetSlot(m_self, iv::current_state, c.state);
        harness::SetSlot(m_self, iv::stat_array, 0);
        RunByteCode("bc_FSM_switch", m_self);
        const QXRValue stats = V(m_self, iv::stat_array);
        EXPECT_EQ(KIND_RValue(&stats) == VALUE_ARRAY, c.runs) << "state " << c.state;
        EXPECT_EQ(harness::Slot(m_self, iv::current_state), c.state);
    }
}

TEST_F(AshenByteCode, RunAccelerationAsNative)
{
    // The player's own figures (0.5 a step up to 8) and a few others.
    const struct {
        const char* what;
        double direction, acceleration, cap, start;
        double expected;
    } kCases[] = {
        {"from rest to the right", 1, 0.5, 8, 0, 0.5},
        {"to the left", -1, 0.5, 8, 0, -0.5},
        {"held at the cap", 1, 0.5, 8, 7.75, 8},
        {"held at the cap going left", -1, 0.5, 8, -7.75, -8},
        {"no direction keeps the speed", 0, 0.5, 8, 3, 3},
        {"above the cap is brought down", 0, 0.5, 8, 12, 8},
        {"turning round", -1, 2, 8, 1, -1},
    };
    for (const auto& c : kCases) {
        double results[2];
        for (const bool byteCode : {false, true}) {
            harness::SetSlot(m_self, iv::x_direction, c.direction);
            harness::SetSlot(m_self, iv::horizontal_acceleration, c.acceleration);
            harness::SetSlot(m_self, iv::max_velocity_x, c.cap);
            V(m_self, iv::velocity) = Array(m_self, m_self, {c.start, -3});
            if (byteCode) {
                RunByteCode("bc_drive_horizontally", m_self);
            } else {
                DriveHorizontally(m_self, m_self);
            }
            results[byteCode] = R(Elem(V(m_self, iv::velocity), 0));
            EXPECT_EQ(R(Elem(V(m_self, iv::velocity), 1)), -3) << c.what;
        }
        EXPECT_EQ(results[1], results[0]) << c.what;
        EXPECT_EQ(results[1], c.expected) << c.what;
    }
}

}  // namespace
