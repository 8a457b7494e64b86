// Ashen Drift's enemies: the input queue, the movement, attack, pain,
// dodge and death states of the reptile, its AI, and the objects, in the
// real game (room 4) run in the headless harness. The scripts are called
// directly on a live reptile between frames where a table of cases shows a
// rule better than a played scene.
#include <algorithm>
#include <vector>

#include "ashen/api.h"
#include "ashen_game.h"
#include "audio/audio_engine.h"
#include "room/layer_manager.h"
#include "value/random.h"

namespace {

using namespace ashen;
using harness::SetSlot;
using harness::Slot;

constexpr int kKeyF = 70;
constexpr int kEntityEndStep = 55;  // code index of the fighters' end step

// Hooks on the code table handed to the runner, for numbers that exist
// only inside a frame: the fighters' end step (the player's strike is made
// there, as its attack state makes it) and the NPC pain state (what it sees
// when it runs).
namespace hook {

std::vector<ZVLFuncEntry> table;
int frame = 0;             // the frame being run
int strikeFrame = -1;      // the frame in which the player strikes
int targetId = -1;         // ... which target
double headshot = 0;
struct PainRun {
    int frame;
    double state;
    double starting;
};
std::vector<PainRun> painRuns;

void EndStep(CInstance* self, CInstance* other)
{
    zvl_Object_o_abstract_entity_Step_2(self, other);
    if (frame != strikeFrame || self->i_objindex != obj::o_player) return;
    QXRValue result;
    QXRValue stats = V(self, iv::attack_ground_1_stats);
    QXRValue target = targetId;
    QXRValue sweetspot = 0;
    QXRValue head = headshot;
    RValue* args[] = {&stats, &target, &sweetspot, &head};
    zvl_Script_apply_damage_other(self, other, &result, 4, args);
}

void Pain(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    painRuns.push_back({frame, Slot(self, iv::current_state), Slot(self, iv::starting)});
    zvl_Script_NPC_step_pain(self, other, result, argc, args);
}

void InitLLVMWithHooks(SLLVMVars* vars)
{
    InitLLVM(vars);
    table.assign(vars->pCode, vars->pCode + vars->nCode);
    table[scr::NPC_step_pain] = zvl::ScriptEntry(table[scr::NPC_step_pain].pName, Pain);
    table[kEntityEndStep].pFunc = EndStep;
    vars->pCode = table.data();
    strikeFrame = -1;
    painRuns.clear();
}

}  // namespace hook

class AshenNpc : public ::testing::Test {
protected:
    // Room 4, after the fighters have landed. The random sequence starts
    // again from the seed once the room is entered, so what the room's
    // placed instances draw at their creation does not steer the AI.
    void Enter(unsigned seed = 1, void (*initLLVM)(SLLVMVars*) = InitLLVM)
    {
        ASSERT_TRUE(game.StartGameFile(ASHEN_GAME_FILE, initLLVM, {}, seed)) << game.Error();
        ASSERT_EQ(game.RunFrames(1), 1);
        ASSERT_TRUE(ashen_test::GotoRoom(game, 4));
        InitRandom(seed);
        ASSERT_EQ(game.RunFrames(40), 40);
        ASSERT_FALSE(ashen_test::InstancesOf(obj::o_player).empty());
        ASSERT_FALSE(ashen_test::InstancesOf(obj::o_reptilian_large).empty());
        player = ashen_test::InstancesOf(obj::o_player).front();
        reptile = ashen_test::InstancesOf(obj::o_reptilian_large).front();
    }

    // A script of the game run on the reptile, as its events call them.
    double Run(zvl::ScriptFunction script, std::vector<QXRValue> args = {})
    {
        std::vector<RValue*> pointers;
        for (QXRValue& arg : args) pointers.push_back(&arg);
        QXRValue result;
        script(reptile, reptile, &result, static_cast<int>(pointers.size()), pointers.data());
        return R(result);
    }

    double QueueSize() { return R(Call(reptile, reptile, fn::ds_queue_size, {V(reptile, iv::input_queue)})); }
    void SetQueue(const std::vector<double>& entries)
    {
        while (!Truth(Call(reptile, reptile, fn::ds_queue_empty, {V(reptile, iv::input_queue)})))
            Call(reptile, reptile, fn::ds_queue_dequeue, {V(reptile, iv::input_queue)});
        for (double entry : entries) Call(reptile, reptile, fn::ds_queue_enqueue, {V(reptile, iv::input_queue), entry});
    }
    void SetVelocity(double vx, double vy) { V(reptile, iv::velocity) = Array(reptile, reptile, {vx, vy}); }
    double Velocity(int axis) { return R(Elem(V(reptile, iv::velocity), axis)); }
    // The reptile with its origin `dx` pixels right of the player's, on the
    // same floor (both have landed).
    void PlaceReptile(float dx) { reptile->SetPosition(player->i_x + dx, reptile->i_y); }

    harness::HeadlessGame game;
    CInstance* player = nullptr;
    CInstance* reptile = nullptr;
};

TEST_F(AshenNpc, ObjectsConfigureTheReptileAndTheMushroom)
{
    Enter();
    EXPECT_EQ(Slot(reptile, iv::vitality), 2000);
    EXPECT_EQ(Slot(reptile, iv::poise), 45);
    EXPECT_EQ(Slot(reptile, iv::max_velocity_x), 9);
    EXPECT_EQ(Slot(reptile, iv::sprite_corpse), 28);
    ASSERT_EQ(R(Call(reptile, reptile, fn::array_length_1d, {V(reptile, iv::enemy_list)})), 1);
    EXPECT_EQ(R(Elem(V(reptile, iv::enemy_list), 0)), obj::o_player);
    EXPECT_EQ(R(Call(reptile, reptile, fn::array_length_1d, {V(reptile, iv::attack_ground_1_point_array)})), 10);
    EXPECT_EQ(R(Call(reptile, reptile, fn::array_length_1d, {V(reptile, iv::attack_ground_2_point_array)})), 7);
    // Each reptile builds its own arrays.
    const std::vector<CInstance*> reptiles = ashen_test::InstancesOf(obj::o_reptilian_large);
    ASSERT_EQ(reptiles.size(), 2u);
    EXPECT_FALSE(zvl::Equal(V(reptiles[0], iv::attack_ground_1_stats), V(reptiles[1], iv::attack_ground_1_stats)));

    const std::vector<CInstance*> mushrooms = ashen_test::InstancesOf(obj::o_mushroom_parent);
    ASSERT_EQ(mushrooms.size(), 1u);
    EXPECT_EQ(Slot(mushrooms[0], iv::vitality), 300);
    EXPECT_EQ(Slot(mushrooms[0], iv::enemy_range), 20);
    EXPECT_EQ(Slot(mushrooms[0], iv::sight_range), 200);
    EXPECT_EQ(Slot(mushrooms[0], iv::jump_stamina_cost), 5);
}

TEST_F(AshenNpc, QueueBuffersAndConsumesRequests)
{
    struct Case {
        std::vector<double> pending;
        double state;
        double request;
        double stateAfter;
        double sizeAfter;
        double startingAfter;
    };
    const Case cases[] = {
        {{}, 0, 1, 1, 0, 1},      // free: enqueued and consumed in the same call
        {{}, 0, 2, 2, 0, 1},      // dodge
        {{}, 0, -1, 0, 0, 0},     // no request adds nothing
        {{2}, 0, -1, 2, 0, 1},    // a pending head is still consumed
        {{1}, 1, 1, 1, 2, 0},     // busy: buffered
        {{1, 1}, 1, 2, 1, 2, 0},  // two pending: dropped
        {{5}, 0, 1, 0, 2, 0},     // another head blocks the queue
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " request " << c.request << " pending "
                                        << c.pending.size());
        SetQueue(c.pending);
        SetSlot(reptile, iv::current_state, c.state);
        SetSlot(reptile, iv::starting, 0);
        reptile->SetTimer(11, -1);
        Run(zvl_Script_NPC_step_queue, {c.request});
        EXPECT_EQ(Slot(reptile, iv::current_state), c.stateAfter);
        EXPECT_EQ(QueueSize(), c.sizeAfter);
        EXPECT_EQ(Slot(reptile, iv::starting), c.startingAfter);
        EXPECT_EQ(reptile->GetTimer(11), 30);  // the expiry timer is armed: room_speed / 2
    }
}

TEST_F(AshenNpc, MovementDrivesJumpsAndCutsTheRise)
{
    struct Case {
        const char* what;
        double onGround, move, xDirection, onWall, keyJump, stamina, jumpCost, vx, vy;
        double vxAfter, vyAfter, staminaAfter;
        int sprite;
    };
    const Case cases[] = {
        {"run right", 1, 1, 1, 0, 0, 250, 0, 0, 0, 0.5, 0, 250, 24},
        {"run left, clamped", 1, 1, -1, 0, 0, 250, 0, -8.8, 0, -9, 0, 250, 24},
        {"no direction yet", 1, 1, 0, 0, 0, 250, 0, 0, 0, 0, 0, 250, 24},
        {"against a wall", 1, 1, 1, 1, 0, 250, 0, 0, 0, 0.5, 0, 250, 23},
        {"jump held", 1, 0, 1, 0, 1, 250, 5, 0, 0, 0, -14, 245, 23},
        {"too tired to jump", 1, 0, 1, 0, 1, 4, 5, 0, 0, 0, 0, 4, 23},
        {"jump let go while rising", 0, 0, 1, 0, 0, 250, 0, 0, -14, 0, -14.0 / 3, 250, 25},
        {"falling is not cut", 0, 0, 1, 0, 0, 250, 0, 0, 3, 0, 3, 250, 25},
        {"jump held while rising", 0, 0, 1, 0, 1, 250, 0, 0, -14, 0, -14, 250, 25},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSlot(reptile, iv::on_ground, c.onGround);
        SetSlot(reptile, iv::move, c.move);
        SetSlot(reptile, iv::x_direction, c.xDirection);
        SetSlot(reptile, iv::on_wall, c.onWall);
        SetSlot(reptile, iv::key_jump, c.keyJump);
        SetSlot(reptile, iv::stamina, c.stamina);
        SetSlot(reptile, iv::jump_stamina_cost, c.jumpCost);
        SetVelocity(c.vx, c.vy);
        Run(zvl_Script_NPC_step_movement);
        EXPECT_DOUBLE_EQ(Velocity(0), c.vxAfter);
        EXPECT_DOUBLE_EQ(Velocity(1), c.vyAfter);
        EXPECT_EQ(Slot(reptile, iv::stamina), c.staminaAfter);
        EXPECT_EQ(reptile->i_spriteindex, c.sprite);
    }
}

TEST_F(AshenNpc, SecondAttackRequestChainsGroundAttackTwoOnlyAfterOne)
{
    Enter();
    SetSlot(reptile, iv::on_ground, 1);
    V(reptile, iv::nearest_enemy) = Array(reptile, reptile);
    SetQueue({});
    SetSlot(reptile, iv::combo, 0);

    // The first run: ground attack 1 lunges forward.
    reptile->SetImageScaleX(-1);
    SetSlot(reptile, iv::current_state, 1);
    SetSlot(reptile, iv::starting, 1);
    Run(zvl_Script_NPC_step_attack);
    EXPECT_EQ(reptile->i_spriteindex, 29);
    EXPECT_EQ(Velocity(0), -33);
    EXPECT_TRUE(zvl::Equal(V(reptile, iv::current_attack_stats), V(reptile, iv::attack_ground_1_stats)));
    EXPECT_EQ(Slot(reptile, iv::stamina), 250 - 0.6);

    // Its last frame with a second request waiting: combo.
    SetSlot(reptile, iv::starting, 0);
    SetQueue({1});
    reptile->i_imageindex = 9;
    Run(zvl_Script_NPC_step_attack);
    EXPECT_EQ(Slot(reptile, iv::combo), 1);
    EXPECT_EQ(Slot(reptile, iv::current_state), 0);

    // The queue takes the request; the next run is ground attack 2.
    Run(zvl_Script_NPC_step_queue, {-1});
    EXPECT_EQ(Slot(reptile, iv::current_state), 1);
    reptile->SetImageScaleX(1);
    Run(zvl_Script_NPC_step_attack);
    EXPECT_EQ(reptile->i_spriteindex, 30);
    EXPECT_EQ(Velocity(0), 31);
    EXPECT_TRUE(zvl::Equal(V(reptile, iv::current_attack_stats), V(reptile, iv::attack_ground_2_stats)));

    // Ground attack 2 never chains, even with a request waiting.
    SetSlot(reptile, iv::starting, 0);
    SetQueue({1});
    reptile->i_imageindex = 6;
    Run(zvl_Script_NPC_step_attack);
    EXPECT_EQ(Slot(reptile, iv::combo), 0);
    EXPECT_EQ(Slot(reptile, iv::current_state), 0);
}

// An attack in the air selects nothing and shows sprite 0; the game data
// keeps that sprite at one frame, so the attack ends on that run instead of
// reading frames past the point array.
TEST_F(AshenNpc, AttackInTheAirShowsSpriteZeroAndEnds)
{
    Enter();
    V(reptile, iv::nearest_enemy) = Array(reptile, reptile);
    SetSlot(reptile, iv::on_ground, 0);
    SetSlot(reptile, iv::current_state, 1);
    SetSlot(reptile, iv::starting, 1);
    SetVelocity(0, 2);
    Run(zvl_Script_NPC_step_attack);
    EXPECT_EQ(reptile->i_spriteindex, 0);
    EXPECT_EQ(reptile->GetImageNumber(), 1);
    EXPECT_EQ(Velocity(0), 0);  // no lunge in the air
    EXPECT_EQ(Slot(reptile, iv::current_state), 0);
}

TEST_F(AshenNpc, DodgeLaunchesKeepsInvincibleAndEndsWithItsAnimation)
{
    Enter();
    SetSlot(reptile, iv::on_ground, 1);
    SetSlot(reptile, iv::current_state, 2);
    SetSlot(reptile, iv::starting, 1);
    SetSlot(reptile, iv::stamina, 100);
    reptile->SetImageScaleX(-1);
    Run(zvl_Script_NPC_step_dodge);
    EXPECT_EQ(Slot(reptile, iv::invincible), 1);
    EXPECT_EQ(reptile->i_spriteindex, 26);
    EXPECT_EQ(Velocity(0), -12);
    EXPECT_DOUBLE_EQ(Slot(reptile, iv::stamina), 99.4);

    SetSlot(reptile, iv::starting, 0);
    reptile->i_imageindex = 3;  // the last of its four frames
    Run(zvl_Script_NPC_step_dodge);
    EXPECT_EQ(Slot(reptile, iv::invincible), 0);
    EXPECT_EQ(Slot(reptile, iv::current_state), 0);
}

TEST_F(AshenNpc, FollowFacesClosesInAndJumpsTowardTheTarget)
{
    struct Case {
        const char* what;
        float dx, dy;  // the player from the reptile's position
        double combo;
        double xDirection, move, keyJump;
    };
    const Case cases[] = {
        {"left, out of reach", -300, 16, 0, -1, 1, 0},
        {"right and higher", 300, -60, 0, 1, 1, 1},
        {"within reach", 60, 16, 0, 1, 0, 0},
        {"behind during a combo", -300, 16, 1, 1, 1, 0},
        {"out of sight", 1400, 16, 0, 1, 0, 0},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->SetPosition(reptile->i_x + c.dx, reptile->i_y + c.dy);
        SetSlot(reptile, iv::current_state, 0);
        SetSlot(reptile, iv::on_ground, 1);
        SetSlot(reptile, iv::on_wall_bottom_left, 0);
        SetSlot(reptile, iv::on_wall_bottom_right, 0);
        SetSlot(reptile, iv::combo, c.combo);
        SetSlot(reptile, iv::x_direction, 1);
        SetSlot(reptile, iv::move, 0);
        SetSlot(reptile, iv::key_jump, 0);
        Run(zvl_Script_AI_follow_player);
        EXPECT_EQ(Slot(reptile, iv::x_direction), c.xDirection);
        EXPECT_EQ(Slot(reptile, iv::move), c.move);
        EXPECT_EQ(Slot(reptile, iv::key_jump), c.keyJump);
    }
}

// The mushroom runs its state script in its step as well as in its end
// step, so its drive toward the player is applied twice in one frame.
TEST_F(AshenNpc, MushroomDrivesTwicePerFrame)
{
    Enter();
    CInstance* mushroom = ashen_test::InstancesOf(obj::o_mushroom_parent).front();
    ASSERT_EQ(Slot(mushroom, iv::on_ground), 1);
    player->SetPosition(mushroom->i_x - 150, mushroom->i_y);
    V(mushroom, iv::velocity) = Array(mushroom, mushroom, {0, 0});
    SetSlot(mushroom, iv::move, 0);
    SetSlot(mushroom, iv::current_state, 0);
    ASSERT_EQ(game.RunFrames(1), 1);
    EXPECT_EQ(Slot(mushroom, iv::move), 1);
    EXPECT_EQ(Slot(mushroom, iv::x_direction), -1);
    EXPECT_EQ(R(Elem(V(mushroom, iv::velocity), 0)), -1.0);  // two drives of 0.5
}

// The action chooser asks only while the player is close: within reach and
// level with the reptile's box within 50 pixels. An attacking player
// invites dodges. Seeded, so the draws are the same on every run.
TEST_F(AshenNpc, ChooserRequestsOnlyWhileThePlayerIsClose)
{
    struct Case {
        const char* what;
        float dx, dy;
        double playerState;
        bool attacks, dodges;
    };
    const Case cases[] = {
        {"out of reach", 300, 16, 0, false, false},
        {"in reach but high above", 60, -110, 0, false, false},
        {"close and level", 60, 16, 0, true, false},
        {"close while the player attacks", 60, 16, 1, true, true},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->SetPosition(reptile->i_x + c.dx, reptile->i_y + c.dy);
        SetSlot(player, iv::current_state, c.playerState);
        bool attacked = false;
        bool dodged = false;
        for (int draw = 0; draw < 600; ++draw) {
            const double request = Run(zvl_Script_AI_enemy_choose_input);
            ASSERT_TRUE(request == -1 || request == 1 || request == 2) << request;
            attacked = attacked || request == 1;
            dodged = dodged || request == 2;
        }
        EXPECT_EQ(attacked, c.attacks);
        EXPECT_EQ(dodged, c.dodges);
    }
}

// Seeded: a reptile 300 px from the player walks up and attacks; the same
// run with godmode on leaves the player's vitality at its maximum.
class AshenNpcGodmode : public AshenNpc, public ::testing::WithParamInterface<double> {};

TEST_P(AshenNpcGodmode, ReptileClosesInAndAttacks)
{
    const double godmode = GetParam();
    Enter(7);
    harness::SetGlobalSlot(gv::godmode, godmode);
    PlaceReptile(300);
    bool closedIn = false;
    int attackFrames = 0;
    double lowest = Slot(player, iv::vitality);
    ASSERT_EQ(lowest, 500);
    for (int frame = 0; frame < 900 && attackFrames < 60; ++frame) {
        ASSERT_EQ(game.RunFrames(1), 1);
        closedIn = closedIn || Slot(reptile, iv::move) == 0;
        if (Slot(reptile, iv::current_state) == 1) ++attackFrames;
        lowest = std::min(lowest, Slot(player, iv::vitality));
    }
    EXPECT_TRUE(closedIn);
    EXPECT_GE(attackFrames, 60);
    if (godmode > 0) {
        EXPECT_EQ(lowest, 500);
    } else {
        EXPECT_LT(lowest, 500);
    }
}

INSTANTIATE_TEST_SUITE_P(Godmode, AshenNpcGodmode, ::testing::Values(0.0, 1.0));

// A headshot puts the reptile into pain in the frame of the strike: its
// end step, after the player's, runs the pain state with starting set,
// which shows the pain sprite and plays the poise-break sound; with no
// invincibility yet (the hit reaction sets it in the next step event) the
// same run ends the pain and refills poise.
TEST_F(AshenNpc, HeadshotEntersPainWithinTheFrameOfTheStrike)
{
    Enter(1, hook::InitLLVMWithHooks);
    hook::targetId = reptile->i_id;
    hook::headshot = 1;
    hook::strikeFrame = game.Frame();
    hook::painRuns.clear();
    hook::frame = game.Frame();
    ASSERT_EQ(game.RunFrames(1), 1);

    EXPECT_EQ(Slot(reptile, iv::vitality), 1900);  // twice the plain 50
    ASSERT_EQ(hook::painRuns.size(), 1u);
    EXPECT_EQ(hook::painRuns[0].frame, hook::strikeFrame);
    EXPECT_EQ(hook::painRuns[0].state, 3);
    EXPECT_EQ(hook::painRuns[0].starting, 1);
    EXPECT_EQ(reptile->i_spriteindex, 27);
    EXPECT_TRUE(Audio_SoundIsPlaying(11));
    EXPECT_EQ(Slot(reptile, iv::current_state), 0);
    EXPECT_EQ(Slot(reptile, iv::poise), 45);
}

// A reptile at vitality 30 dies of one strike: it enters state 6, shows
// its death sprite to the end, and is gone, leaving its corpse on the
// corpse layer while its death sound plays.
TEST_F(AshenNpc, StruckDownReptileDiesLeavesACorpseAndPlaysItsDeathSound)
{
    Enter();
    PlaceReptile(60);
    SetSlot(reptile, iv::vitality, 30);
    const int id = reptile->i_id;
    game.PressKey(game.Frame(), kKeyF);
    game.ReleaseKey(game.Frame() + 2, kKeyF);

    bool died = false;
    bool gone = false;
    float x = 0;
    float bottom = 0;
    for (int frame = 0; frame < 300 && !gone; ++frame) {
        ASSERT_EQ(game.RunFrames(1), 1);
        CInstance* found = nullptr;
        for (CInstance* instance : ashen_test::InstancesOf(obj::o_reptilian_large))
            if (instance->i_id == id) found = instance;
        if (found == nullptr) {
            gone = true;
            break;
        }
        if (Slot(found, iv::dead) == 1) {
            died = true;
            EXPECT_EQ(Slot(found, iv::current_state), 6);
            EXPECT_EQ(found->i_spriteindex, 22);
            x = found->i_x;
            bottom = static_cast<float>(found->i_bbox.bottom);
        }
    }
    ASSERT_TRUE(died);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(Audio_SoundIsPlaying(12));

    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, "layer_asset_corpse");
    ASSERT_NE(layer, nullptr);
    int corpses = 0;
    for (CLayerElementBase* element = layer->m_elements.m_pFirst; element != nullptr; element = element->m_pNext) {
        if (element->m_type != eLayerElement_Sprite) continue;
        const auto* sprite = static_cast<const CLayerSpriteElement*>(element);
        if (sprite->m_spriteIndex != 28) continue;
        ++corpses;
        EXPECT_EQ(sprite->m_x, x);
        EXPECT_EQ(sprite->m_y, bottom);
    }
    EXPECT_EQ(corpses, 1);
}

}  // namespace
