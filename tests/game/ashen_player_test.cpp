// Ashen Drift's player in the first playing room: running, jumping, the
// input queue, attacks on a reptile (strike, chain, headshot, kill), pain,
// dodge, godmode and death, driven by injected keys and read between steps.
// The reptiles are calmed (they see nobody) so that only the player acts.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ashen/api.h"
#include "ashen_game.h"
#include "audio/audio_engine.h"
#include "room/layer_manager.h"

namespace {

using namespace ashen;

constexpr int kLeft = 37;
constexpr int kUp = 38;  // jump
constexpr int kRight = 39;
constexpr int kAttack = 70;   // F
constexpr int kDodge = 68;    // D
constexpr int kSpecial = 83;  // S
constexpr int kEntityEndStep = 55;  // code index of the fighters' end step

double Velocity(CInstance* instance, int k)
{
    return R(Elem(V(instance, iv::velocity), k));
}

// What the reptile under watch holds right after the player's end step,
// where the player's attack has struck and before the reptile's own end
// step moves on.
struct AfterPlayer {
    float playerImage;
    int playerSprite;
    double vitality, state, vx, vy;
};

class AshenPlayer : public ::testing::Test {
protected:
    AshenPlayer()
        : hook(kEntityEndStep, [this](CInstance* self, CInstance*) {
              if (self != player || watched == nullptr) return;
              seen.push_back({player->i_imageindex, player->i_spriteindex,
                              harness::Slot(watched, iv::vitality), harness::Slot(watched, iv::current_state),
                              Velocity(watched, 0), Velocity(watched, 1)});
          })
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(ashen_test::StartAshen(game));
        ASSERT_TRUE(ashen_test::GotoRoom(game, 4));
        const std::vector<CInstance*> players = ashen_test::InstancesOf(obj::o_player);
        ASSERT_EQ(players.size(), 1u);
        player = players[0];
        reptiles = ashen_test::InstancesOf(obj::o_reptilian_large);
        ASSERT_FALSE(reptiles.empty());
        for (CInstance* reptile : reptiles) Calm(reptile);
        // Keys left down by an earlier game in this process come up first.
        for (int key : {kLeft, kUp, kRight, kAttack, kDodge, kSpecial}) game.ReleaseKey(game.Frame(), key);
        ASSERT_EQ(game.RunFrames(60), 60);  // everyone lands
        ASSERT_EQ(harness::Slot(player, iv::on_ground), 1);
    }

    // An enemy that sees nobody and stands: its AI neither walks nor attacks.
    static void Calm(CInstance* npc)
    {
        harness::SetSlot(npc, iv::sight_range, 0);
        harness::SetSlot(npc, iv::enemy_range, 0);
        harness::SetSlot(npc, iv::move, 0);
        harness::SetSlot(npc, iv::x_direction, 0);
    }

    // Puts an instance at rest at (x, y).
    static void Place(CInstance* instance, float x, float y)
    {
        instance->SetPosition(x, y);
        V(instance, iv::velocity) = Array(instance, instance, {0, 0});
    }

    // A reptile standing dx pixels beside the player, on the floor it landed on.
    void Stand(CInstance* reptile, float dx)
    {
        Place(reptile, player->i_x + dx, reptile->i_y);
        ASSERT_EQ(game.RunFrames(2), 2);
        ASSERT_EQ(harness::Slot(reptile, iv::on_ground), 1);
    }

    void Tap(int key)
    {
        game.PressKey(game.Frame(), key);
        game.ReleaseKey(game.Frame() + 1, key);
    }

    // Steps until the player's expiry alarm for queued requests has just
    // been armed (room_speed / 2 steps).
    bool AwaitFreshExpiry()
    {
        for (int k = 0; k < 40 && player->GetTimer(11) != 30; ++k) Step();
        return player->GetTimer(11) == 30;
    }

    int Step()
    {
        EXPECT_EQ(game.RunFrames(1), 1);
        return game.Frame();
    }

    double State() const { return harness::Slot(player, iv::current_state); }
    double Score() { return R(Get(player, bv::score)); }
    double QueueSize() { return R(Call(player, player, fn::ds_queue_size, {V(player, iv::input_queue)})); }

    static bool Gone(int id)
    {
        CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
        return instance == nullptr || instance->i_marked != 0;
    }

    // Sprite elements on a layer of the current room showing `sprite`.
    static int SpritesOn(const char* layerName, int sprite)
    {
        CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, layerName);
        if (layer == nullptr) return -1;
        int count = 0;
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            if (e->m_type == eLayerElement_Sprite && static_cast<CLayerSpriteElement*>(e)->m_spriteIndex == sprite)
                ++count;
        }
        return count;
    }

    ashen_test::EventHook hook;  // outlives the game
    harness::HeadlessGame game;
    CInstance* player = nullptr;
    std::vector<CInstance*> reptiles;
    CInstance* watched = nullptr;
    std::vector<AfterPlayer> seen;
};

TEST_F(AshenPlayer, RunAcceleratesToTheCapAndFrictionHalvesItOnRelease)
{
    game.PressKey(game.Frame(), kRight);
    for (int k = 1; k <= 20; ++k) {
        Step();
        EXPECT_EQ(Velocity(player, 0), std::min(0.5 * k, 8.0)) << "step " << k;
        EXPECT_EQ(player->i_imagescalex, 1);
        EXPECT_EQ(player->i_spriteindex, 6);
    }
    game.ReleaseKey(game.Frame(), kRight);
    for (double expected : {8.0, 4.0, 2.0, 1.0, 0.5}) {
        Step();
        EXPECT_EQ(Velocity(player, 0), expected);
        EXPECT_EQ(player->i_spriteindex, 5);
    }
}

TEST_F(AshenPlayer, JumpAndShortHop)
{
    // The contact flags are probed before each step's move, so the player
    // counts as airborne from the second step after the jump.
    game.PressKey(game.Frame(), kUp);
    game.ReleaseKey(game.Frame() + 2, kUp);
    Step();
    EXPECT_EQ(Velocity(player, 1), -12.5);
    Step();
    EXPECT_EQ(Velocity(player, 1), -12);
    // Released while rising fast: the rise is cut to a third.
    Step();
    EXPECT_EQ(Velocity(player, 1), -12.5 / 3);
    EXPECT_EQ(player->i_spriteindex, 7);
}

TEST_F(AshenPlayer, WallJumpLeavesAwayFromTheWall)
{
    Place(player, 60, player->i_y);
    game.PressKey(game.Frame(), kLeft);
    ASSERT_EQ(game.RunFrames(15), 15);
    ASSERT_EQ(harness::Slot(player, iv::on_wall_left), 1);
    Tap(kUp);
    Step();
    ASSERT_EQ(Velocity(player, 1), -12.5);
    ASSERT_EQ(game.RunFrames(2), 2);
    ASSERT_EQ(harness::Slot(player, iv::on_ground), 0);
    ASSERT_EQ(player->i_spriteindex, 8);
    Tap(kUp);
    Step();
    EXPECT_EQ(Velocity(player, 0), 12.5);
    EXPECT_EQ(Velocity(player, 1), -12.5);
    EXPECT_EQ(player->i_imagescalex, 1);
    EXPECT_EQ(harness::Slot(player, iv::pause_input_start), 1);
}

TEST_F(AshenPlayer, QueueTakesOneRequestAStepAndHoldsAtMostTwo)
{
    // Attack and dodge in the same step: only the attack is queued, and it
    // is consumed at once.
    game.PressKey(game.Frame(), kAttack);
    game.PressKey(game.Frame(), kDodge);
    game.ReleaseKey(game.Frame() + 1, kAttack);
    game.ReleaseKey(game.Frame() + 1, kDodge);
    Step();
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(QueueSize(), 0);
    // Three presses while attacking: the third finds two waiting.
    for (int k = 0; k < 3; ++k) {
        Tap(kAttack);
        Step();
        if (k < 2) Step();
    }
    EXPECT_EQ(QueueSize(), 2);
}

TEST_F(AshenPlayer, SpecialRequestBlocksTheQueueUntilItExpires)
{
    ASSERT_TRUE(AwaitFreshExpiry());
    Tap(kSpecial);
    Step();
    Tap(kAttack);
    Step();
    EXPECT_EQ(State(), 0);
    ASSERT_EQ(QueueSize(), 2);
    int waited = 0;
    while (State() == 0 && waited < 40) {
        Step();
        ++waited;
    }
    EXPECT_EQ(State(), 1);
    EXPECT_GT(waited, 20);
    EXPECT_LE(waited, 31);
}

// The strike numbers a reptile shows after a step, and (through the hook)
// inside the step, right after the player's end step: there the knock-back
// is still the unclamped [32, 0]; the reptile's own movement later in the
// same step clamps it to its max_velocity_x.
TEST_F(AshenPlayer, GroundAttackStrikesOnceThenChainsTheSecond)
{
    CInstance* reptile = reptiles[0];
    Stand(reptile, 60);
    ASSERT_EQ(harness::Slot(reptile, iv::vitality), 2000);
    // Start as the queue's expiry alarm is armed, so that no request
    // expires before the chain.
    ASSERT_TRUE(AwaitFreshExpiry());
    const double score = Score();
    const double special = harness::Slot(player, iv::special);
    watched = reptile;

    Tap(kAttack);
    Step();
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(player->i_spriteindex, 11);
    EXPECT_EQ(Velocity(player, 0), 31);

    for (int k = 0; k < 10 && harness::Slot(reptile, iv::vitality) == 2000; ++k) Step();
    ASSERT_FALSE(seen.empty());
    const AfterPlayer strike = seen.back();
    EXPECT_EQ(std::floor(strike.playerImage), 1);
    EXPECT_EQ(std::floor(seen[seen.size() - 2].playerImage), 0);  // the first step on frame 1
    EXPECT_EQ(strike.vx, 32);  // inside the step
    EXPECT_EQ(strike.vy, 0);
    // After the step.
    EXPECT_EQ(harness::Slot(reptile, iv::vitality), 1950);
    EXPECT_EQ(harness::Slot(reptile, iv::poise), 35);
    EXPECT_EQ(harness::Slot(player, iv::special), special + 2);
    EXPECT_EQ(Score(), score + 50);
    const std::vector<CInstance*> popups = ashen_test::InstancesOf(obj::o_damage_popup);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(harness::Slot(popups[0], iv::damage), 50);
    EXPECT_EQ(Velocity(reptile, 0), harness::Slot(reptile, iv::max_velocity_x));
    EXPECT_EQ(Velocity(reptile, 1), 0);

    // The next step regenerates before the hit reaction makes it invincible.
    Tap(kAttack);  // queued while ground 1 runs
    Step();
    EXPECT_DOUBLE_EQ(harness::Slot(reptile, iv::vitality), 1950 + 0.1);
    EXPECT_EQ(harness::Slot(reptile, iv::invincible), 1);
    EXPECT_EQ(reptile->GetTimer(0), 20);
    // Frame 2 of the same attack finds it invincible.
    for (int k = 0; k < 10 && std::floor(player->i_imageindex) < 2; ++k) Step();
    ASSERT_EQ(std::floor(player->i_imageindex), 2);
    EXPECT_DOUBLE_EQ(harness::Slot(reptile, iv::vitality), 1950 + 0.1);

    for (int k = 0; k < 20 && player->i_spriteindex != 12; ++k) Step();
    ASSERT_EQ(player->i_spriteindex, 12);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(harness::Slot(player, iv::combo), 1);

    // Ground 2 lands after the invincibility: the reptile stands in reach
    // again, and its alarm 0, when still counting, is brought forward so
    // that it ends before ground 2's striking frame.
    Place(reptile, player->i_x + 80, reptile->i_y);
    if (reptile->GetTimer(0) > 1) reptile->SetTimer(0, 1);
    double before = harness::Slot(reptile, iv::vitality);
    for (int k = 0; k < 10; ++k) {
        before = harness::Slot(reptile, iv::vitality);
        Step();
        if (harness::Slot(reptile, iv::vitality) < before) break;
    }
    EXPECT_EQ(std::floor(seen.back().playerImage), 2);
    EXPECT_EQ(seen.back().playerSprite, 12);
    EXPECT_DOUBLE_EQ(harness::Slot(reptile, iv::vitality), before + 0.1 - 70);
}

// An air attack steers with the held direction and is cancelled by the
// landing.
TEST_F(AshenPlayer, AirAttackSteersAndEndsOnLanding)
{
    const float groundY = player->i_y;
    Tap(kUp);
    for (int k = 0; k < 80 && !(Velocity(player, 1) > 0 && player->i_y > groundY - 40); ++k) Step();
    ASSERT_EQ(harness::Slot(player, iv::on_ground), 0);
    game.PressKey(game.Frame(), kRight);
    Tap(kAttack);
    Step();
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(player->i_spriteindex, 13);
    EXPECT_EQ(Velocity(player, 0), 0.5);
    Step();
    EXPECT_EQ(Velocity(player, 0), 1);
    for (int k = 0; k < 10 && State() == 1; ++k) Step();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(harness::Slot(player, iv::on_ground), 1);
    EXPECT_EQ(player->i_spriteindex, 5);
    EXPECT_EQ(harness::Slot(player, iv::combo), 0);
}

// A game rule: a first attack that ends with an attack request waiting
// arms the combo, and when the request expires before the queue step can
// take it, the armed combo stays and the next attack, however much later,
// is the second one.
TEST_F(AshenPlayer, ComboArmedByAnExpiredRequestStaysArmed)
{
    ASSERT_TRUE(AwaitFreshExpiry());  // nothing expires by itself during the attack
    Tap(kAttack);
    Step();
    Step();
    Tap(kAttack);  // waits behind the running attack
    Step();
    for (int k = 0; k < 30 && State() == 1; ++k) Step();
    ASSERT_EQ(State(), 0);
    ASSERT_EQ(harness::Slot(player, iv::combo), 1);
    ASSERT_EQ(QueueSize(), 1);
    player->SetTimer(11, 1);  // the expiry falls on the next step, before the queue step
    Step();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(QueueSize(), 0);
    EXPECT_EQ(harness::Slot(player, iv::combo), 1);

    ASSERT_EQ(game.RunFrames(40), 40);
    Tap(kAttack);
    Step();
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(player->i_spriteindex, 12);
}

// Only the head box is in reach: the reptile floats beside the end of a
// ledge, its origin 28 pixels below the player's, where ground 1's frame 2
// covers the head and nothing of the body.
TEST_F(AshenPlayer, HeadshotDoublesDamageAndScoresFourfold)
{
    Place(player, 600, 740);  // on the ledge spanning x 416-639, top 768
    ASSERT_EQ(game.RunFrames(10), 10);
    ASSERT_EQ(harness::Slot(player, iv::on_ground), 1);
    CInstance* reptile = reptiles[0];
    watched = reptile;
    const double score = Score();

    Tap(kAttack);
    Step();
    // Frame 1 strikes at nothing; stop on its last step (the attack sprite
    // advances 0.3 frames a step).
    for (int k = 0; k < 10 && std::floor(player->i_imageindex + 0.3f) < 2; ++k) Step();
    ASSERT_EQ(std::floor(player->i_imageindex), 1);
    // Where the player will stand after this step's lunge (halved by friction).
    Place(reptile, static_cast<float>(player->i_x + Velocity(player, 0) / 2 + 55), player->i_y + 28);
    Step();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::floor(seen.back().playerImage), 2);
    EXPECT_EQ(seen.back().vitality, 2000 - 100);
    EXPECT_EQ(seen.back().state, 3);  // inside the step; its pain may end in its own end step
    EXPECT_EQ(Score(), score + 200);
    const std::vector<CInstance*> popups = ashen_test::InstancesOf(obj::o_damage_popup);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(harness::Slot(popups[0], iv::damage), 100);
    EXPECT_EQ(harness::Slot(popups[0], iv::headshot), 1);
    Step();  // the pop-up's first step sounds the headshot
    EXPECT_TRUE(Audio_SoundIsPlaying(18));
}

TEST_F(AshenPlayer, AReptileStruckBelowZeroDiesAndLeavesACorpse)
{
    CInstance* reptile = reptiles[0];
    const int id = reptile->i_id;
    Stand(reptile, 60);
    harness::SetSlot(reptile, iv::vitality, 30);
    Tap(kAttack);
    for (int k = 0; k < 10 && harness::Slot(reptile, iv::vitality) > 0; ++k) Step();
    ASSERT_LT(harness::Slot(reptile, iv::vitality), 0);
    Step();
    EXPECT_EQ(harness::Slot(reptile, iv::dead), 1);
    EXPECT_EQ(harness::Slot(reptile, iv::current_state), 6);

    bool deathSound = false;
    for (int k = 0; k < 300 && !Gone(id); ++k) {
        Step();
        deathSound = Audio_SoundIsPlaying(12);
    }
    ASSERT_TRUE(Gone(id));
    EXPECT_TRUE(deathSound);
    EXPECT_EQ(SpritesOn("layer_asset_corpse", 28), 1);
}

TEST_F(AshenPlayer, PainLastsWhileTheHitsInvincibilityDoes)
{
    CInstance* reptile = reptiles[0];
    // A reptile's headshot: pain whatever the poise.
    Script(zvl_Script_apply_damage_other, reptile, reptile,
           {V(reptile, iv::attack_ground_1_stats), player->i_id, 0, 1});
    ASSERT_EQ(State(), 3);
    Step();
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(player->i_spriteindex, 9);
    EXPECT_EQ(harness::Slot(player, iv::invincible), 1);
    ASSERT_EQ(game.RunFrames(19), 19);
    EXPECT_EQ(State(), 3);
    Step();
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(harness::Slot(player, iv::poise), 40);
}

TEST_F(AshenPlayer, DodgeGoesTheWayThePlayerFacesAndEndsVulnerable)
{
    ASSERT_EQ(player->i_imagescalex, 1);
    game.PressKey(game.Frame(), kLeft);
    game.PressKey(game.Frame(), kDodge);
    game.ReleaseKey(game.Frame() + 1, kDodge);
    Step();
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Velocity(player, 0), 20);
    EXPECT_EQ(harness::Slot(player, iv::invincible), 1);
    EXPECT_EQ(player->i_spriteindex, 10);
    for (int k = 0; k < 40 && State() == 2; ++k) {
        EXPECT_EQ(harness::Slot(player, iv::invincible), 1);
        Step();
    }
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(harness::Slot(player, iv::invincible), 0);
}

TEST_F(AshenPlayer, GodmodeSparesOnlyThePlayer)
{
    harness::SetGlobalSlot(gv::godmode, 1);
    CInstance* reptile = reptiles[0];
    Script(zvl_Script_apply_damage_other, reptile, reptile,
           {V(reptile, iv::attack_ground_1_stats), player->i_id, 0, 0});
    EXPECT_EQ(harness::Slot(player, iv::vitality), 500);
    EXPECT_EQ(harness::Slot(player, iv::just_hit), 0);
    ASSERT_GE(reptiles.size(), 2u);
    Script(zvl_Script_apply_damage_other, reptile, reptile,
           {V(reptile, iv::attack_ground_1_stats), reptiles[1]->i_id, 0, 0});
    EXPECT_EQ(harness::Slot(reptiles[1], iv::vitality), 2000 - 70);
}

TEST_F(AshenPlayer, DeathPlaysTheSpriteOutAndLeavesTwoCorpses)
{
    // In play the game-over screen freezes every other instance at once;
    // here the others are put aside instead, so the death state runs out.
    const int id = player->i_id;
    Call(player, player, fn::instance_deactivate_all, {1});
    harness::SetSlot(player, iv::vitality, -1);
    Step();
    EXPECT_EQ(harness::GlobalSlot(gv::gameover), 1);
    EXPECT_EQ(State(), 6);
    EXPECT_EQ(Velocity(player, 0), 0);
    for (int k = 0; k < 200 && !Gone(id); ++k) Step();
    ASSERT_TRUE(Gone(id));
    EXPECT_EQ(SpritesOn("layer_asset_corpse", 22), 1);
    EXPECT_EQ(SpritesOn("layer_instance_corpse", 22), 1);
}

TEST_F(AshenPlayer, GameOverAtVitalityZeroBeforeDeath)
{
    // Invincible, so that no regeneration lifts it first.
    harness::SetSlot(player, iv::vitality, 0);
    harness::SetSlot(player, iv::invincible, 1);
    Step();
    EXPECT_EQ(harness::GlobalSlot(gv::gameover), 1);
    EXPECT_EQ(harness::Slot(player, iv::dead), 0);
}

}  // namespace
