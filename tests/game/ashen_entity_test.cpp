// Ashen Drift's fighters in the first playing room: they land on the tile
// grid, their stats regenerate before the hit reaction of the same step,
// they die below zero vitality, and the state machine runs the script of
// the state's whole part.
#include <cmath>
#include <vector>

#include "ashen/api.h"
#include "ashen_game.h"
#include "ashen_tables.h"
#include "room/layer_manager.h"

namespace {

using namespace ashen;

constexpr int kPlayingRoom = 4;

std::vector<CInstance*> Fighters()
{
    std::vector<CInstance*> fighters;
    for (const int object : {obj::o_player, obj::o_reptilian_large, obj::o_mushroom_parent}) {
        for (CInstance* fighter : ashen_test::InstancesOf(object)) fighters.push_back(fighter);
    }
    return fighters;
}

class AshenEntity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(m_game));
        ASSERT_TRUE(ashen_test::GotoRoom(m_game, kPlayingRoom));
    }

    // The reptile at the far end of the room, out of every other fighter's
    // sight: only its own step touches its stats.
    CInstance* FarReptile()
    {
        CInstance* far = nullptr;
        for (CInstance* reptile : ashen_test::InstancesOf(obj::o_reptilian_large)) {
            if (far == nullptr || reptile->i_x > far->i_x) far = reptile;
        }
        return far;
    }

    harness::HeadlessGame m_game;
};

TEST_F(AshenEntity, EveryFighterLandsOnTheTileGrid)
{
    const std::vector<CInstance*> fighters = Fighters();
    ASSERT_EQ(fighters.size(), 4u);
    std::vector<bool> landed(fighters.size(), false);
    for (int frame = 0; frame < 120; ++frame) {
        ASSERT_EQ(m_game.RunFrames(1), 1);
        for (size_t i = 0; i < fighters.size(); ++i) {
            if (landed[i] || harness::Slot(fighters[i], iv::on_ground) != 1) continue;
            landed[i] = true;
            const double bottom = R(Get(fighters[i], bv::bbox_bottom));
            EXPECT_EQ(std::fmod(bottom, 32.0), 0) << "fighter " << fighters[i]->i_id << " at " << bottom;
        }
    }
    for (size_t i = 0; i < fighters.size(); ++i) EXPECT_TRUE(landed[i]) << "fighter " << fighters[i]->i_id;
}

// One step of a fighter from set stats: regeneration (unless invincible)
// comes before the hit reaction that makes the fighter invincible, the
// floors before the regeneration, and only vitality below 0 is death.
TEST_F(AshenEntity, StatsRegenerateBeforeTheHitReaction)
{
    CInstance* reptile = FarReptile();
    ASSERT_NE(reptile, nullptr);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    const struct {
        const char* what;
        int stat;
        double value, invincible, justHit;
        double regen, expected, dead;
    } kCases[] = {
        {"vitality below its maximum", iv::vitality, 100, 0, 0, 0.01, 100.01, 0},
        {"vitality 0 is alive", iv::vitality, 0, 0, 0, 0.01, 0.01, 0},
        {"invincible: no regeneration", iv::vitality, 100, 1, 0, 0.01, 100, 0},
        {"hit in this step: regenerates first", iv::vitality, 100, 0, 1, 0.01, 100.01, 0},
        {"stamina below 0 floors, then regenerates", iv::stamina, -3, 0, 0, 0.1, 0.1, 0},
        {"stamina just below its maximum passes it", iv::stamina, 99.95, 0, 0, 0.1, 100.05, 0},
        {"vitality below 0 is dead, and still regenerates", iv::vitality, -0.001, 0, 0, 0.01, 0.009, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        harness::SetSlot(reptile, iv::vitality_max, 2000);
        harness::SetSlot(reptile, iv::stamina_max, 100);
        harness::SetSlot(reptile, c.stat + 2, c.regen);  // the stat's regeneration
        harness::SetSlot(reptile, c.stat, c.value);
        harness::SetSlot(reptile, iv::invincible, c.invincible);
        harness::SetSlot(reptile, iv::just_hit, c.justHit);
        harness::SetSlot(reptile, iv::dead, 0);
        reptile->SetTimer(0, -1);
        ASSERT_EQ(m_game.RunFrames(1), 1);
        EXPECT_NEAR(harness::Slot(reptile, c.stat), c.expected, 1e-9);
        EXPECT_EQ(harness::Slot(reptile, iv::dead), c.dead);
        if (c.dead == 1) {
            EXPECT_EQ(harness::Slot(reptile, iv::current_state), 6);
        }
        if (c.justHit == 1) {
            EXPECT_EQ(harness::Slot(reptile, iv::invincible), 1);
            EXPECT_EQ(harness::Slot(reptile, iv::just_hit), 0);
            EXPECT_EQ(reptile->GetTimer(0), 20);  // a third of a second
        }
        harness::SetSlot(reptile, iv::current_state, 0);
    }
}

// The state machine runs the script of the state's whole part: each case
// puts the set-up script (which leaves a four-entry stat list) in one state
// and an empty script in the others.
TEST_F(AshenEntity, StateMachineRunsTheScriptOfTheTruncatedState)
{
    CInstance* reptile = FarReptile();
    ASSERT_NE(reptile, nullptr);
    const int kStateScripts[] = {iv::script_movement, iv::script_attack, iv::script_dodge, iv::script_pain,
                                 iv::script_recover,  iv::script_special, iv::script_death};
    for (const auto& c : ashen_tables::kStateCases) {
        for (int s = 0; s < 7; ++s) {
            const bool marked = c.marked == -1 || c.marked == s;
            harness::SetSlot(reptile, kStateScripts[s], marked ? scr::entity_setup : scr::init_surfaces);
        }
        harness::SetSlot(reptile, iv::current_state, c.state);
        harness::SetSlot(reptile, iv::stat_array, 0);
        Script(zvl_Script_FSM_switch, reptile, reptile);
        const QXRValue stats = V(reptile, iv::stat_array);
        EXPECT_EQ(KIND_RValue(&stats) == VALUE_ARRAY, c.runs) << "state " << c.state;
        EXPECT_EQ(harness::Slot(reptile, iv::current_state), c.state);
    }
}

// Death overrides the state a fighter is in at its end step, and the death
// script runs in that same end step.
TEST_F(AshenEntity, DeadFighterRunsTheDeathScriptAtTheSameEndStep)
{
    CInstance* reptile = FarReptile();
    ASSERT_NE(reptile, nullptr);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    harness::SetSlot(reptile, iv::script_attack, scr::init_surfaces);
    harness::SetSlot(reptile, iv::script_death, scr::entity_setup);
    harness::SetSlot(reptile, iv::current_state, 1);
    harness::SetSlot(reptile, iv::dead, 1);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    EXPECT_EQ(harness::Slot(reptile, iv::current_state), 6);
    // The step left two stat entries; the set-up script, as the death
    // script, rebuilt four.
    QXRValue stats = V(reptile, iv::stat_array);
    EXPECT_EQ(R(Call(reptile, reptile, fn::array_length_1d, {stats})), 4);
}

// The begin step's horizontal damping by state and ground, and gravity up
// to the fall limit (the fighter's friction factor 0.5, GRAVITY 0.5).
TEST_F(AshenEntity, BeginStepDampsByStateAndAddsGravityToTheLimit)
{
    CInstance* reptile = FarReptile();
    ASSERT_NE(reptile, nullptr);
    ASSERT_EQ(m_game.RunFrames(60), 60);
    ASSERT_EQ(harness::Slot(reptile, iv::on_ground), 1);
    const double groundX = reptile->i_x, groundY = reptile->i_y;
    const struct {
        const char* what;
        bool ground;
        double state, xDirection, move, vx, vy;
        double endVx, endVy;
    } kCases[] = {
        {"idle on the ground", true, 0, 0, 0, 4, 0, 2, 0},
        {"moving on the ground", true, 0, 1, 1, 4, 0, 4, 0},
        {"in pain on the ground", true, 3, 0, 0, 4, 0, 3, 0},
        {"attacking on the ground", true, 1, 0, 0, 4, 0, 2, 0},
        {"attacking in the air", false, 1, 0, 0, 4, 0, 4, 0.5},
        {"dodging in the air", false, 2, 0, 0, 10, 0, 9.5, 0.5},
        {"falling just below the limit", false, 6, 0, 0, 0, 30.9, 0, 31.4},
        {"falling past the limit", false, 6, 0, 0, 0, 31.4, 0, 31.4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Set(reptile, bv::x, groundX);
        Set(reptile, bv::y, c.ground ? groundY : 300.0);
        harness::SetSlot(reptile, iv::horizontal_friction, 0.5);
        harness::SetSlot(reptile, iv::max_velocity_y, 31);
        harness::SetSlot(reptile, iv::current_state, c.state);
        harness::SetSlot(reptile, iv::x_direction, c.xDirection);
        harness::SetSlot(reptile, iv::move, c.move);
        V(reptile, iv::velocity) = Array(reptile, reptile, {c.vx, c.vy});
        Script(zvl_Script_step_setup, reptile, reptile);
        EXPECT_EQ(harness::Slot(reptile, iv::on_ground), c.ground ? 1 : 0);
        EXPECT_NEAR(R(Elem(V(reptile, iv::velocity), 0)), c.endVx, 1e-9);
        EXPECT_NEAR(R(Elem(V(reptile, iv::velocity), 1)), c.endVy, 1e-9);
    }
}

// The hit boxes sit where the fighter will be after one more step at its
// speed: the reptile's body box (48 x 80, origin 24, 40) and head box
// (24 x 24, origin 12, 12, raised 40), moving 3 right and 2 up.
TEST_F(AshenEntity, HitBoxesLeadThePositionByTheVelocity)
{
    CInstance* reptile = FarReptile();
    ASSERT_NE(reptile, nullptr);
    Set(reptile, bv::x, 2000.0);
    Set(reptile, bv::y, 300.0);
    harness::SetSlot(reptile, iv::sprite_hitbox, 33);       // reptile body box
    harness::SetSlot(reptile, iv::sprite_hitbox_head, 34);  // head box
    harness::SetSlot(reptile, iv::head_hitbox_offset, 40);
    V(reptile, iv::velocity) = Array(reptile, reptile, {3, -2});
    Script(zvl_Script_step_setup, reptile, reptile);
    const struct {
        int slot;
        double value;
    } kEdges[] = {
        {iv::hitbox_left, 1979},      {iv::hitbox_right, 2027},     {iv::hitbox_top, 258},
        {iv::hitbox_bottom, 338},     {iv::hitbox_head_left, 1991}, {iv::hitbox_head_right, 2015},
        {iv::hitbox_head_top, 246},   {iv::hitbox_head_bottom, 270},
    };
    for (const auto& edge : kEdges) EXPECT_EQ(harness::Slot(reptile, edge.slot), edge.value) << edge.slot;
}

// A destroyed fighter leaves its corpse sprite on the corpse layer, where
// its box's bottom was.
TEST_F(AshenEntity, DestroyedFighterLeavesItsCorpse)
{
    CInstance* reptile = FarReptile();
    ASSERT_NE(reptile, nullptr);
    ASSERT_EQ(m_game.RunFrames(1), 1);
    CLayer* corpses = CLayerManager::GetLayerFromName(Run_Room, "layer_asset_corpse");
    ASSERT_NE(corpses, nullptr);
    const int before = corpses->m_elements.m_Count;
    harness::SetSlot(reptile, iv::sprite_corpse, 28);  // reptile corpse
    const double x = reptile->i_x;
    const double bottom = R(Get(reptile, bv::bbox_bottom));
    zvl_Object_o_abstract_entity_Destroy_0(reptile, reptile);
    ASSERT_EQ(corpses->m_elements.m_Count, before + 1);
    int found = 0;
    for (const CLayerElementBase* element = corpses->m_elements.m_pFirst; element != nullptr;
         element = element->m_pNext) {
        if (element->m_type != eLayerElement_Sprite) continue;
        const auto* corpse = static_cast<const CLayerSpriteElement*>(element);
        found += corpse->m_spriteIndex == 28 && corpse->m_x == x && corpse->m_y == bottom;
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
